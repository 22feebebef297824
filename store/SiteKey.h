// The site key: 32 bytes in a key file readable by its owner alone, the same file on every
// station of a site. Templates are sealed under it; the store keeps only a check value, which
// tells a wrong key from a damaged template.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace store {

constexpr std::size_t kSiteKeyBytes = 32;

class SiteKey
{
public:
    // Reads the key file at path. StoreError (Key), naming the file, when it is missing (and
    // create is false), not a regular file, open to group or others, or not 32 bytes long.
    // With create, a missing file is made: 32 random bytes, 0600, in folders made 0700; two
    // processes making it at once end up with the same key (the first one's).
    static SiteKey Load(const std::string& path, bool create);

    SiteKey(const SiteKey&) = default;
    SiteKey& operator=(const SiteKey&) = default;
    ~SiteKey();

    const std::string& path() const { return m_path; }
    const std::uint8_t* bytes() const { return m_key.data(); }
    bool made() const { return m_made; } // made by this Load
    // A value computed from the key alone (keyed BLAKE2b of a fixed label): equal for the same
    // key, telling nothing of the key.
    std::array<std::uint8_t, 32> CheckValue() const;

private:
    SiteKey() = default;

    std::string m_path;
    std::array<std::uint8_t, kSiteKeyBytes> m_key{};
    bool m_made = false;
};

} // namespace store

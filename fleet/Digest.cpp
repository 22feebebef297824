/*
 * Turns the hex SHA-256 text of ops::Sha256Hex into 32 bytes, two digits per byte, high digit
 * first: "ab" gives 0xAB. Only digits and lowercase a to f map correctly.
 */
#include "fleet/Digest.h"

#include "ops/Manifest.h"

namespace fleet {

store::Digest DigestOf(const std::vector<std::uint8_t>& record)
{
    const std::string hex = ops::Sha256Hex(record.data(), record.size());
    const auto nibble = [](char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); };
    store::Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return digest;
}

} // namespace fleet

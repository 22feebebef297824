// A tmpfs of a test's own on a folder (a small disk that fills, a read-only one), unmounted at
// the end. Mounting takes the right to (root, in most test containers): a test skips where it
// is not given.
#pragma once

#include <string>

namespace clitest {

class Tmpfs
{
public:
    // options as mount -o takes them: "size=64k", "ro".
    Tmpfs(const std::string& folder, const std::string& options);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; } // why not, the system's words

private:
    std::string m_folder;
    bool m_mounted = false;
    std::string m_error;
};

} // namespace clitest

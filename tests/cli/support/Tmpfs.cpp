/*
 * Mounts a tmpfs over a folder for the object's lifetime, keeping strerror's text on failure and
 * detaching the mount on destruction.
 */
#include "support/Tmpfs.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace clitest {

Tmpfs::Tmpfs(const std::string& folder, const std::string& options) : m_folder(folder)
{
    unsigned long flags = 0;
    std::string data = options;
    // "ro" becomes the read-only flag, and any other text goes to tmpfs as mount data.
    if (options == "ro") {
        flags = MS_RDONLY;
        data.clear();
    }
    m_mounted = ::mount("none", folder.c_str(), "tmpfs", flags, data.c_str()) == 0;
    if (!m_mounted)
        m_error = std::strerror(errno);
}

Tmpfs::~Tmpfs()
{
    if (m_mounted)
        ::umount2(m_folder.c_str(), MNT_DETACH);
}

} // namespace clitest

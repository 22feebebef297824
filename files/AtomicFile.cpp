#include "files/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int err)
{
    return std::strerror(err);
}

// Folder part of a path, "." when it has none.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int CloseFd(int fd)
{
    // close() must not be retried on EINTR on Linux: the descriptor is gone either way.
    return ::close(fd);
}

std::string NotRegularText(const struct stat& st, const std::string& path)
{
    const char* kind = S_ISLNK(st.st_mode)    ? "a symbolic link"
                       : S_ISDIR(st.st_mode)  ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a device";
    return "replace: not a regular file (" + std::string(kind) + "): " + path;
}

} // namespace

std::string WhyNotWritable(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) ? std::string() : NotRegularText(st, path);
    if (errno != ENOENT)
        return "replace: " + ErrnoText(errno);
    // A free name: the file is created in its folder.
    const std::string folder = FolderOf(path);
    if (::stat(folder.c_str(), &st) != 0)
        return "create: " + ErrnoText(errno);
    if (!S_ISDIR(st.st_mode))
        return "create: " + ErrnoText(ENOTDIR);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "create: " + ErrnoText(errno);
    return {};
}

bool PathIsTaken(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool FlushFolder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool ok = ::syncfs(dir) == 0;
    CloseFd(dir);
    return ok;
}

// ---------------------------------------------------------------------------------------------

CAtomicFileWriter::~CAtomicFileWriter()
{
    Abort();
}

bool CAtomicFileWriter::Fail(const char* what, int err)
{
    if (!m_failed)
        m_errorNumber = err;
    return FailText(std::string(what) + ": " + ErrnoText(err));
}

bool CAtomicFileWriter::FailText(const std::string& text)
{
    if (!m_failed) {
        m_failed = true;
        m_error = text;
    }
    return false;
}

bool CAtomicFileWriter::CheckTarget(struct stat* pTarget, bool* pExists)
{
    *pExists = false;
    if (::lstat(m_path.c_str(), pTarget) != 0) {
        // A missing name (or folder) is free; the create or the rename reports a missing folder.
        if (errno == ENOENT)
            return true;
        return Fail("replace", errno);
    }
    *pExists = true;
    if (S_ISREG(pTarget->st_mode))
        return true;
    return FailText(NotRegularText(*pTarget, m_path));
}

bool CAtomicFileWriter::Open(const std::string& path)
{
    Abort();
    m_path = path;
    m_failed = false;
    m_flushed = false;
    m_error.clear();
    m_errorNumber = 0;
    if (path.empty())
        return Fail("open", ENOENT);

    struct stat st{};
    bool exists = false;
    if (!CheckTarget(&st, &exists))
        return false;

    static std::atomic<unsigned> s_counter{0};
    const std::string folder = FolderOf(path);
    const std::string base = BaseOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()),
                      s_counter.fetch_add(1));
        std::string temp = folder + "/." + base + suffix;
        // A fresh file of our own: O_EXCL never opens what stands at the name, and a symbolic
        // link placed there is not followed.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Fail("create", errno);
        }
        if (exists) {
            // The replaced file's owner keeps it (where allowed: root, or a group of ours), and
            // its mode, set after the owner since a change of owner may clear set-id bits.
            if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
                [[maybe_unused]] const int refused = ::fchown(fd, st.st_uid, st.st_gid); // stays ours then
            }
            ::fchmod(fd, st.st_mode & 07777);
        }
        m_fd = fd;
        m_tempPath = std::move(temp);
        return true;
    }
    return Fail("create", EEXIST);
}

bool CAtomicFileWriter::Write(const void* data, std::size_t count)
{
    if (m_failed || m_fd < 0)
        return m_failed ? false : Fail("write", EBADF);
    m_flushed = false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail("write", errno);
        }
        if (n == 0)
            return Fail("write", ENOSPC);
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CAtomicFileWriter::Commit()
{
    if (m_fd < 0) {
        if (!m_failed)
            Fail("close", EBADF);
        Abort();
        return false;
    }
    // The bytes reach the disk before the name does, so that a crash leaves the old file or the
    // whole new one under the name, never an empty one.
    Flush();
    const int fd = m_fd;
    m_fd = -1;
    if (CloseFd(fd) != 0 && !m_failed)
        Fail("close", errno);
    // Something other than a regular file may have taken the name since Open.
    struct stat st{};
    bool exists = false;
    if (m_failed || !CheckTarget(&st, &exists)) {
        Abort();
        return false;
    }
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        Fail("rename", errno);
        Abort();
        return false;
    }
    m_tempPath.clear();
    if (m_flush == FileFlush::Immediate) {
        // Make the rename itself durable; a folder that cannot be flushed is not an error.
        const int dir = ::open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            CloseFd(dir);
        }
    }
    return true;
}

void CAtomicFileWriter::Flush()
{
    if (m_fd >= 0 && !m_failed && !m_flushed) {
        if (::fsync(m_fd) != 0)
            Fail("flush", errno);
        m_flushed = true;
    }
}

void CAtomicFileWriter::StartFlush()
{
    // Only a hint: Commit's flush reports what fails.
    if (m_fd >= 0 && !m_failed)
        (void)::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void CAtomicFileWriter::Abort()
{
    if (m_fd >= 0) {
        CloseFd(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

#include "cli/PacketLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/Texts.h"
#include "res/ResourceIds.h"

namespace cli {

std::string Hex(const std::uint8_t* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(count * 2, '0');
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0xF];
    }
    return text;
}

PacketLog::PacketLog() : m_start(std::chrono::steady_clock::now()) {}

PacketLog::~PacketLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PacketLog::Open(const std::string& path, std::string* error)
{
    // O_NOFOLLOW: a symbolic link is refused, not followed to a file someone else chose.
    // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one; with a
    // reader it opens, and fstat refuses it below. Nothing is truncated before the type is known.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        struct stat st{};
        *error = ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? Text(IDS_NOT_REGULAR_FILE)
                                                                         : std::strerror(err);
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = Text(IDS_NOT_REGULAR_FILE);
        ::close(fd);
        return false;
    }
    // An existing file is replaced and, like a new one, readable by its owner only from now on.
    if (((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) || ::ftruncate(fd, 0) != 0 ||
        ::fcntl(fd, F_SETFL, 0) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_size = 0;
    return true;
}

bool PacketLog::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fd >= 0;
}

PacketObserver PacketLog::ObserverFor(const std::string& port)
{
    if (!IsOpen())
        return nullptr;
    return [this, port](bool sent, const std::uint8_t* bytes, std::size_t count) {
        Write(port, sent, bytes, count);
    };
}

void PacketLog::Write(const std::string& port, bool sent, const std::uint8_t* bytes,
                      std::size_t count)
{
    const std::string tail = ' ' + port + (sent ? " > " : " < ") + Hex(bytes, count) + '\n';
    std::string message;
    {
        // The time is taken under the lock, so the file's lines stay in time order.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd < 0)
            return;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - m_start).count();
        const std::string line = std::to_string(us) + tail;
        std::size_t done = 0;
        int err = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(m_fd, line.data() + done, line.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                err = n < 0 ? errno : EIO;
                break;
            }
        }
        if (err == 0) {
            m_size += static_cast<off_t>(line.size());
            return;
        }
        // The part of the line that went in is taken back: the log ends with its last whole line.
        [[maybe_unused]] const int ignored = ::ftruncate(m_fd, m_size);
        ::close(m_fd);
        m_fd = -1;
        message = Format(IDS_LOG_WRITE_FAILED, m_path, std::strerror(err));
    }
    if (m_report)
        m_report(message);
}

} // namespace cli

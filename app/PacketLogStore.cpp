/*
 * Keeps one text line per packet in a ring bounded by line count and bytes, and can copy each line
 * to a file as it is added. Add formats a packet, writes it to the open file if any, appends it
 * and trims the ring; LinesSince hands readers the lines from a number on. All state sits behind
 * one mutex, so Add on the exchange's threads and readers on the UI thread can interleave.
 * OpenFile and CloseFile swap the file descriptor that Add writes to.
 */
#include "app/PacketLogStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string HexBytes(const std::uint8_t* bytes, std::size_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a separator a byte, one separator short: {0x1A, 0xFF} gives "1A FF".
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// The whole line, or as much as the file takes: a full disk must not stop the exchange.
void WriteAll(int fd, const std::string& line)
{
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        // An interrupted write wrote nothing, so it is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // A short write moves on to the rest of the line.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

PacketLogStore::PacketLogStore(Limits limits)
    : m_limits(limits), m_start(std::chrono::steady_clock::now())
{
}

PacketLogStore::~PacketLogStore()
{
    CloseFile();
}

void PacketLogStore::SetDirectionTexts(const std::string& sent, const std::string& received)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sentText = sent;
    m_receivedText = received;
}

void PacketLogStore::RestartClock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_start = std::chrono::steady_clock::now();
}

void PacketLogStore::Add(bool sent, const std::uint8_t* bytes, std::size_t count)
{
    // Formatted before taking the lock, keeping the time other threads wait short.
    const std::string hex = HexBytes(bytes, count);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The time is taken under the lock, so lines stay in time order.
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - m_start;
    char time[32];
    // Elapsed milliseconds right-aligned in nine characters, e.g. 1234.5 becomes " 1234.500".
    std::snprintf(time, sizeof time, "%9.3f  ", elapsed.count());
    std::string line = time + (sent ? m_sentText : m_receivedText) + "  " + hex;

    if (m_fd >= 0) {
        line += '\n';
        WriteAll(m_fd, line); // unbuffered: a crash loses no line already added
        // The newline is for the file only; ring lines and m_bytes exclude it.
        line.pop_back();
    }
    m_bytes += line.size();
    m_lines.push_back(std::move(line));
    ++m_next;
    // At least the newest line is always kept, even one larger than the byte bound on its own.
    while (m_lines.size() > 1
           && (m_lines.size() > m_limits.lines || m_bytes > m_limits.bytes)) {
        m_bytes -= m_lines.front().size();
        m_lines.pop_front();
    }
}

PacketObserver PacketLogStore::Observer()
{
    return [this](bool sent, const std::uint8_t* bytes, std::size_t count) {
        Add(sent, bytes, count);
    };
}

std::uint64_t PacketLogStore::LinesSince(std::uint64_t from, std::vector<std::string>* out,
                                         std::uint64_t* oldest) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t first = m_next - m_lines.size();
    *oldest = first;
    for (std::uint64_t n = std::max(from, first); n < m_next; ++n)
        out->push_back(m_lines[static_cast<std::size_t>(n - first)]);
    return m_next;
}

void PacketLogStore::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
    // Releases the deque's blocks as well, since a full ring can hold the whole byte bound.
    m_lines.shrink_to_fit();
    m_bytes = 0;
}

bool PacketLogStore::OpenFile(const std::string& path, const std::string& notRegular,
                              std::string* error)
{
    // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one; with a
    // reader it opens, and fstat refuses it below. No O_TRUNC before the type is known.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          0600);
    if (fd < 0) {
        const int err = errno;
        struct stat st;
        *error = ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? notRegular
                                                                          : std::strerror(err);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = notRegular;
        ::close(fd);
        return false;
    }
    // Truncated only now that the descriptor is known to name a regular file.
    if (::ftruncate(fd, 0) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The lock covers just the swap, so Add never writes to a descriptor being closed.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    return true;
}

void PacketLogStore::CloseFile()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

PacketLogStore& WindowPacketLog()
{
    // A function-local static, built on the first call; C++ makes that first construction
    // thread-safe.
    static PacketLogStore store;
    return store;
}

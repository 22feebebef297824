#include "cli/PacketLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    if (m_file)
        std::fclose(m_file);
}

bool PacketLog::Open(const std::string& path, std::string* error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    m_file = ::fdopen(fd, "w");
    if (!m_file) {
        *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    return true;
}

PacketObserver PacketLog::ObserverFor(const std::string& port)
{
    if (!m_file)
        return nullptr;
    return [this, port](bool sent, const std::uint8_t* bytes, std::size_t count) {
        Write(port, sent, bytes, count);
    };
}

void PacketLog::Write(const std::string& port, bool sent, const std::uint8_t* bytes,
                      std::size_t count)
{
    const std::string tail = ' ' + port + (sent ? " > " : " < ") + Hex(bytes, count) + '\n';
    // The time is taken under the lock, so the file's lines stay in time order.
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - m_start).count();
    const std::string line = std::to_string(us) + tail;
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}

} // namespace cli

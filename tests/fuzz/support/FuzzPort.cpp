/*
 * Plays a byte script as a serial peer: Load installs the bytes and resets the counters, Read
 * hands them out from a running position, and Write only checks and counts what it is given. One
 * mutex guards all of this, so a worker's Read and the dialog's Write on two threads see
 * consistent counts. Load also resets the write-failure limit, so FailWritesAfter must be called
 * after it.
 */
#include "FuzzPort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

void FuzzPort::Load(const std::uint8_t* data, std::size_t size, WhenEmpty whenEmpty)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.assign(data, data + size);
    m_pos = 0;
    m_whenEmpty = whenEmpty;
    m_writes = 0;
    m_reads = 0;
    // This is why a FailWritesAfter set before Load is lost.
    m_failWritesAfter = -1;
}

void FuzzPort::FailWritesAfter(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failWritesAfter = count;
}

std::size_t FuzzPort::Remaining() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_script.size() - m_pos;
}

int FuzzPort::Writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

int FuzzPort::Reads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reads;
}

std::error_code FuzzPort::Write(const void* data, std::uint32_t count, std::uint32_t* pWritten,
                                std::chrono::milliseconds /*timeout*/)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (pWritten)
        *pWritten = 0;
    // With count 2, writes 0 and 1 succeed and the third times out without raising m_writes, so
    // every later write fails too.
    if (m_failWritesAfter >= 0 && m_writes >= m_failWritesAfter)
        return SerialError::Timeout;
    // Touch every byte the caller claims to send, so a count past its buffer is caught.
    volatile std::uint8_t sink = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::uint32_t i = 0; i < count; ++i)
        sink = sink ^ bytes[i];
    ++m_writes;
    if (pWritten)
        *pWritten = count;
    return {};
}

std::error_code FuzzPort::Read(void* buffer, std::uint32_t count, std::uint32_t* pRead,
                               std::chrono::milliseconds /*timeout*/)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted before the empty check, so failed reads count as well.
    ++m_reads;
    if (pRead)
        *pRead = 0;
    const std::size_t left = m_script.size() - m_pos;
    // A zero-count read never fails, even on an empty script; it succeeds with nothing read.
    if (count > 0 && left == 0) {
        switch (m_whenEmpty) {
        case WhenEmpty::TimeOut:
            return SerialError::Timeout;
        case WhenEmpty::HangUp:
            return std::make_error_code(std::errc::io_error);
        case WhenEmpty::Aborted:
            return SerialError::Aborted;
        }
    }
    // The caller promises room for count bytes: look at all of them, so a count past the end of
    // its buffer is caught even when fewer bytes arrive.
    volatile std::uint8_t sink = 0;
    const auto* room = static_cast<const std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i)
        sink = sink ^ room[i];
    // Asked for 10 with 4 left, it copies 4, reports 4 and succeeds; the next non-empty read then
    // takes the m_whenEmpty path.
    const std::size_t n = std::min<std::size_t>(count, left);
    if (n > 0)
        std::memcpy(buffer, m_script.data() + m_pos, n);
    m_pos += n;
    if (pRead)
        *pRead = static_cast<std::uint32_t>(n);
    return {};
}

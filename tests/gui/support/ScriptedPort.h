// A stand-in port for answers the simulated module never gives: it serves reads from a script
// of bytes (a time-out at once when the script is used up), accepts every write, and can
// tell how much of the script is still unread. Install it with SetWindowSessionPort.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "serial/Serial.h"

namespace datatest {

class ScriptedPort : public CSerial
{
public:
    void Queue(const std::vector<std::uint8_t>& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    std::size_t Unread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytes.size();
    }
    std::error_code Write(const void*, std::uint32_t count, std::uint32_t* pWritten,
                          std::chrono::milliseconds) override
    {
        if (pWritten)
            *pWritten = count;
        return {};
    }
    std::error_code Read(void* buffer, std::uint32_t count, std::uint32_t* pRead,
                         std::chrono::milliseconds) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto n = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(m_bytes.size()));
        std::copy_n(m_bytes.begin(), n, static_cast<std::uint8_t*>(buffer));
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + n);
        if (pRead)
            *pRead = n;
        return n == 0 ? std::error_code(SerialError::Timeout) : std::error_code();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::uint8_t> m_bytes;
};

// A packet with its CKS (the last two bytes) set.
inline std::vector<std::uint8_t> Sealed(std::vector<std::uint8_t> packet)
{
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i + 2 < packet.size(); ++i)
        sum = static_cast<std::uint16_t>(sum + packet[i]);
    packet[packet.size() - 2] = static_cast<std::uint8_t>(sum);
    packet[packet.size() - 1] = static_cast<std::uint8_t>(sum >> 8);
    return packet;
}

// A 24-byte response packet: RET 0 and two DAT words.
inline std::vector<std::uint8_t> SuccessAnswer(std::uint16_t code, std::uint16_t dat,
                                               std::uint16_t dat2 = 0)
{
    std::vector<std::uint8_t> p(CMD_PACKET_SIZE, 0);
    SetWord(p.data(), OFF_PREFIX, PREFIX_RCM);
    SetWord(p.data(), OFF_CMD, code);
    SetWord(p.data(), OFF_LEN, 6);
    SetWord(p.data(), OFF_RESP_DAT, dat);
    SetWord(p.data(), OFF_RESP_DAT2, dat2);
    return Sealed(p);
}

// A response data packet with RET 0 and `bytes` data bytes of `value` after it.
inline std::vector<std::uint8_t> DataAnswer(std::uint16_t code, std::size_t bytes, std::uint8_t value)
{
    std::vector<std::uint8_t> p(8 + bytes + 2, value);
    SetWord(p.data(), OFF_PREFIX, PREFIX_RCM_DATA);
    SetWord(p.data(), OFF_CMD, code);
    SetWord(p.data(), OFF_LEN, static_cast<std::uint16_t>(bytes + 2));
    SetWord(p.data(), OFF_RET, 0);
    return Sealed(p);
}

} // namespace datatest

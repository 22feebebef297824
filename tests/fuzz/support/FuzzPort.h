// FuzzPort: a stand-in serial port that plays the fuzzer's bytes as the module's answers.
//
// Installed with SetWindowSessionPort, it takes the place of the real port for every exchange:
// - Write accepts every byte at once (or fails with a time-out when told to), and keeps count.
// - Read hands out the next bytes of the script. When fewer bytes are left than asked for, it
//   behaves as the real port after the inter-byte gap: a success with the smaller count. When
//   nothing is left it behaves as a silent module: a time-out with nothing read (or, when told,
//   as a vanished port, or as a call woken by a disconnect).
// One Read and one Write may run at once on two threads, as on the real port.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "serial/Serial.h"

class FuzzPort : public CSerial
{
public:
    enum class WhenEmpty { TimeOut, HangUp, Aborted };

    // Replaces the script; the port starts at its first byte.
    void Load(const std::uint8_t* data, std::size_t size, WhenEmpty whenEmpty = WhenEmpty::TimeOut);
    void FailWritesAfter(int count); // writes after this many succeed fail (-1: never)

    std::size_t Remaining() const;
    int Writes() const;
    int Reads() const;

    std::error_code Write(const void* data, std::uint32_t count, std::uint32_t* pWritten,
                          std::chrono::milliseconds timeout) override;
    std::error_code Read(void* buffer, std::uint32_t count, std::uint32_t* pRead,
                         std::chrono::milliseconds timeout) override;

private:
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_script;
    std::size_t m_pos = 0;
    WhenEmpty m_whenEmpty = WhenEmpty::TimeOut;
    int m_writes = 0;
    int m_reads = 0;
    int m_failWritesAfter = -1;
};

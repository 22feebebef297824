/*
 * Drains a serial port in 512-byte reads until a read brings nothing or fails, or until 256 KiB
 * have been dropped.
 */
#include "data/LineDrain.h"

#include <cstddef>
#include <cstdint>

#include "serial/Serial.h"

namespace {
constexpr std::size_t kDiscardLimit = 256 * 1024;
} // namespace

void DiscardRefusedTransfer(CSerial& port, std::uint32_t quietMs)
{
    std::uint8_t scratch[512];
    std::size_t discarded = 0;
    // With full 512-byte reads, the 262144-byte limit allows at most 512 reads.
    while (discarded < kDiscardLimit) {
        std::uint32_t got = 0;
        const std::uint32_t rc = port.Read(scratch, sizeof scratch, &got, nullptr, quietMs);
        discarded += got;
        if (rc != ERROR_SUCCESS || got == 0)
            return;
    }
}

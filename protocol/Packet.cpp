/*
 * Builds and checks packets in a caller's buffer of PACKET_BUF_SIZE bytes. The checksum covers 22
 * bytes for the 24-byte kinds, or 6 + LEN bytes for data packets, with LEN capped at 4098. The
 * builders clear the buffer through InitPacketIn, set LEN and the parameters, then let
 * AddCheckSumTo write the sum just after the covered bytes. CheckPacket compares the prefix, the
 * code and the LEN bound before the checksum.
 */
#include "protocol/Packet.h"

#include <cstring>

// The cast at each step keeps the sum modulo 65536: 0xFFFF plus a byte 0x02 gives 0x0001.
std::uint16_t SumBytes(const std::uint8_t* bytes, std::size_t count)
{
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum = static_cast<std::uint16_t>(sum + bytes[i]);
    return sum;
}

// Bytes covered by the checksum; a data packet's LEN is clamped so the sum never leaves the buffer.
static std::size_t ChecksumExtent(const std::uint8_t* packet, bool bFixed)
{
    if (bFixed)
        return OFF_CKS_FIXED;
    // With LEN 5000 the extent is 6 + 4098 = 4104, so CKS at 4104..4105 is still inside the
    // 4106-byte buffer.
    std::size_t len = GetWord(packet, OFF_LEN);
    if (len > MAX_DATA_PACKET_LEN)
        len = MAX_DATA_PACKET_LEN;
    return DATA_PACKET_HEADER_SIZE + len;
}

void InitPacketIn(std::uint8_t* packet, std::uint16_t code, bool bCommand)
{
    std::memset(packet, 0, PACKET_BUF_SIZE);
    SetWord(packet, OFF_PREFIX, bCommand ? PREFIX_CMD : PREFIX_CMD_DATA);
    SetWord(packet, OFF_CMD, code);
}

void BuildCommandPacket(std::uint8_t* packet, std::uint16_t code, const std::uint8_t* params,
                        std::size_t count)
{
    // 22 - 6 = 16 parameter bytes fit before CKS; any further bytes are dropped, and LEN records
    // the reduced count.
    constexpr std::size_t kMaxParams = OFF_CKS_FIXED - OFF_DAT;
    if (count > kMaxParams)
        count = kMaxParams;
    InitPacketIn(packet, code, true);
    SetWord(packet, OFF_LEN, static_cast<std::uint16_t>(count));
    if (count > 0)
        std::memcpy(packet + OFF_DAT, params, count);
    AddCheckSumTo(packet, true);
}

void BuildCommandPacket(std::uint8_t* packet, std::uint16_t code)
{
    BuildCommandPacket(packet, code, nullptr, 0);
}

void BuildCommandPacketWord(std::uint8_t* packet, std::uint16_t code, std::uint16_t value)
{
    // Low byte first, as GetWord reads it: 0x1234 goes out as 0x34, 0x12.
    const std::uint8_t word[2] = {static_cast<std::uint8_t>(value & 0xFF),
                                  static_cast<std::uint8_t>(value >> 8)};
    BuildCommandPacket(packet, code, word, sizeof word);
}

std::uint16_t GetCheckSumOf(const std::uint8_t* packet, bool bFixed)
{
    return SumBytes(packet, ChecksumExtent(packet, bFixed));
}

std::uint16_t AddCheckSumTo(std::uint8_t* packet, bool bFixed)
{
    const std::size_t extent = ChecksumExtent(packet, bFixed);
    const std::uint16_t sum = SumBytes(packet, extent);
    // CKS sits right after the covered bytes: offset 22 for a command packet, offset 8 for a data
    // packet with LEN 2.
    SetWord(packet, extent, sum);
    return sum;
}

bool CheckPacket(const std::uint8_t* packet, std::uint16_t prefix, std::uint16_t code)
{
    if (GetWord(packet, OFF_PREFIX) != prefix)
        return false;
    if (GetWord(packet, OFF_CMD) != code)
        return false;
    // Only the response prefix uses the fixed 24-byte layout; any other expected prefix is checked
    // as a data packet.
    const bool bFixed = (prefix == PREFIX_RCM);
    // Refused before the sum, so an oversized LEN fails even when the clamped sum would happen to
    // match.
    if (!bFixed && GetWord(packet, OFF_LEN) > MAX_DATA_PACKET_LEN)
        return false; // would not fit in the buffer; never accepted
    const std::size_t extent = ChecksumExtent(packet, bFixed);
    return GetWord(packet, extent) == SumBytes(packet, extent);
}

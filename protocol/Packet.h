// Packet layouts, the shared packet buffer and its checksum.
//
// Every multi-byte field is a 16-bit little-endian word. Command and response packets are
// 24 bytes; data packets are LEN + 8 bytes. The checksum is the 16-bit wrapping sum of every
// byte before CKS.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t PACKET_BUF_SIZE = 4106;      // 6 header bytes + LEN (<= 4098) + 2 CKS bytes
constexpr std::size_t CMD_PACKET_SIZE = 24;        // command and response packets
constexpr std::size_t DATA_PACKET_HEADER_SIZE = 6; // PREFIX, CMD/RCM, LEN
constexpr std::uint16_t MAX_DATA_PACKET_LEN = 4098; // RET word + 4096 data bytes

constexpr std::uint16_t PREFIX_CMD = 0xAA55;      // command packet, host to module
constexpr std::uint16_t PREFIX_RCM = 0x55AA;      // response packet, module to host
constexpr std::uint16_t PREFIX_CMD_DATA = 0xA55A; // command data packet, host to module
constexpr std::uint16_t PREFIX_RCM_DATA = 0x5AA5; // response data packet, module to host

// Byte offsets of the fields.
constexpr std::size_t OFF_PREFIX = 0;
constexpr std::size_t OFF_CMD = 2; // CMD of a command, RCM of a response
constexpr std::size_t OFF_LEN = 4;
constexpr std::size_t OFF_DAT = 6; // first parameter of a command, RET of a response
constexpr std::size_t OFF_RET = 6;
constexpr std::size_t OFF_RESP_DAT = 8; // first DAT word of a response
constexpr std::size_t OFF_RESP_DAT2 = 10;
constexpr std::size_t OFF_CKS_FIXED = 22; // CKS of the 24-byte kinds

inline std::uint16_t GetWord(const std::uint8_t* buf, std::size_t offset)
{
    return static_cast<std::uint16_t>(buf[offset] | (buf[offset + 1] << 8));
}

inline void SetWord(std::uint8_t* buf, std::size_t offset, std::uint16_t value)
{
    buf[offset] = static_cast<std::uint8_t>(value & 0xFF);
    buf[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// 16-bit wrapping sum of count bytes.
std::uint16_t SumBytes(const std::uint8_t* bytes, std::size_t count);

// Clears all of packet (PACKET_BUF_SIZE bytes), writes PREFIX_CMD (bCommand) or PREFIX_CMD_DATA
// and the code.
void InitPacketIn(std::uint8_t* packet, std::uint16_t code, bool bCommand);

// The one builder of a 24-byte command packet in packet (PACKET_BUF_SIZE bytes): cleared, code,
// LEN = count, the count (at most 16) parameter bytes from DAT on, and the checksum.
void BuildCommandPacket(std::uint8_t* packet, std::uint16_t code, const std::uint8_t* params,
                        std::size_t count);
// A command without parameter, and one with a 16-bit word (LEN 2).
void BuildCommandPacket(std::uint8_t* packet, std::uint16_t code);
void BuildCommandPacketWord(std::uint8_t* packet, std::uint16_t code, std::uint16_t value);

// Checksum of packet (PACKET_BUF_SIZE bytes): over 22 bytes (bFixed) or LEN + 6 bytes.
std::uint16_t GetCheckSumOf(const std::uint8_t* packet, bool bFixed);
// As GetCheckSumOf, and stores the sum at offset 22 (bFixed) or 6 + LEN; returns it.
std::uint16_t AddCheckSumTo(std::uint8_t* packet, bool bFixed);

// True when PREFIX and RCM match and the stored CKS equals the sum over 22 bytes
// (expected prefix PREFIX_RCM) or LEN + 6 bytes (any other prefix).
// packet must point to a buffer of PACKET_BUF_SIZE bytes.
bool CheckPacket(const std::uint8_t* packet, std::uint16_t prefix, std::uint16_t code);

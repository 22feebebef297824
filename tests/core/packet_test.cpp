// Packet layouts on the wire and the checks a received packet must pass.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/Packet.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer every packet of these tests is built in.
std::uint8_t g_packet[PACKET_BUF_SIZE];

// The first count bytes of the shared buffer, as a vector for comparison.
Bytes Head(std::size_t count)
{
    return Bytes(g_packet, g_packet + count);
}

// 0x55 + 0xAA + 0x50 + 0x01 = 0x150, so this command's checksum equals its own code, stored low
// byte first at offset 22.
TEST(PacketWire, TestConnectionCommandBytes)
{
    InitPacketIn(g_packet, 0x150, true);
    EXPECT_EQ(AddCheckSumTo(g_packet, true), 0x150);
    const Bytes expected = {0x55, 0xAA, 0x50, 0x01, 0, 0, 0, 0, 0, 0, 0, 0,
                            0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0x50, 0x01};
    EXPECT_EQ(Head(24), expected);
}

// The sum is 0xFF + 0x0A + 0x01 + 0x02 + 0x01 = 0x10D, written as 0D 01.
TEST(PacketWire, ReadTemplateCommandWithWordParameter)
{
    InitPacketIn(g_packet, 0x10A, true);
    SetWord(g_packet, OFF_LEN, 2);
    SetWord(g_packet, OFF_DAT, 1);
    AddCheckSumTo(g_packet, true);
    const Bytes expected = {0x55, 0xAA, 0x0A, 0x01, 0x02, 0x00, 0x01, 0x00, 0, 0,    0,   0,
                            0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0x0D, 0x01};
    EXPECT_EQ(Head(24), expected);
}

// The checksum sits right after the 6 data bytes at offset 12. 0xFF + 0x0B + 0x01 + 0x06 + 0x01
// plus 0x11 + 0x22 + 0x33 + 0x44 makes 0x1BC.
TEST(PacketWire, CommandDataPacketBytes)
{
    InitPacketIn(g_packet, 0x10B, false);
    const std::uint8_t data[] = {0x01, 0x00, 0x11, 0x22, 0x33, 0x44};
    SetWord(g_packet, OFF_LEN, sizeof data);
    std::memcpy(g_packet + OFF_DAT, data, sizeof data);
    AddCheckSumTo(g_packet, false);
    const Bytes expected = {0x5A, 0xA5, 0x0B, 0x01, 0x06, 0x00, 0x01,
                            0x00, 0x11, 0x22, 0x33, 0x44, 0xBC, 0x01};
    EXPECT_EQ(Head(14), expected);
}

// Only the 4 bytes of prefix and code are written. Every later byte of a full-sized buffer must
// come back zero.
TEST(PacketWire, InitPacketClearsEveryByteOfAnEarlierPacket)
{
    std::memset(g_packet, 0xEE, PACKET_BUF_SIZE);
    InitPacketIn(g_packet, 0x112, true);
    for (std::size_t i = 4; i < PACKET_BUF_SIZE; ++i)
        ASSERT_EQ(g_packet[i], 0) << "offset " << i;
}

// A packet in a buffer of the full size, built by the test.
struct Packet
{
    // Zero-initialized, so only the words a test sets differ from zero.
    std::uint8_t b[PACKET_BUF_SIZE] = {};
};

// Sets prefix, code and LEN, and leaves every other byte zero.
Packet Response(std::uint16_t prefix, std::uint16_t rcm, std::uint16_t len)
{
    Packet p;
    SetWord(p.b, OFF_PREFIX, prefix);
    SetWord(p.b, OFF_CMD, rcm);
    SetWord(p.b, OFF_LEN, len);
    return p;
}

// A response packet always sums and stores its checksum at the fixed offset over 22 bytes,
// whatever LEN claims, 0xFFFF included.
TEST(CheckPacket, ResponsePacketIsCheckedOverExactly22BytesWhateverItsLen)
{
    for (std::uint16_t len : {0, 2, 4, 16, 40, 4098, 0xFFFF}) {
        Packet p = Response(PREFIX_RCM, 0x112, len);
        SetWord(p.b, OFF_RESP_DAT, 0x0305);
        AddCheckSumTo(p.b, true);
        EXPECT_TRUE(CheckPacket(p.b, PREFIX_RCM, 0x112)) << "LEN " << len;
        EXPECT_EQ(GetWord(p.b, OFF_CKS_FIXED), SumBytes(p.b, 22)) << "LEN " << len;
    }
}

// With LEN 2 the checksum sits at OFF_DAT + 2 = 8 and covers the 8 bytes before it.
TEST(CheckPacket, ResponseDataPacketWithOnlyRetHasItsChecksumAtOffset8)
{
    Packet p = Response(PREFIX_RCM_DATA, 0x12C, 2);
    AddCheckSumTo(p.b, false);
    EXPECT_EQ(GetWord(p.b, 8), SumBytes(p.b, 8));
    EXPECT_TRUE(CheckPacket(p.b, PREFIX_RCM_DATA, 0x12C));
}

TEST(CheckPacket, SumWrapsAt16Bits)
{
    // 300 bytes of 0xFF sum to 0x12AD4 with the header: only 0x2AD4 is stored and compared.
    Packet p = Response(PREFIX_RCM_DATA, 0x119, 300);
    std::memset(p.b + OFF_DAT, 0xFF, 300);
    // The header sum is 0x5A + 0xA5 + 0x19 + 0x01 + 0x2C + 0x01 = 0x1E6, and 300 × 0xFF = 0x12AD4
    // - 0x1E6.
    const std::uint32_t wide = 0x5A + 0xA5 + 0x19 + 0x01 + 0x2C + 0x01 + 300u * 0xFF;
    ASSERT_GT(wide, 0xFFFFu);
    EXPECT_EQ(AddCheckSumTo(p.b, false), static_cast<std::uint16_t>(wide));
    EXPECT_TRUE(CheckPacket(p.b, PREFIX_RCM_DATA, 0x119));
}

// One refusal case: the packet as built, an error added to its checksum, and the prefix and code
// the check expects.
struct Refusal
{
    const char* name;
    std::uint16_t prefix;     // of the packet
    std::uint16_t rcm;        // of the packet
    std::uint16_t len;        // of the packet
    int cksDelta;             // added to the correct checksum
    std::uint16_t wantPrefix; // expected by the check
    std::uint16_t wantCode;
};

class CheckPacketRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(CheckPacketRefuses, Packet)
{
    const Refusal& r = GetParam();
    Packet p = Response(r.prefix, r.rcm, r.len);
    // Command and response packets use the fixed 24-byte layout, while data packets keep their
    // checksum right after their data.
    const bool fixed = r.prefix == PREFIX_RCM || r.prefix == PREFIX_CMD;
    const std::uint16_t sum = AddCheckSumTo(p.b, fixed);
    // The offset is capped at OFF_DAT + 4098, so a huge LEN cannot push the write further.
    const std::size_t at = fixed ? OFF_CKS_FIXED : OFF_DAT + std::min<std::size_t>(r.len, 4098);
    SetWord(p.b, at, static_cast<std::uint16_t>(sum + r.cksDelta));
    EXPECT_FALSE(CheckPacket(p.b, r.wantPrefix, r.wantCode));
}

// Each case breaks one thing at a time: the prefix, the code, the checksum by 1 or by 0x100, or a
// LEN of 4099.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckPacketRefuses,
    ::testing::Values(
        Refusal{"CommandPrefixWhereResponseExpected", PREFIX_CMD, 0x150, 0, 0, PREFIX_RCM, 0x150},
        Refusal{"DataPrefixWhereResponseExpected", PREFIX_RCM_DATA, 0x150, 16, 0, PREFIX_RCM, 0x150},
        Refusal{"ResponsePrefixInDataPhase", PREFIX_RCM, 0x10A, 16, 0, PREFIX_RCM_DATA, 0x10A},
        Refusal{"ForeignCode", PREFIX_RCM, 0x111, 0, 0, PREFIX_RCM, 0x112},
        Refusal{"CancelCodeInAnotherDataPhase", PREFIX_RCM_DATA, 0x130, 2, 0, PREFIX_RCM_DATA, 0x10A},
        Refusal{"UnsupportedAnswer", PREFIX_RCM, 0x160, 0, 0, PREFIX_RCM, 0x112},
        Refusal{"ResponseChecksumOffByOne", PREFIX_RCM, 0x112, 0, 1, PREFIX_RCM, 0x112},
        Refusal{"DataChecksumOffBy256", PREFIX_RCM_DATA, 0x119, 100, 0x100, PREFIX_RCM_DATA, 0x119},
        Refusal{"DataLenBeyondTheBuffer", PREFIX_RCM_DATA, 0x119, 4099, 0, PREFIX_RCM_DATA, 0x119}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

} // namespace

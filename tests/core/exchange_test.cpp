// The exchange and its data phases against a scripted module on a pseudo-terminal.
#include <chrono>
#include <cstring>
#include <future>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/Exchange.h"
#include "protocol/Session.h"
#include "serial/Serial.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "protocol/Strings.h"
#include "support/PtyPair.h"
#include "support/RecordingReporter.h"
#include "support/ScriptedPeer.h"

namespace {

using namespace coretest;
using Clock = std::chrono::steady_clock;

// The port the fixture opens, and the session of the exchanges under test on it.
CSerial& TestPort()
{
    // A function-local static, so one port serves every test in this file. The fixture opens it in
    // SetUp and closes it in TearDown.
    static CSerial port;
    return port;
}

ModuleSession& TestSession()
{
    // The session is shared across tests in the same way, which is why SetUp and TearDown reset
    // every field a test changes.
    static ModuleSession session(TestPort());
    return session;
}

// Builds a command packet for code in the session's packetBuf and adds its checksum afterwards,
// because the checksum covers the bytes already built.
void BuildCommand(std::uint16_t code)
{
    InitPacketIn(TestSession().packetBuf, code, true);
    AddCheckSumTo(TestSession().packetBuf, true);
}

// Bytes seed, seed+7, seed+14 and so on, wrapping at 256. For example, seed 1 gives 1, 8, 15.
// Different seeds tell packets apart in the template buffer.
Bytes Pattern(std::size_t count, std::uint8_t seed)
{
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Packets are little-endian, so the last byte is the checksum's high byte. Flipping its low bit
// moves the stored sum by 0x100.
Bytes WithBadChecksum(Bytes packet)
{
    packet.back() ^= 0x01;
    return packet;
}

class Exchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opens the pseudo-terminal's slave side. The assertion stops the test on failure and
        // prints the port's own error text.
        ASSERT_EQ(TestPort().Open(pty.SlavePath().c_str(), true), std::error_code())
            << TestPort().LastErrorText();
        TestSession().nTemplateSize = 496;
        TestSession().strDeviceName = "";
        std::memset(TestSession().templateBuf, 0, sizeof TestSession().templateBuf);
    }

    void TearDown() override
    {
        // A test may point pPort at a port of its own, as the write-failure test does, so it is
        // pointed back at the shared port here.
        TestPort().Close();
        TestSession().pPort = &TestPort();
        SetStringLookup(nullptr);
        TestSession().nFingerTimeOut = 0;
        TestSession().nTemplateSize = 496;
        TestSession().strDeviceName = "";
    }

    // The next command and its answer go through cleanly: the port holds nothing stale.
    void ExpectPortReady()
    {
        // A fresh exchange that must read exactly its own answer. Bytes left behind by the test
        // before it would be read first and spoil the response value 9.
        ScriptedPeer peer(pty, {Expect(24), Send(ResponsePacket(CMD_GET_DEVICE_ID, 0, 9))});
        BuildCommand(CMD_GET_DEVICE_ID);
        EXPECT_TRUE(SendCommand(TestSession(), CMD_GET_DEVICE_ID));
        EXPECT_EQ(GetWord(TestSession().packetBuf, OFF_RESP_DAT), 9);
        EXPECT_TRUE(peer.Finish());
    }

    PtyPair pty;
    RecordingReporter reporter;
};

// A plain round trip: the module receives exactly the 24-byte command, the response lands in
// packetBuf with the response prefix, and success reports nothing.
TEST_F(Exchange, CommandRoundTrip)
{
    ScriptedPeer peer(pty, {Expect(24), Send(ResponsePacket(CMD_GET_FW_VERSION, 0, 0x0102))});
    BuildCommand(CMD_GET_FW_VERSION);
    EXPECT_TRUE(SendCommand(TestSession(), CMD_GET_FW_VERSION));
    EXPECT_TRUE(peer.Finish());
    EXPECT_EQ(peer.Received(), CommandPacket(CMD_GET_FW_VERSION));
    EXPECT_EQ(GetWord(TestSession().packetBuf, OFF_PREFIX), PREFIX_RCM);
    EXPECT_EQ(GetWord(TestSession().packetBuf, OFF_RESP_DAT), 0x0102);
    EXPECT_TRUE(reporter.Messages().empty());
}

// The reader has to return once a whole answer is in, rather than waiting for the line to go
// quiet.
TEST_F(Exchange, RoundTripsDoNotWaitOutTheInterByteGap)
{
    // Waiting the 30 ms gap on each answer would make fifty round trips last 1.5 s.
    constexpr int kTrips = 50;
    std::vector<PeerStep> steps;
    for (int i = 0; i < kTrips; ++i) {
        steps.push_back(Expect(24));
        steps.push_back(Send(ResponsePacket(CMD_GET_SECURITY_LEVEL, 0, 3)));
    }
    ScriptedPeer peer(pty, steps);
    const auto start = Clock::now();
    for (int i = 0; i < kTrips; ++i) {
        BuildCommand(CMD_GET_SECURITY_LEVEL);
        ASSERT_TRUE(SendCommand(TestSession(), CMD_GET_SECURITY_LEVEL));
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // The limit is 50 × 30 ms = 1500 ms, the time the loop would take if each answer waited out
    // the gap.
    EXPECT_LT(ms.count(), kTrips * 30);
    EXPECT_TRUE(peer.Finish());
}

struct AckCase
{
    const char* name;
    Bytes answer;
};

// Each answer in this suite is refused quietly: SendCommand returns false and shows no message.
class ReceiveAckRefuses : public Exchange, public ::testing::WithParamInterface<AckCase> {};

TEST_P(ReceiveAckRefuses, AnswerWithoutMessage)
{
    ScriptedPeer peer(pty, {Expect(24), Send(GetParam().answer)});
    BuildCommand(CMD_GET_DEVICE_NAME);
    EXPECT_FALSE(SendCommand(TestSession(), CMD_GET_DEVICE_NAME));
    EXPECT_TRUE(peer.Finish());
    EXPECT_TRUE(reporter.Messages().empty());
}

// The command packet with its prefix bytes swapped sums to the command's own checksum: cut
// before its CKS, only the command's leftover bytes in TestSession().packetBuf could complete it.
Bytes ShortAnswerMatchingTheLeftoverChecksum()
{
    Bytes b = CommandPacket(CMD_GET_DEVICE_NAME);
    // Swapping the two prefix bytes leaves the byte sum unchanged.
    std::swap(b[0], b[1]);
    // Keeping 22 bytes drops the two checksum bytes.
    b.resize(22);
    return b;
}

// Instance names come from each case's name field, so a failing case is named in the output.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveAckRefuses,
    ::testing::Values(
        AckCase{"WrongPrefix", ResponseDataPacket(CMD_GET_DEVICE_NAME, 0, Pattern(14, 1))},
        AckCase{"WrongCode", ResponsePacket(CMD_GET_DEVICE_ID, 0)},
        AckCase{"Unsupported", ResponsePacket(CMD_UNSUPPORTED, 0)},
        AckCase{"BadChecksum", WithBadChecksum(ResponsePacket(CMD_GET_DEVICE_NAME, 0))},
        AckCase{"ShortAnswer", ShortAnswerMatchingTheLeftoverChecksum()}),
    [](const ::testing::TestParamInfo<AckCase>& info) { return std::string(info.param.name); });

// The module reads the connection test and never answers. The call must give up no sooner than the
// 1500 ms time-out and well before 10 s, with one warning whose texts come from ids 185 and 184.
TEST_F(Exchange, SilenceAfterTheConnectionTestIsReportedAfterItsTimeOut)
{
    SetStringLookup([](int id) { return "#" + std::to_string(id); });
    ScriptedPeer peer(pty, {Expect(24)});
    BuildCommand(CMD_TEST_CONNECTION);
    const auto start = Clock::now();
    EXPECT_FALSE(SendCommand(TestSession(), CMD_TEST_CONNECTION));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(ms.count(), 1500);
    EXPECT_LT(ms.count(), 10000);
    const auto messages = reporter.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "#185");
    EXPECT_EQ(messages[0].caption, "#184");
    EXPECT_EQ(messages[0].flags, MB_ICONWARNING);
}

TEST_F(Exchange, WriteFailuresOfCommandAndDataPacketsShowTheirOwnTexts)
{
    // Both texts come from the string table (a translated one reaches every user), each under
    // its own id.
    SetStringLookup([](int id) { return "#" + std::to_string(id); });
    // A port that was never opened makes every write fail, which exercises the write-failure
    // reports without a device.
    CSerial closed;
    TestSession().pPort = &closed;
    BuildCommand(CMD_GET_DEVICE_ID);
    EXPECT_FALSE(SendCommand(TestSession(), CMD_GET_DEVICE_ID));
    // A data packet with LEN 2, built and checksummed in data-packet layout, so that the data
    // write is attempted and fails on the closed port.
    InitPacketIn(TestSession().packetBuf, CMD_WRITE_TEMPLATE, false);
    SetWord(TestSession().packetBuf, OFF_LEN, 2);
    AddCheckSumTo(TestSession().packetBuf, false);
    EXPECT_FALSE(SendDataPacket(TestSession(), CMD_WRITE_TEMPLATE));

    // Without the dialog's table the English texts are as before.
    SetStringLookup(nullptr);
    BuildCommand(CMD_GET_DEVICE_ID);
    EXPECT_FALSE(SendCommand(TestSession(), CMD_GET_DEVICE_ID));

    const auto messages = reporter.Messages();
    // Each of the three failed writes reports once, and the reports appear in call order.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "#910");
    EXPECT_EQ(messages[0].caption, "#184");
    EXPECT_EQ(messages[0].flags, MB_ICONWARNING);
    EXPECT_EQ(messages[1].text, "#183");
    EXPECT_EQ(messages[1].caption, "#184");
    EXPECT_EQ(messages[1].flags, MB_ICONWARNING);
    EXPECT_EQ(messages[2].text, "Fail in sending a command packet !");
    EXPECT_EQ(messages[2].caption, "Communication Error");
}

// LEN 5000 points past the packet buffer. SendDataPacket refuses it with one report, and not a
// byte reaches the module within 100 ms.
TEST_F(Exchange, DataPacketWithLenBeyondTheBufferIsNeverWritten)
{
    InitPacketIn(TestSession().packetBuf, CMD_WRITE_TEMPLATE, false);
    SetWord(TestSession().packetBuf, OFF_LEN, 5000);
    EXPECT_FALSE(SendDataPacket(TestSession(), CMD_WRITE_TEMPLATE));
    EXPECT_EQ(reporter.Messages().size(), 1u);
    EXPECT_TRUE(pty.Receive(1, 100).empty());
}

TEST_F(Exchange, CancelledReadEndsTheExchangeWithoutAMessage)
{
    // Finger time-out 0: the answer to Verify is awaited without limit until the port is
    // cancelled, which is how a waiting worker is stopped.
    BuildCommand(CMD_VERIFY);
    // The worker passes its thread id through this promise, so the test can wait until that thread
    // is blocked in its read before cancelling.
    std::promise<int> tid;
    auto tidReady = tid.get_future();
    auto worker = std::async(std::launch::async, [&] {
        tid.set_value(CurrentTid());
        return SendCommand(TestSession(), CMD_VERIFY);
    });
    // 24 bytes on the pseudo-terminal show the Verify command was written before the worker began
    // to wait.
    ASSERT_EQ(pty.Receive(24).size(), 24u);
    ASSERT_TRUE(WaitUntilBlocked(tidReady.get()));
    // The cancel comes only after WaitUntilBlocked, so it lands on the pending read rather than
    // before it.
    TestPort().CancelPendingIo();
    // The wait is bounded, so a worker that never wakes fails the test instead of hanging it.
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(worker.get());
    EXPECT_TRUE(reporter.Messages().empty());
}

TEST_F(Exchange, CancelCommandIsWrittenWhileTheWorkerWaits)
{
    BuildCommand(CMD_IDENTIFY);
    std::promise<int> tid;
    auto tidReady = tid.get_future();
    auto worker = std::async(std::launch::async, [&] {
        tid.set_value(CurrentTid());
        return SendCommand(TestSession(), CMD_IDENTIFY);
    });
    ASSERT_EQ(pty.Receive(24), CommandPacket(CMD_IDENTIFY));
    ASSERT_TRUE(WaitUntilBlocked(tidReady.get()));

    // The cancel goes out from a buffer of its own while the worker's read is pending.
    const Bytes cancel = CommandPacket(CMD_FP_CANCEL);
    // The cancel is written on the same port while the worker's read is still pending, and
    // packetBuf, where that read lands, is left alone.
    EXPECT_EQ(TestPort().Write(cancel.data(), 24, nullptr, std::chrono::milliseconds(15000)),
              std::error_code());
    EXPECT_EQ(pty.Receive(24), cancel);
    // The module answers the Identify with RESULT_CANCELLED. The exchange itself succeeds, and the
    // result is left in the response data for the caller.
    pty.Send(ResponsePacket(CMD_IDENTIFY, 1, RESULT_CANCELLED));
    EXPECT_TRUE(worker.get());
    EXPECT_EQ(GetWord(TestSession().packetBuf, OFF_RESP_DAT), RESULT_CANCELLED);
}

// Data packets of a data phase: code, data of each packet.
Bytes DataPacketFor(std::uint16_t code, const Bytes& data, std::uint16_t templateNo = 5)
{
    // Read-template data starts with the template number as a word, low byte first. Template 5
    // with 200 data bytes gives a 202-byte packet body.
    if (code == CMD_READ_TEMPLATE) {
        Bytes withNo = {static_cast<std::uint8_t>(templateNo), 0};
        return ResponseDataPacket(code, 0, Concat(withNo, data));
    }
    return ResponseDataPacket(code, 0, data);
}

// One receive case: the command, the device name, the data bytes in each packet, and the template
// size expected afterwards.
struct PhaseCase
{
    const char* name;
    std::uint16_t code;
    const char* device;
    std::vector<std::size_t> sizes; // data bytes per packet
    int finalTemplateSize;
};

class DataPhase : public Exchange, public ::testing::WithParamInterface<PhaseCase> {};

// The data of every packet must land back to back in templateBuf, and the port must be clean
// afterwards.
TEST_P(DataPhase, CollectsEveryPacketAndSizesTheTemplate)
{
    const PhaseCase& c = GetParam();
    TestSession().strDeviceName = c.device;
    Bytes expected;
    std::vector<PeerStep> steps;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        const Bytes data = Pattern(c.sizes[i], static_cast<std::uint8_t>(i * 31));
        expected = Concat(expected, data);
        steps.push_back(Send(DataPacketFor(c.code, data)));
    }
    ScriptedPeer peer(pty, steps);
    EXPECT_TRUE(ReceiveDataAck(TestSession(), c.code));
    EXPECT_TRUE(peer.Finish());
    EXPECT_EQ(TestSession().nTemplateSize, c.finalTemplateSize);
    EXPECT_EQ(Bytes(TestSession().templateBuf, TestSession().templateBuf + expected.size()), expected);
    EXPECT_TRUE(reporter.Messages().empty());
    ExpectPortReady();
}

// Feature data {300, 300}: 300 < 496 grows the size to 498, and 600 ≥ 498 stops the growth. With
// one 600-byte packet, KT06 keeps 496, PLX290 takes 600, and PLX2900, not an exact model name,
// keeps 496.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPhase,
    ::testing::Values(
        // 200 < 496: 498; 400 < 498: 500; 500 reached.
        PhaseCase{"ReadTemplateThreePackets", CMD_READ_TEMPLATE, "KT06", {200, 200, 100}, 500},
        PhaseCase{"GetEnrollDataThreePackets", CMD_GET_ENROLL_DATA, "KT06", {200, 200, 100}, 500},
        PhaseCase{"FeatureDataTwoPackets", CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, "KT06", {300, 300}, 498},
        // The last packet overshoots: the named models take the count received.
        PhaseCase{"OvershootKeepsTheSize", CMD_READ_TEMPLATE, "KT06", {200, 200, 150}, 500},
        PhaseCase{"OvershootPlx340T", CMD_READ_TEMPLATE, "PLX340T", {200, 200, 150}, 550},
        PhaseCase{"OnePacketKeepsTheSize", CMD_READ_TEMPLATE, "KT06", {600}, 496},
        PhaseCase{"OnePacketPlx290", CMD_GET_ENROLL_DATA, "PLX290", {600}, 600},
        PhaseCase{"OnePacketSimilarName", CMD_GET_ENROLL_DATA, "PLX2900", {600}, 496}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.name); });

// The second packet's checksum is off, yet the third packet is still read. The port is drained,
// the third packet lands at 400..500 and the size reaches 500, but the phase fails without a
// message.
TEST_F(Exchange, BadChecksumInADataPhaseStillReadsTheRestThenFails)
{
    const Bytes p1 = Pattern(200, 1), p2 = Pattern(200, 2), p3 = Pattern(100, 3);
    ScriptedPeer peer(pty, {Send(DataPacketFor(CMD_READ_TEMPLATE, p1)),
                            Send(WithBadChecksum(DataPacketFor(CMD_READ_TEMPLATE, p2))),
                            Send(DataPacketFor(CMD_READ_TEMPLATE, p3))});
    EXPECT_FALSE(ReceiveDataAck(TestSession(), CMD_READ_TEMPLATE));
    EXPECT_TRUE(peer.Finish());
    EXPECT_EQ(TestSession().nTemplateSize, 500);
    EXPECT_EQ(Bytes(TestSession().templateBuf + 400, TestSession().templateBuf + 500), p3);
    EXPECT_TRUE(reporter.Messages().empty());
    ExpectPortReady();
}

// The last two bytes, the checksum, never come, and the 200 ms pause ends the read.
TEST_F(Exchange, ShortBodyFailsTheCheck)
{
    const Bytes packet = ResponseDataPacket(CMD_UP_IMAGE, 0, Pattern(100, 9));
    // Cut before the checksum, then a pause longer than the gap.
    ScriptedPeer peer(pty, {Send(Bytes(packet.begin(), packet.end() - 2)), Pause(200)});
    EXPECT_FALSE(ReceiveDataAck(TestSession(), CMD_UP_IMAGE));
    EXPECT_TRUE(peer.Finish());
}

// A cancel packet in the middle of a feature-data phase ends it as a success. It leaves the cancel
// code in packetBuf and shows one "Cancelled." warning.
TEST_F(Exchange, CancelPacketEndsThePhaseAsSuccess)
{
    ScriptedPeer peer(pty, {Send(DataPacketFor(CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, Pattern(200, 1))),
                            Send(ResponseDataPacket(CMD_FP_CANCEL, 0, {}))});
    EXPECT_TRUE(ReceiveDataAck(TestSession(), CMD_GET_FEATURE_DATA_OF_CAPTURED_FP));
    EXPECT_TRUE(peer.Finish());
    EXPECT_EQ(GetWord(TestSession().packetBuf, OFF_CMD), CMD_FP_CANCEL);
    const auto messages = reporter.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Cancelled.");
    EXPECT_EQ(messages[0].caption, "Cancelled.");
    EXPECT_EQ(messages[0].flags, MB_ICONWARNING);
}

// A cancel answer that does not arrive whole and sound.
struct DamagedCancel
{
    const char* name;
    std::vector<PeerStep> steps;
};

// A data packet with the cancel code and no data bytes.
Bytes CancelPacket()
{
    return ResponseDataPacket(CMD_FP_CANCEL, 0, {});
}

// Drops the last missing bytes. For example, 2 removes the checksum.
Bytes CutShort(const Bytes& packet, std::size_t missing)
{
    return Bytes(packet.begin(), packet.end() - static_cast<std::ptrdiff_t>(missing));
}

// gtest prints a parameter with this in test names and failure output, instead of dumping its raw
// bytes.
void PrintTo(const DamagedCancel& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedCancelPacket : public Exchange, public ::testing::WithParamInterface<DamagedCancel> {};

TEST_P(DamagedCancelPacket, FailsThePhaseWithoutTakingItAsCancelled)
{
    TestSession().nFingerTimeOut = 1; // the body of a cut packet is awaited 2 s
    // A sound cancel answer is already in the buffer: a body that is not read in full must not
    // be completed by those stale bytes.
    const Bytes sound = CancelPacket();
    // Copies a whole cancel answer into packetBuf first.
    std::memcpy(TestSession().packetBuf, sound.data(), sound.size());

    ScriptedPeer peer(pty, GetParam().steps);
    EXPECT_FALSE(ReceiveDataAck(TestSession(), CMD_GET_FEATURE_DATA_OF_CAPTURED_FP));
    EXPECT_TRUE(peer.Finish());
    EXPECT_TRUE(reporter.Messages().empty());
    ExpectPortReady();
}

// In BodyTimesOut, removing all but 6 bytes leaves only the prefix, code and LEN words.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCancelPacket,
    ::testing::Values(
        DamagedCancel{"BadChecksum", {Send(WithBadChecksum(CancelPacket()))}},
        // The module stops before the checksum.
        DamagedCancel{"ShortBody", {Send(CutShort(CancelPacket(), 2)), Pause(200)}},
        // Only the header arrives; the body's read times out.
        DamagedCancel{"BodyTimesOut", {Send(CutShort(CancelPacket(), CancelPacket().size() - 6))}}),
    [](const ::testing::TestParamInfo<DamagedCancel>& info) { return std::string(info.param.name); });

// The parameter is how many bytes follow the header: none, 3000, or 0xFFFF + 2, which is more than
// LEN announces.
class OversizedLen : public Exchange, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OversizedLen, IsRefusedWithoutOverrunAndThePortStaysUsable)
{
    // A header announcing 0xFFFF bytes, followed by some of them (or all).
    Bytes packet = {0xA5, 0x5A, 0x0A, 0x01, 0xFF, 0xFF};
    packet = Concat(packet, Bytes(GetParam(), 0xEE));
    // 0xCC everywhere, so any byte written into templateBuf shows up in the scan below.
    std::memset(TestSession().templateBuf, 0xCC, sizeof TestSession().templateBuf);
    std::vector<PeerStep> steps = {Send(packet)};
    ScriptedPeer peer(pty, steps);
    EXPECT_FALSE(ReceiveDataAck(TestSession(), CMD_READ_TEMPLATE));
    EXPECT_TRUE(peer.Finish());
    for (std::size_t i = 0; i < sizeof TestSession().templateBuf; ++i)
        ASSERT_EQ(TestSession().templateBuf[i], 0xCC) << i;
    EXPECT_EQ(TestSession().nTemplateSize, 496);
    // After the refusal, the follower bytes must not be left for the next exchange to read.
    ExpectPortReady();
}

INSTANTIATE_TEST_SUITE_P(Followers, OversizedLen,
                         ::testing::Values(std::size_t{0}, std::size_t{3000}, std::size_t{0xFFFF + 2}));

TEST_F(Exchange, DataBeyondTheTemplateBufferIsRefused)
{
    // Packets of 4094 template bytes: the sixth would run past the 20480-byte buffer.
    TestSession().nTemplateSize = 30000;
    std::vector<PeerStep> steps;
    Bytes expected;
    for (int i = 0; i < 7; ++i) {
        // Each packet carries the 2-byte template number plus 4094 bytes. Five packets fill 20470
        // bytes, and a sixth would reach 24564.
        const Bytes data = Pattern(4094, static_cast<std::uint8_t>(i));
        if (i < 5)
            expected = Concat(expected, data);
        steps.push_back(Send(DataPacketFor(CMD_READ_TEMPLATE, data)));
    }
    ScriptedPeer peer(pty, steps);
    EXPECT_FALSE(ReceiveDataAck(TestSession(), CMD_READ_TEMPLATE));
    EXPECT_TRUE(peer.Finish());
    EXPECT_EQ(Bytes(TestSession().templateBuf, TestSession().templateBuf + expected.size()), expected);
    // The record of TestSession().nTemplateSize + 2 bytes still fits the buffer.
    EXPECT_LE(TestSession().nTemplateSize + 2, static_cast<int>(TEMPLATE_BUF_SIZE));
    ExpectPortReady();
}

// Like PhaseCase, plus a start size placed near the buffer's end.
struct BoundCase
{
    const char* name;
    const char* device;
    std::uint16_t code;
    int startSize;
    std::vector<std::size_t> sizes; // data bytes per packet
    int finalTemplateSize;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class TemplateSizeBound : public Exchange, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(TemplateSizeBound, TheRecordAlwaysFitsTheBuffer)
{
    const BoundCase& c = GetParam();
    // With a finger time-out of 1, a read that stalls ends in seconds.
    TestSession().nFingerTimeOut = 1;
    TestSession().strDeviceName = c.device;
    TestSession().nTemplateSize = c.startSize;
    Bytes expected;
    std::vector<PeerStep> steps;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        const Bytes data = Pattern(c.sizes[i], static_cast<std::uint8_t>(i * 13));
        expected = Concat(expected, data);
        steps.push_back(Send(DataPacketFor(c.code, data)));
    }
    ScriptedPeer peer(pty, steps);
    EXPECT_TRUE(ReceiveDataAck(TestSession(), c.code));
    EXPECT_TRUE(peer.Finish());
    EXPECT_EQ(TestSession().nTemplateSize, c.finalTemplateSize);
    EXPECT_LE(TestSession().nTemplateSize + 2, static_cast<int>(TEMPLATE_BUF_SIZE));
    EXPECT_EQ(Bytes(TestSession().templateBuf, TestSession().templateBuf + expected.size()), expected);
    ExpectPortReady();
}

// For the named model, 5 × 4096 = 20480 bytes are received, but the size is held at 20478 so that
// the record of size + 2 fills the 20480-byte buffer exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateSizeBound,
    ::testing::Values(
        // Growing by 2 after each of five packets would reach 20484; it stops at 20478, which
        // the sixth packet completes.
        BoundCase{"GrowthStopsAtTheBuffer", "KT06", CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, 20474,
                  {4094, 4094, 4094, 4094, 4094, 8}, 20478},
        // The named models take the count received, but no more than the buffer holds a record of.
        BoundCase{"PlxCountStopsAtTheBuffer", "PLX340T", CMD_GET_ENROLL_DATA, 20000,
                  {4096, 4096, 4096, 4096, 4096}, 20478}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

// Only 3 of the 6 header bytes arrive, then a pause longer than the gap.
TEST_F(Exchange, HeaderCutShortIsRefused)
{
    ScriptedPeer peer(pty, {Send({0xA5, 0x5A, 0x0A}), Pause(200)});
    EXPECT_FALSE(ReceiveDataAck(TestSession(), CMD_READ_TEMPLATE));
    EXPECT_TRUE(peer.Finish());
    ExpectPortReady();
}

// One send case: the command, the offset its template slice starts at, the template size, the LEN
// of every packet, and how many packets go out before the answer.
struct SendCase
{
    const char* name;
    std::uint16_t code;
    std::size_t dest;  // where the following packets carry their slice
    int templateSize;
    std::uint16_t len; // of every packet
    int packets;       // sent before the answer
};

class SendData : public Exchange, public ::testing::WithParamInterface<SendCase> {};

// Only the first packet is built here. SendDataPacket builds each further one by reusing that
// packet and moving the next len - 2 template bytes into place.
TEST_P(SendData, SplitsTheTemplateIntoPacketsOfTheFirstOnesLen)
{
    const SendCase& c = GetParam();
    TestSession().nTemplateSize = c.templateSize;
    const Bytes templ = Pattern(TEMPLATE_BUF_SIZE, 0x21);
    std::memcpy(TestSession().templateBuf, templ.data(), templ.size());

    InitPacketIn(TestSession().packetBuf, c.code, false);
    SetWord(TestSession().packetBuf, OFF_LEN, c.len);
    SetWord(TestSession().packetBuf, OFF_DAT, 7); // template number / index
    // Template bytes per packet. LEN 202 gives 200, so a 496-byte template needs 3 packets.
    const std::size_t chunk = c.len - 2u;
    // Since OFF_DAT + LEN ends the data area, the copy stops there. For offsets 8 and 6 this bound
    // is at least chunk, so a whole chunk is copied.
    std::memcpy(TestSession().packetBuf + c.dest, TestSession().templateBuf, std::min<std::size_t>(chunk, c.len + 6u - c.dest));
    AddCheckSumTo(TestSession().packetBuf, false);

    // 6 header bytes, LEN data bytes and a 2-byte checksum.
    const std::size_t packetSize = c.len + 8u;
    ScriptedPeer peer(pty, {Expect(packetSize * c.packets),
                            Send(ResponseDataPacket(c.code, 0, {7, 0}))});
    EXPECT_TRUE(SendDataPacket(TestSession(), c.code));
    ASSERT_TRUE(peer.Finish());
    EXPECT_TRUE(reporter.Messages().empty());

    const Bytes wire = peer.Received();
    ASSERT_EQ(wire.size(), packetSize * c.packets);
    // Every packet after the first keeps the bytes before dest from the packet before it and
    // carries a fresh checksum after its data. Slice k holds template bytes k × chunk onward.
    for (int k = 1; k < c.packets; ++k) {
        const std::uint8_t* p = wire.data() + k * packetSize;
        const std::uint8_t* prev = p - packetSize;
        SCOPED_TRACE("packet " + std::to_string(k));
        EXPECT_TRUE(std::equal(p, p + c.dest, prev)) << "header and leading word kept";
        EXPECT_EQ(GetWord(p, OFF_DAT + c.len), SumBytes(p, OFF_DAT + c.len)) << "checksum";
        for (std::size_t i = 0; i < chunk; ++i) {
            const std::size_t at = k * chunk + i;
            // Positions beyond the template buffer are sent as zeros.
            const std::uint8_t want = at < TEMPLATE_BUF_SIZE ? templ[at] : 0;
            ASSERT_EQ(p[c.dest + i], want) << "byte " << i;
        }
        // Behind a slice written at offset 6, the last two bytes of the packet before remain.
        for (std::size_t i = c.dest + chunk; i < OFF_DAT + c.len; ++i)
            EXPECT_EQ(p[i], prev[i]);
    }
}

// LEN 3002 gives 3000-byte slices, so 7 packets cover 21000 bytes, and the last 520 are zeros past
// the 20480-byte buffer. LEN 2 carries no template bytes, and UP_IMAGE is not split, so each of
// those sends a single packet.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendData,
    ::testing::Values(
        SendCase{"WriteTemplateThreePackets", CMD_WRITE_TEMPLATE, 8, 496, 202, 3},
        SendCase{"IdentifyDownloadedThreePackets", CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, 8, 496, 202, 3},
        SendCase{"VerifyDownloadedSliceAtOffset6", CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, 6, 496, 202, 3},
        SendCase{"WriteTemplateOnePacket", CMD_WRITE_TEMPLATE, 8, 496, 498, 1},
        // The last slice would reach past TestSession().templateBuf: its tail is zero.
        SendCase{"LastSliceEndsAtTheBuffer", CMD_WRITE_TEMPLATE, 8, 20480, 3002, 7},
        // A packet that carries no template bytes cannot move the transfer on.
        SendCase{"EmptySliceSendsOnePacket", CMD_WRITE_TEMPLATE, 8, 496, 2, 1},
        SendCase{"OtherCodeSendsOnePacket", CMD_UP_IMAGE, 8, 496, 202, 1}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

} // namespace

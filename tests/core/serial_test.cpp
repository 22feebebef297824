// CSerial on a pseudo-terminal pair: the test plays the device on the master side.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include <sys/ioctl.h>
#include <termios.h>

#include <linux/serial.h>

#include <gtest/gtest.h>

#include "protocol/Commands.h"
#include "serial/Serial.h"
#include "support/PtyPair.h"
#include "support/ScriptedPeer.h"

namespace {

using coretest::Bytes;
using coretest::PtyPair;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Wraps an errno value in the generic category, so a port's result can be compared by value and
// category with a plain system reason such as EIO or ENOENT.
std::error_code SystemError(int err)
{
    return {err, std::generic_category()};
}

// Whole milliseconds on the steady clock since start. duration_cast truncates, so 299.9 ms counts
// as 299.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Fills count bytes counting up from first, wrapping through the uint8_t cast: Sequence(3, 254)
// gives 254, 255, 0. Because neighbouring bytes differ, an equality check catches a dropped,
// doubled or reordered byte.
Bytes Sequence(std::size_t count, std::uint8_t first = 1)
{
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i)
        b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// Each test gets a fresh pseudo-terminal pair and a port opened on its slave with true as the
// second argument. Members are destroyed in reverse order, so port goes before pty.
class SerialOnPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path stays empty only when openpty failed in PtyPair's constructor, so this stops
        // the test before Open is tried on an empty name.
        ASSERT_FALSE(pty.SlavePath().empty());
        ASSERT_EQ(port.Open(pty.SlavePath().c_str(), true), std::error_code())
            << port.LastErrorText();
    }

    // Runs a read of count bytes on another thread and waits until it blocks in the port.
    std::future<std::pair<std::error_code, Bytes>> BlockedRead(std::size_t count,
                                                               std::chrono::milliseconds timeout)
    {
        // The promise carries the reader thread's kernel id out of the async task, so that
        // thread's state can be watched from here.
        std::promise<int> tid;
        auto tidReady = tid.get_future();
        auto result = std::async(std::launch::async, [this, count, timeout, &tid] {
            tid.set_value(coretest::CurrentTid());
            // The buffer is sized to count and then shrunk to got. The caller then compares only
            // the bytes Read actually delivered.
            Bytes buf(count);
            std::uint32_t got = 0;
            const std::error_code rc =
                port.Read(buf.data(), static_cast<std::uint32_t>(count), &got, timeout);
            buf.resize(got);
            return std::make_pair(rc, buf);
        });
        // Returning only once the thread sleeps in the kernel makes the test's next step (send,
        // cancel or close) happen while the read is really waiting. If the wait gives up, the test
        // is marked failed but the future is still returned.
        EXPECT_TRUE(coretest::WaitUntilBlocked(tidReady.get()));
        return result;
    }

    PtyPair pty;
    CSerial port;
};

TEST_F(SerialOnPty, ReadOfBytesThatArriveTogetherReturnsWithoutWaitingTheGap)
{
    // Fifty reads that each find their whole count: waiting the 30 ms gap each time would take
    // at least 1.5 s.
    const auto start = Clock::now();
    // Each round sends its 24 bytes before the read starts, so the count is met at once. Starting
    // each round at i also shows that no byte of one round leaks into the next.
    for (int i = 0; i < 50; ++i) {
        const Bytes sent = Sequence(24, static_cast<std::uint8_t>(i));
        pty.Send(sent);
        Bytes buf(24);
        std::uint32_t got = 0;
        ASSERT_EQ(port.Read(buf.data(), 24, &got, 10000ms), std::error_code());
        ASSERT_EQ(got, 24u);
        ASSERT_EQ(buf, sent);
    }
    EXPECT_LT(MsSince(start), 1500);
}

namespace {

// The first ten bytes of all, a pause of 300 ms, then the rest.
std::vector<coretest::PeerStep> TenBytesPauseRest(const Bytes& all)
{
    // With Sequence(24), the first send carries bytes 1 to 10 and the second carries 11 to 24. The
    // 300 ms pause is ten times the 30 ms gap.
    return {coretest::Send(Bytes(all.begin(), all.begin() + 10)), coretest::Pause(300),
            coretest::Send(Bytes(all.begin() + 10, all.end()))};
}

} // namespace

// The pause outlasts the gap, so the read returns its 10 bytes as success, not as a time-out, long
// before its 10 s limit. The peer thread is joined when peer leaves scope.
TEST_F(SerialOnPty, PauseAfterTenBytesEndsTheReadWithTen)
{
    const Bytes all = Sequence(24);
    coretest::ScriptedPeer peer(pty, TenBytesPauseRest(all));
    Bytes buf(24);
    std::uint32_t got = 0;
    ASSERT_EQ(port.Read(buf.data(), 24, &got, 10000ms), std::error_code());
    EXPECT_EQ(got, 10u);
    EXPECT_TRUE(std::equal(all.begin(), all.begin() + 10, buf.begin()));

    // The rest is still there for the next read.
    ASSERT_EQ(port.Read(buf.data(), 14, &got, 10000ms), std::error_code());
    EXPECT_EQ(got, 14u);
    EXPECT_TRUE(std::equal(all.begin() + 10, all.end(), buf.begin()));
}

// With the gap switched off only the count or the time-out ends a read: the pause does not.
TEST_F(SerialOnPty, WithoutTheGapAPauseDoesNotEndTheRead)
{
    // After this call, only the full count or the time-out may end a read.
    ASSERT_EQ(port.SetReadTimeouts(CSerial::ReadEnd::TimeoutOnly), std::error_code());
    const Bytes all = Sequence(24);
    coretest::ScriptedPeer peer(pty, TenBytesPauseRest(all));
    Bytes buf(24);
    std::uint32_t got = 0;
    ASSERT_EQ(port.Read(buf.data(), 24, &got, 10000ms), std::error_code());
    // Comparing the first got bytes with all passes only if got is 24, so the read must have
    // waited through the pause.
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + got), all);
}

TEST_F(SerialOnPty, SilenceTimesOutAndLeavesNothingPending)
{
    Bytes buf(24);
    // got starts at 99, so the check below proves Read sets the count to 0 even when it times out.
    std::uint32_t got = 99;
    const auto start = Clock::now();
    EXPECT_EQ(port.Read(buf.data(), 24, &got, 300ms), SerialError::Timeout);
    // The lower bound proves the read waited its whole 300 ms. The upper bound is loose to allow
    // for slow machines.
    EXPECT_GE(MsSince(start), 300);
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(port.LastError(), SerialError::Timeout);

    // A later answer is read whole by the next read.
    const Bytes sent = Sequence(24, 0x40);
    pty.Send(sent);
    ASSERT_EQ(port.Read(buf.data(), 24, &got, 10000ms), std::error_code());
    EXPECT_EQ(buf, sent);
}

TEST_F(SerialOnPty, InfiniteReadEndsWhenDataArrives)
{
    // The read has no time limit, so only the arrival of data can end it.
    auto reader = BlockedRead(24, kNoTimeLimit);
    const Bytes sent = Sequence(24, 7);
    pty.Send(sent);
    const auto [rc, bytes] = reader.get();
    EXPECT_EQ(rc, std::error_code());
    EXPECT_EQ(bytes, sent);
}

TEST_F(SerialOnPty, CancelWakesAWaitingReaderAndLeavesLaterReadsAlone)
{
    auto reader = BlockedRead(24, kNoTimeLimit);
    // A cancel returns success even though its effect shows only in the waiting reader, which ends
    // as Aborted.
    EXPECT_EQ(port.CancelPendingIo(), std::error_code());
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(reader.get().first, SerialError::Aborted);

    // Neither that cancel nor one with nothing in progress aborts the next read.
    EXPECT_EQ(port.CancelPendingIo(), std::error_code());
    auto next = BlockedRead(24, 10000ms);
    const Bytes sent = Sequence(24);
    pty.Send(sent);
    const auto [rc, bytes] = next.get();
    EXPECT_EQ(rc, std::error_code());
    EXPECT_EQ(bytes, sent);
}

TEST_F(SerialOnPty, CloseWakesAWaitingReaderBeforeClosing)
{
    auto reader = BlockedRead(24, kNoTimeLimit);
    // Close returns success even with a reader inside Read.
    EXPECT_EQ(port.Close(), std::error_code());
    // The reader left the port before Close closed the descriptor: it ends as woken, not with
    // the error of a closed descriptor. (It may still be returning from Read when Close returns.)
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(reader.get().first, SerialError::Aborted);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialOnPty, WriteGoesOutWhileAReaderWaits)
{
    // The reader blocks with no limit. The write below must still finish within its 1000 ms, so a
    // waiting read does not hold back a write.
    auto reader = BlockedRead(24, kNoTimeLimit);
    const Bytes command = Sequence(24, 0x80);
    std::uint32_t written = 0;
    EXPECT_EQ(port.Write(command.data(), 24, &written, 1000ms), std::error_code());
    EXPECT_EQ(written, 24u);
    EXPECT_EQ(pty.Receive(24), command);

    // The answer starts at 0x10 and the command at 0x80, so the reader provably gets the bytes
    // sent afterwards and not an echo of the command.
    const Bytes answer = Sequence(24, 0x10);
    pty.Send(answer);
    const auto [rc, bytes] = reader.get();
    EXPECT_EQ(rc, std::error_code());
    EXPECT_EQ(bytes, answer);
}

// Packets larger than the pseudo-terminal's buffer, so that each takes many writes.
constexpr std::size_t kBigPacket = 96 * 1024;

// Builds a 96 KiB packet filled with 0x10 × writer (0x10 for writer 1, 0x20 for writer 2), with
// the writer id in byte 0 and the sequence number in byte 1. A stray byte of the other writer
// anywhere in the packet then shows up as a mismatch.
Bytes WriterPacket(std::uint8_t writer, std::uint8_t seq)
{
    Bytes b(kBigPacket, static_cast<std::uint8_t>(0x10 * writer));
    b[0] = writer;
    b[1] = seq;
    return b;
}

// Two threads each write six 96 KiB packets at the same time. The master must then hold 2 × 6 ×
// 98304 = 1,179,648 bytes made only of whole packets, each writer's in order.
TEST_F(SerialOnPty, WritesOfTwoThreadsNeverInterleave)
{
    constexpr int kPackets = 6;
    std::promise<void> go;
    // The shared future releases both writers together after both threads exist, so their writes
    // overlap.
    std::shared_future<void> start = go.get_future().share();
    auto writer = [&](std::uint8_t id) {
        return std::async(std::launch::async, [&, id] {
            start.wait();
            for (int i = 0; i < kPackets; ++i) {
                const Bytes packet = WriterPacket(id, static_cast<std::uint8_t>(i));
                std::uint32_t written = 0;
                const std::error_code rc = port.Write(
                    packet.data(), static_cast<std::uint32_t>(packet.size()), &written, 20000ms);
                // A failed or short write makes that writer's future yield false.
                if (rc || written != packet.size())
                    return false;
            }
            return true;
        });
    };
    auto first = writer(1);
    auto second = writer(2);
    go.set_value();

    // The master is drained before the writers' results are taken: with no reader, the writers
    // would block once the pty buffer filled. The 30 s budget covers the whole transfer.
    const Bytes wire = pty.Receive(2 * kPackets * kBigPacket, 30000);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    ASSERT_EQ(wire.size(), 2 * kPackets * kBigPacket);
    // Indexed by writer id (1 or 2); slot 0 is unused. Each writer's slot counts the packets seen
    // from it, so a packet out of order fails the comparison just as a mixed one does.
    int next[3] = {0, 0, 0};
    for (std::size_t at = 0; at < wire.size(); at += kBigPacket) {
        const std::uint8_t id = wire[at];
        ASSERT_TRUE(id == 1 || id == 2) << "packet at " << at;
        const Bytes want = WriterPacket(id, static_cast<std::uint8_t>(next[id]++));
        const auto differ = std::mismatch(want.begin(), want.end(),
                                          wire.begin() + static_cast<std::ptrdiff_t>(at));
        ASSERT_EQ(differ.first, want.end())
            << "packet of writer " << int(id) << " at " << at << " broken at byte "
            << (differ.first - want.begin());
    }
}

// Starts a write of count bytes on another thread and waits until it blocks.
std::future<std::error_code> BlockedWrite(CSerial& port, std::size_t count)
{
    // Same thread-id handoff as BlockedRead. The write has no time limit and no written count, so
    // only completion, a cancel or a close can end it.
    std::promise<int> tid;
    auto tidReady = tid.get_future();
    auto result = std::async(std::launch::async, [&port, count, &tid] {
        tid.set_value(coretest::CurrentTid());
        const Bytes data(count, 0x5A);
        return port.Write(data.data(), static_cast<std::uint32_t>(count), nullptr, kNoTimeLimit);
    });
    EXPECT_TRUE(coretest::WaitUntilBlocked(tidReady.get()));
    return result;
}

// Reads from the master until nothing more comes for a moment.
void DrainMaster(PtyPair& pty)
{
    // Each pass waits at most 200 ms for up to 64 KiB. An empty result means 200 ms of silence and
    // ends the loop.
    while (!pty.Receive(64 * 1024, 200).empty()) {
    }
}

// The parameter picks the waker: true for Close, false for CancelPendingIo.
class BlockedWriters : public SerialOnPty, public ::testing::WithParamInterface<bool> {};

TEST_P(BlockedWriters, AreWokenAtOnceWhetherOnTheLineOrWaitingForIt)
{
    const bool close = GetParam();
    // Nothing reads the master: the first write fills the line and waits for room, the second
    // waits behind it.
    auto onTheLine = BlockedWrite(port, 1024 * 1024);
    // 24 bytes of 0x5A, started only after the 1 MiB write already sleeps on the full line.
    auto waiting = BlockedWrite(port, 24);
    // The waker runs on its own thread, so a Close or cancel that hangs shows up as a missed
    // deadline rather than hanging the test.
    auto wake = std::async(std::launch::async, [&] { return close ? port.Close() : port.CancelPendingIo(); });
    // One 5 s deadline is shared by all three futures, so together they must finish within 5 s.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    const bool woken = onTheLine.wait_until(deadline) == std::future_status::ready &&
                       waiting.wait_until(deadline) == std::future_status::ready &&
                       wake.wait_until(deadline) == std::future_status::ready;
    if (!woken)
        DrainMaster(pty); // lets the writes end by themselves, so that the test can end
    // The assertion comes after the drain: failing first would leave blocked writers whose future
    // destructors wait for them.
    ASSERT_TRUE(woken);
    EXPECT_EQ(wake.get(), std::error_code());
    EXPECT_EQ(onTheLine.get(), SerialError::Aborted);
    EXPECT_EQ(waiting.get(), SerialError::Aborted);
    // After Close there is no open port left to write on.
    if (close)
        return;

    // A later write runs normally.
    DrainMaster(pty);
    // After the drain the line has room again, and this command must arrive whole.
    const Bytes command = Sequence(24, 0x33);
    EXPECT_EQ(port.Write(command.data(), 24, nullptr, 5000ms), std::error_code());
    EXPECT_EQ(pty.Receive(24), command);
}

// Names the two instances Close and Cancel instead of by parameter index.
INSTANTIATE_TEST_SUITE_P(ByCancelOrClose, BlockedWriters, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Close" : "Cancel");
                         });

TEST_F(SerialOnPty, AWriteThatTimesOutWaitingLeavesTheOneOnTheLineWakeable)
{
    auto onTheLine = BlockedWrite(port, 1024 * 1024);
    const Bytes command = Sequence(24);
    // Preset to 99, so the check below proves a timed-out write reports 0 bytes.
    std::uint32_t written = 99;
    // This write waits behind the 1 MiB write and gives up after 200 ms.
    EXPECT_EQ(port.Write(command.data(), 24, &written, 200ms), SerialError::Timeout);
    EXPECT_EQ(written, 0u);

    // The write still on the line must remain wakeable after the other waiter has left by timing
    // out.
    port.CancelPendingIo();
    const bool woken = onTheLine.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!woken)
        DrainMaster(pty); // lets the write end by itself, so that the test can end
    EXPECT_TRUE(woken);
    EXPECT_EQ(onTheLine.get(), SerialError::Aborted);
}

TEST_F(SerialOnPty, LowLatencyIsAskedForAndARefusalIsNoError)
{
    // A pseudo-terminal has no such setting: the request was made and refused, and the port
    // works as any other.
    EXPECT_NE(port.LowLatencyResult(), -1);
    // As the LowLatencyDriver test shows, -1 means nothing was tried and 0 means it was set. Any
    // other value here means it was tried and refused.
    EXPECT_NE(port.LowLatencyResult(), 0);
    const Bytes command = Sequence(24);
    EXPECT_EQ(port.Write(command.data(), 24, nullptr, 1000ms), std::error_code());
    EXPECT_EQ(pty.Receive(24), command);
}

TEST_F(SerialOnPty, HangUpIsAnErrorNotATimeOut)
{
    auto reader = BlockedRead(24, 20000ms);
    // Closing the master hangs up the slave side while the reader waits, well before its 20 s
    // limit.
    pty.CloseMaster();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const std::error_code rc = reader.get().first;
    EXPECT_NE(rc, std::error_code());
    EXPECT_NE(rc, SerialError::Timeout);
    // The hang-up reaches the caller as the system's EIO.
    EXPECT_EQ(rc, SystemError(EIO));
    EXPECT_FALSE(port.LastErrorText().empty());
}

TEST_F(SerialOnPty, SecondOpenFailsAndLeavesTheOpenPortWorking)
{
    // The same object refuses a second Open with AlreadyOpen.
    EXPECT_EQ(port.Open(pty.SlavePath().c_str(), true), SerialError::AlreadyOpen);

    CSerial other;
    const std::error_code rc = other.Open(pty.SlavePath().c_str(), true);
    // A second object is refused with EBUSY while the first holds the line exclusive, as Exclusive
    // shows below for an open port.
    EXPECT_EQ(rc, SystemError(EBUSY));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_FALSE(other.LastErrorText().empty());

    const Bytes command = Sequence(24);
    EXPECT_EQ(port.Write(command.data(), 24, nullptr, 1000ms), std::error_code());
    EXPECT_EQ(pty.Receive(24), command);

    // Once closed, the device can be opened again.
    EXPECT_EQ(port.Close(), std::error_code());
    // Closing the first port releases the line, so the same object that failed before now opens.
    EXPECT_EQ(other.Open(pty.SlavePath().c_str(), true), std::error_code());
}

TEST_F(SerialOnPty, UseAfterCloseGivesInvalidHandle)
{
    ASSERT_EQ(port.Close(), std::error_code());
    // A second Close on a closed port still succeeds.
    EXPECT_EQ(port.Close(), std::error_code());
    std::uint8_t buf[24] = {};
    // Preset to 5, so the check below proves Read resets the count even when refused.
    std::uint32_t count = 5;
    EXPECT_EQ(port.Read(buf, 24, &count, 100ms), SerialError::NotOpen);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(port.Write(buf, 24, &count, 100ms), SerialError::NotOpen);
    EXPECT_EQ(port.SetLineFormat(9600, 8, NOPARITY, ONESTOPBIT), SerialError::NotOpen);
    EXPECT_EQ(port.SetEventMask(EV_RXCHAR), SerialError::NotOpen);
    EXPECT_EQ(port.Purge(), SerialError::NotOpen);
    EXPECT_EQ(port.CancelPendingIo(), SerialError::NotOpen);
    // LastError holds the result of the last refused call.
    EXPECT_EQ(port.LastError(), SerialError::NotOpen);
}

TEST_F(SerialOnPty, PurgeDropsWhatWasReceived)
{
    pty.Send(Sequence(10));
    // Wait until the bytes are in the port's queue.
    ASSERT_EQ(port.WaitForEvent(5000ms), std::error_code());
    EXPECT_EQ(port.TakeEvents(), EV_RXCHAR);
    EXPECT_EQ(port.Purge(), std::error_code());
    std::uint8_t buf[10];
    std::uint32_t got = 0;
    // A 0 ms read after the purge times out with nothing, so the bytes were dropped rather than
    // kept for later.
    EXPECT_EQ(port.Read(buf, 10, &got, 0ms), SerialError::Timeout);
    EXPECT_EQ(got, 0u);
}

TEST_F(SerialOnPty, ModeChecks)
{
    // The casts make enum values outside the defined modes, so BadMode is returned.
    EXPECT_EQ(port.SetFlowControl(static_cast<CSerial::FlowControl>(3)), SerialError::BadMode);
    EXPECT_EQ(port.SetFlowControl(CSerial::FlowControl::None), std::error_code());
    EXPECT_EQ(port.SetReadTimeouts(static_cast<CSerial::ReadEnd>(2)), SerialError::BadMode);
    // 12345 is refused as a rate, and the next call refuses 9 data bits.
    EXPECT_EQ(port.SetLineFormat(12345, 8, NOPARITY, ONESTOPBIT), SerialError::BadLineFormat);
    EXPECT_EQ(port.SetLineFormat(9600, 9, NOPARITY, ONESTOPBIT), SerialError::BadLineFormat);
}

// Each flow control sets its own handshake on the line and clears the others'.
TEST_F(SerialOnPty, FlowControlSetsItsHandshake)
{
    struct Case
    {
        CSerial::FlowControl mode;
        bool rtsCts, xonXoff;
    };
    // Each case checks all three bits, so a mode that leaves another mode's handshake on fails.
    // The attributes are read through the test's own slave descriptor because termios settings
    // belong to the terminal, not to a descriptor.
    for (const Case c : {Case{CSerial::FlowControl::RtsCts, true, false},
                         Case{CSerial::FlowControl::XonXoff, false, true},
                         Case{CSerial::FlowControl::None, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ASSERT_EQ(port.SetFlowControl(c.mode), std::error_code());
        termios tio{};
        ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &tio), 0);
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.rtsCts);
        EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xonXoff);
        // Together with the line above, this rejects a half-set state: one of IXON or IXOFF alone
        // fails whichever check applies.
        EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) == 0, !c.xonXoff);
    }
}

TEST(SerialWithoutEvents, OnlyInfiniteTimeOutsAreAccepted)
{
    PtyPair pty;
    CSerial port;
    // Opened with false as the second argument, unlike the fixture.
    ASSERT_EQ(port.Open(pty.SlavePath().c_str(), false), std::error_code());
    std::uint8_t buf[4] = {1, 2, 3, 4};
    // A finite time-out is refused as Unsupported, while kNoTimeLimit writes normally.
    EXPECT_EQ(port.Write(buf, 4, nullptr, 1000ms), SerialError::Unsupported);
    EXPECT_EQ(port.Write(buf, 4, nullptr, kNoTimeLimit), std::error_code());
    EXPECT_EQ(pty.Receive(4), Bytes(buf, buf + 4));
}

TEST(SerialOpen, MissingDeviceKeepsTheSystemsReason)
{
    CSerial port;
    const std::error_code rc = port.Open("/dev/no-such-serial-port", true);
    EXPECT_EQ(rc, SystemError(ENOENT));
    EXPECT_EQ(port.LastError(), rc);
    // The text is the system's own message for ENOENT.
    EXPECT_EQ(port.LastErrorText(), std::strerror(ENOENT));
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialOpen, NotATerminalIsRefused)
{
    CSerial port;
    // /dev/null opens but is not a terminal. The port refuses it with ENOTTY and does not stay
    // open.
    EXPECT_EQ(port.Open("/dev/null", true), SystemError(ENOTTY));
    EXPECT_FALSE(port.IsOpen());
}

bool Exclusive(int fd)
{
    int on = -1;
    // True only when TIOCGEXCL succeeds and reports the exclusive flag set.
    return ::ioctl(fd, TIOCGEXCL, &on) == 0 && on != 0;
}

// A port whose driver refuses the line settings.
class RefusingLine : public CSerial
{
protected:
    // Makes applying line settings fail with errno EIO, so Open's failure path after the device is
    // opened can be tested.
    int ApplyLineSettings(int, const termios&) override
    {
        errno = EIO;
        return -1;
    }
};

TEST(SerialOpen, ALineThatCannotBeSetIsLeftNotExclusive)
{
    PtyPair pty;
    {
        CSerial port;
        ASSERT_EQ(port.Open(pty.SlavePath().c_str(), true), std::error_code());
        // The flag lives on the terminal, so the test's own slave descriptor sees what the port
        // set. It is gone once the port is destroyed at the end of this scope.
        EXPECT_TRUE(Exclusive(pty.SlaveFd()));
    }
    EXPECT_FALSE(Exclusive(pty.SlaveFd()));

    RefusingLine refusing;
    // The failed Open must not leave the flag set for later openers.
    EXPECT_EQ(refusing.Open(pty.SlavePath().c_str(), true), SystemError(EIO));
    EXPECT_FALSE(refusing.IsOpen());
    EXPECT_FALSE(Exclusive(pty.SlaveFd()));
}

// A driver that offers low latency: it keeps the serial settings the port reads and writes.
class LowLatencyDriver : public CSerial
{
public:
    // Close runs here while this class's SerialInfo override is in place. During the base
    // destructor, virtual calls would reach the base version instead.
    ~LowLatencyDriver() override { Close(); }

    int flags = ASYNC_SKIP_TEST; // a setting of the driver's own that must survive
    // Counts set requests, so a test can prove none were made.
    int sets = 0;

protected:
    // A get request returns a fresh struct with flags and a FIFO size of 64. Any other request
    // counts as a set, stores its flags, and checks that the FIFO size came back as 64. So the
    // port must write back what it read and change only flags.
    int SerialInfo(int, unsigned long request, serial_struct* info) override
    {
        if (request == TIOCGSERIAL) {
            *info = serial_struct{};
            info->flags = flags;
            info->xmit_fifo_size = 64;
        } else {
            ++sets;
            EXPECT_EQ(info->xmit_fifo_size, 64); // the rest is written back as it was read
            flags = info->flags;
        }
        return 0;
    }
};

// First round: Open adds ASYNC_LOW_LATENCY beside ASYNC_SKIP_TEST, and Close removes only that
// bit. Second round: the bit is already set, so neither Open nor Close makes a set request and the
// bit stays.
TEST(SerialOpen, LowLatencyIsSetWhereOfferedAndUndoneOnClose)
{
    PtyPair pty;
    LowLatencyDriver port;
    // -1 before Open, when nothing has been tried.
    EXPECT_EQ(port.LowLatencyResult(), -1);
    ASSERT_EQ(port.Open(pty.SlavePath().c_str(), true), std::error_code());
    EXPECT_EQ(port.LowLatencyResult(), 0);
    EXPECT_EQ(port.flags, ASYNC_SKIP_TEST | ASYNC_LOW_LATENCY);
    ASSERT_EQ(port.Close(), std::error_code());
    EXPECT_EQ(port.flags, ASYNC_SKIP_TEST);

    // Already set by someone else: left set, also after close.
    port.flags = ASYNC_LOW_LATENCY;
    port.sets = 0;
    ASSERT_EQ(port.Open(pty.SlavePath().c_str(), true), std::error_code());
    EXPECT_EQ(port.LowLatencyResult(), 0);
    ASSERT_EQ(port.Close(), std::error_code());
    EXPECT_EQ(port.flags, ASYNC_LOW_LATENCY);
    EXPECT_EQ(port.sets, 0);
}

class BaudRate : public ::testing::TestWithParam<int> {};

TEST_P(BaudRate, EveryRateOfTheTableIsSet)
{
    PtyPair pty;
    CSerial port;
    ASSERT_EQ(port.Open(pty.SlavePath().c_str(), true), std::error_code());
    // The parameter indexes g_BaudRateTable. expected holds the termios speed constant for each
    // index in the same order.
    const std::uint32_t rate = g_BaudRateTable[GetParam()];
    ASSERT_EQ(port.SetLineFormat(rate, 8, NOPARITY, ONESTOPBIT), std::error_code()) << rate;

    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &tio), 0);
    const speed_t expected[] = {B9600, B19200, B38400, B57600, B115200, B230400, B460800, B921600};
    EXPECT_EQ(::cfgetospeed(&tio), expected[GetParam()]);
    EXPECT_EQ(::cfgetispeed(&tio), expected[GetParam()]);
    // Besides the rate, the line must be 8 data bits, no parity, one stop bit, no RTS/CTS, and raw
    // (neither canonical nor echo).
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, BaudRate, ::testing::Range(0, BAUD_RATE_COUNT));

// A port failure without a system reason is shown as "error <n>": each error keeps the number
// its message has always shown.
TEST(SerialErrorNumber, EachErrorKeepsTheNumberItsMessageShows)
{
    // Each row pairs an error with the number its message shows: success shows 0, each port error
    // a fixed number, and a system reason 0x20000000 plus its errno, e.g. 0x20000000 + EACCES.
    const std::pair<std::error_code, std::uint32_t> rows[] = {
        {std::error_code(), 0u},
        {SerialError::Timeout, 1460u},
        {SerialError::Aborted, 995u},
        {SerialError::NotOpen, 6u},
        {SerialError::AlreadyOpen, 1247u},
        {SerialError::BadLineFormat, 87u},
        {SerialError::BadMode, 0x80070057u},
        {SerialError::Unsupported, 1u},
        {SystemError(EACCES), 0x20000000u + EACCES},
    };
    for (const auto& [error, shown] : rows)
        EXPECT_EQ(SerialErrorNumber(error), shown) << error.message();
}

} // namespace

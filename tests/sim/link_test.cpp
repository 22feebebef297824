// The pseudo-terminal link: pacing at the baud rate, and a host that leaves in the middle.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "support/SimHost.h"

using namespace simtest;
using Clock = std::chrono::steady_clock;

TEST(SimLink, PacedBytesTakeTheirWireTime)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.SetBaudRate(2400));
    host.module.SetPacing(true);
    // 24 bytes each way at 2400 baud: 200 ms on a real wire.
    const auto start = Clock::now();
    ASSERT_TRUE(host.Command(CMD_GET_ENROLL_COUNT));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
}

TEST(SimLink, PacedDataPhaseArrivesWholeInItsWireTime)
{
    // About 10 KB of template at 115200 baud (0.88 s of wire) in packets of up to 4106 bytes:
    // every read of the host takes each packet whole.
    SimHost host(SimHost::Quick("PLX290"));
    ASSERT_TRUE(host.Connect());
    host.module.SetPacing(true);
    host.module.EnrollFinger(1, 4);
    const auto start = Clock::now();
    ASSERT_TRUE(host.Command(CMD_READ_TEMPLATE, 1));
    HostSession().nTemplateSize = SimHost::Current().dat - 4;
    ASSERT_TRUE(ReceiveDataAck(HostSession(), CMD_READ_TEMPLATE));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(700));
    const auto record = host.module.TemplateAt(1);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), HostSession().templateBuf));
}

TEST(SimLink, HostLeavingDuringAFingerWaitEndsTheCommand)
{
    sim::ModuleOptions options = SimHost::Quick();
    options.fingerDelayMs = -1;
    SimHost host(options);
    ASSERT_TRUE(host.Connect());
    host.SetFingerTimeOut(0);
    host.module.EnrollFinger(1, 1);
    InitPacketIn(HostSession().packetBuf, CMD_VERIFY, true);
    SetWord(HostSession().packetBuf, OFF_LEN, 2);
    SetWord(HostSession().packetBuf, OFF_DAT, 1);
    AddCheckSumTo(HostSession().packetBuf, true);
    ASSERT_EQ(HostSession().Port().Write(HostSession().packetBuf, 24, nullptr,
                                         std::chrono::milliseconds(1000)),
              std::error_code());
    ASSERT_TRUE(host.module.WaitForFingerWait(5000));
    host.Disconnect(); // as the dialog's Disconnect while a worker waits
    ASSERT_TRUE(host.module.WaitUntilIdle(5000));
    EXPECT_FALSE(host.module.IsWaitingForFinger());
    // A finger placed now is not taken by the abandoned command, and no late answer is left.
    host.module.PlaceFinger(1);
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
    ASSERT_TRUE(host.Command(CMD_VERIFY, 1));
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_VERIFY));
    EXPECT_EQ(SimHost::Current(), Ok(1));
}

TEST(SimLink, SymlinkFollowsThePort)
{
    char pattern[] = "/tmp/kelvane-sim-link-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string link = std::string(pattern) + "/ttySIM";
    {
        sim::ModuleOptions options = SimHost::Quick();
        options.symlinkPath = link;
        sim::SimulatedModule module(options);
        ASSERT_TRUE(module.Start());
        char target[256] = {};
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(module.SlavePath(), target);
        CSerial port;
        // The link is a usable port name.
        EXPECT_EQ(port.Open(link.c_str(), true), std::error_code());
        port.Close();
        module.Stop();
        EXPECT_NE(access(link.c_str(), F_OK), 0); // removed with the module
    }
    rmdir(pattern);
}

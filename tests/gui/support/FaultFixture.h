// FaultFixture: the command fixture plus what every fault-injection test checks.
//
//   class CommandFaultTest : public FaultFixture, public ::testing::WithParamInterface<FaultCase> {};
//   TEST_P(CommandFaultTest, ...) {
//       ASSERT_TRUE(ConnectFaultModule());
//       Arm(GetParam().kind, FaultPhase::Response, CMD_FINGER_DETECT);
//       ASSERT_TRUE(Send(21));
//       ASSERT_TRUE(WaitSettled(...));
//       ExpectOutcome(GetParam());      // the messages, and a disconnect where one is due
//       ExpectUsableAgain();            // reconnect when needed, then a command goes through
//   }
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>
#include <vector>

#include "CommandFixture.h"
#include "platform/StringTable.h"
#include "protocol/Commands.h"

// The time-outs the program waits under: a standard read, and a finger read with the module's
// finger time-out of 1 s that FaultFixture::ConnectFaultModule sets.
inline constexpr int STANDARD_WAIT_MS = 15000;
inline constexpr int FINGER_WAIT_MS = 2000;
// Added to every wait: scheduling on a loaded machine or under a sanitizer.
inline constexpr int MARGIN_MS = 10000;

// What the user is told after one fault, and whether the connection is closed.
struct FaultCase
{
    const char* name;               // the test's name
    sim::FaultKind kind;
    std::vector<int> messages;      // string ids of the message boxes, in order
    bool disconnect;                // the dialog closes the port and returns to idle
    int waitMs = 5000;              // longest the dialog may take to settle (time-outs included)
};

inline void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

inline std::string FaultCaseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    return info.param.name;
}

class FaultFixture : public CommandFixture
{
protected:
    // Read-failure messages come from the exchange under this caption.
    static constexpr int IDS_CHECK_CONNECTION = 185;
    static constexpr int IDS_COMMUNICATION_ERROR = 184;
    static constexpr int IDS_NO_RESPONSE = 176;   // "Fail to receive response! ..."
    static constexpr int IDS_UNSUPPORTED = 287;   // "Unsupported Command!"
    static constexpr int IDS_DISCONNECTED = 104;  // "Device was disconnected."

    // A module whose finger arrives by itself at once and whose finger time-out is 1 s, so a
    // finger command that gets no answer gives up after 2 s.
    bool ConnectFaultModule(const std::string& deviceName = "KT06")
    {
        sim::ModuleOptions options;
        options.deviceName = deviceName;
        options.fingerDelayMs = 10;
        return ConnectWith(options, [](sim::SimulatedModule& module) { module.SetFingerTimeOut(1); });
    }

    void Arm(sim::FaultKind kind, sim::FaultPhase phase, std::uint16_t code, int skip = 0)
    {
        sim::FaultSpec armed;
        armed.kind = kind;
        armed.phase = phase;
        armed.code = code;
        armed.skip = skip;
        Sim().SetFault(armed);
        Ui().Clear();
    }

    // Disconnected as the user sees it: Connect usable again, the result box says so.
    bool Disconnected() { return IsUsable(1000) && Result() == LoadQString(IDS_DISCONNECTED); }

    // Waits, processing the dialog's messages, until a command started by SEND has finished,
    // handed SEND back without finishing, or ended in a disconnect.
    bool WaitSettled(int timeoutMs)
    {
        return WaitUntil([this] { return Dlg().m_bCmdDone.load() || IsUsable(1009) || IsUsable(1000); },
                         timeoutMs);
    }

    // The message boxes shown so far, and the outcome the case expects.
    void ExpectOutcome(const FaultCase& c)
    {
        QStringList expected;
        for (int id : c.messages)
            expected << LoadQString(id);
        QStringList shown = Ui().MessageTexts();
        if (c.kind == sim::FaultKind::ClosePty && c.disconnect) {
            // Half a packet, then the port goes away: as the threads happen to run, the read
            // meets the hang-up (reported with 185) or ends on the half packet after the
            // inter-byte gap (a packet that fails the check, not reported). Either way the
            // exchange fails and the rest must be as for the other.
            expected.removeAll(LoadQString(IDS_CHECK_CONNECTION));
            shown.removeAll(LoadQString(IDS_CHECK_CONNECTION));
        }
        EXPECT_EQ(shown, expected);
        for (const auto& message : Ui().Messages()) {
            if (message.text == LoadQString(IDS_CHECK_CONNECTION)) {
                EXPECT_EQ(message.caption, LoadQString(IDS_COMMUNICATION_ERROR));
            }
        }
        EXPECT_EQ(Disconnected(), c.disconnect) << "result box: " << Result().toStdString();
        EXPECT_EQ(Sim().FaultsFired(), 1) << "the fault did not hit the phase under test";
    }

    // The program works again: connect when it is not connected (the user presses Disconnect
    // first when the port went away under a connection that stayed open), then Get Enroll
    // Count goes through and shows the module's count.
    void ExpectUsableAgain(bool pressDisconnect = false)
    {
        Sim().ClearFault();
        if (pressDisconnect) {
            ASSERT_TRUE(Click(1001));
        }
        if (IsUsable(1000)) {
            // A module may still be answering the command the fault broke; like a user who
            // reconnects a moment later, wait until it has seen the port closed and gone idle,
            // or its late answers would meet the connection test.
            ASSERT_TRUE(Sim().WaitForHost(false, MARGIN_MS));
            ASSERT_TRUE(Sim().WaitUntilIdle(MARGIN_MS));
            ASSERT_TRUE(ConnectSimulator()) << "reconnecting fails: " << Result().toStdString();
        }
        ASSERT_TRUE(WaitUntil([this] { return IsUsable(1042); }));
        ASSERT_TRUE(Send(9));
        ASSERT_TRUE(WaitForCommandDone(MARGIN_MS));
        EXPECT_EQ(Result(), FormatString(146, Sim().EnrolledCount()));
        EXPECT_TRUE(IsUsable(1009));
    }
};

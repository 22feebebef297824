// Faults of the module in the command phases, through the dialog and the simulated module:
// the answers of connecting (run on the dialog thread), the answer to a command sent with SEND
// (received by the worker), and a further answer of a command that answers several times.
// Each case: the messages the user gets, a disconnect where the fault leaves no valid answer,
// no wait beyond the command's time-out, and the program usable again after reconnecting.
#include "support/FaultFixture.h"

namespace {

using sim::FaultKind;
using sim::FaultPhase;

constexpr int ROW_ENROLL = 3;
constexpr int ROW_FINGER_DETECT = 21;

class ConnectFaultTest : public FaultFixture, public ::testing::WithParamInterface<FaultCase>
{
};

// The connection test's answer. A packet that fails the check ends the connect without a
// message: the result box says "Device was disconnected.". Only a read failure is reported.
const FaultCase CONNECT_CASES[] = {
    {"BadChecksum", FaultKind::BadChecksum, {}, true},
    {"ShortPacket", FaultKind::ShortPacket, {}, true},
    {"OversizedLenIsNotLookedAt", FaultKind::OversizedLen, {}, false},
    {"WrongRcm", FaultKind::WrongRcm, {}, true},
    {"Unsupported", FaultKind::Unsupported, {}, true},
    // Silence: then the offer to try the other baud rates (not taken).
    {"SilenceAfterTheConnectTimeOut", FaultKind::Silence, {185, 1000}, true},
    {"PortClosed", FaultKind::ClosePty, {185}, true},
};

TEST_P(ConnectFaultTest, ConnectFailsAsReportedAndTheNextConnectWorks)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(StartSimulator());
    Sim().SetFingerTimeOut(1);
    Arm(c.kind, FaultPhase::Response, CMD_TEST_CONNECTION);

    // Connecting runs on the dialog thread: the click returns when the connect has ended.
    const bool connected = ConnectSimulator();
    EXPECT_EQ(connected, !c.disconnect);
    ExpectOutcome(c);
    ExpectUsableAgain();
}

INSTANTIATE_TEST_SUITE_P(Faults, ConnectFaultTest, ::testing::ValuesIn(CONNECT_CASES), FaultCaseName);

// The answer to Finger Detect, which the worker waits for under the finger time-out (1 s + 1 s
// here), so that silence is reported within seconds.
class CommandAnswerFaultTest : public FaultFixture, public ::testing::WithParamInterface<FaultCase>
{
};

const FaultCase COMMAND_CASES[] = {
    {"BadChecksum", FaultKind::BadChecksum, {176}, true},
    {"ShortPacket", FaultKind::ShortPacket, {176}, true},
    {"OversizedLenIsNotLookedAt", FaultKind::OversizedLen, {}, false},
    {"WrongRcm", FaultKind::WrongRcm, {176}, true},
    {"UnsupportedKeepsTheConnection", FaultKind::Unsupported, {287}, false},
    {"Silence", FaultKind::Silence, {185, 176}, true},
    {"PortClosed", FaultKind::ClosePty, {185, 176}, true},
};

TEST_P(CommandAnswerFaultTest, ReportedThenUsableAgain)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(ConnectFaultModule());
    Arm(c.kind, FaultPhase::Response, CMD_FINGER_DETECT);
    ASSERT_TRUE(Send(ROW_FINGER_DETECT));
    ASSERT_TRUE(WaitSettled(FINGER_WAIT_MS + MARGIN_MS));
    ExpectOutcome(c);
    if (c.kind == FaultKind::OversizedLen) {
        EXPECT_TRUE(Result() == LoadQString(160) || Result() == LoadQString(161)) << Result().toStdString();
    }
    ExpectUsableAgain();
}

INSTANTIATE_TEST_SUITE_P(Faults, CommandAnswerFaultTest, ::testing::ValuesIn(COMMAND_CASES),
                         FaultCaseName);

// The second answer of Enroll ("Two More" after "Input your finger"), received by the worker
// that the result display starts again. A module answers a command it lacks with 0x160 in
// place of its first answer, so that fault has no further-answer case.
class FurtherAnswerFaultTest : public FaultFixture, public ::testing::WithParamInterface<FaultCase>
{
};

const FaultCase FURTHER_ANSWER_CASES[] = {
    {"BadChecksum", FaultKind::BadChecksum, {176}, true},
    {"ShortPacket", FaultKind::ShortPacket, {176}, true},
    {"OversizedLenIsNotLookedAt", FaultKind::OversizedLen, {}, false},
    {"WrongRcm", FaultKind::WrongRcm, {176}, true},
    {"Silence", FaultKind::Silence, {185, 176}, true},
    {"PortClosed", FaultKind::ClosePty, {185, 176}, true},
};

TEST_P(FurtherAnswerFaultTest, EnrolmentEndsAsReported)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(ConnectFaultModule());
    Arm(c.kind, FaultPhase::Response, CMD_ENROLL, 1);
    ASSERT_TRUE(Send(ROW_ENROLL, "7"));
    ASSERT_TRUE(WaitSettled(FINGER_WAIT_MS + MARGIN_MS));
    ExpectOutcome(c);
    if (!c.disconnect) {
        EXPECT_EQ(Result(), FormatString(139, 7));
    }
    ExpectUsableAgain();
}

INSTANTIATE_TEST_SUITE_P(Faults, FurtherAnswerFaultTest, ::testing::ValuesIn(FURTHER_ANSWER_CASES),
                         FaultCaseName);

} // namespace

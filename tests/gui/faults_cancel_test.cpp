// Faults of the module in its answer to FP CANCEL, through the dialog and the simulated
// module: Verify waits for a finger without limit, the user presses FP CANCEL, the module ends
// the Verify with "Cancelled." and then answers the cancel with the fault. The runner
// reads that answer under the standard 15 s time-out and looks only at its length and RET.
// A failed read is reported and leaves the connection open: the program goes on, and after a
// vanished port the user disconnects and connects again.
#include "support/FaultFixture.h"

namespace {

using sim::FaultKind;
using sim::FaultPhase;

constexpr int ROW_VERIFY = 0;
constexpr int IDS_CANCEL_SUCCESS = 163; // "Result : FP Cancel Success."

class CancelFaultTest : public FaultFixture, public ::testing::WithParamInterface<FaultCase>
{
};

const FaultCase CANCEL_CASES[] = {
    // Read whole: the cancel's answer is not checked, RET 0 reads as success.
    {"BadChecksumIsNotLookedAt", FaultKind::BadChecksum, {}, false},
    {"OversizedLenIsNotLookedAt", FaultKind::OversizedLen, {}, false},
    {"WrongRcmIsNotLookedAt", FaultKind::WrongRcm, {}, false},
    // Answered with 0x160: "Unsupported Command!" in the result box (its DAT holds the refused
    // code, which read as a result code would say "Fail to Generalize").
    {"Unsupported", FaultKind::Unsupported, {}, false},
    // Not read whole: "Please check connection with the device !".
    {"ShortPacket", FaultKind::ShortPacket, {185}, false},
    // The one slow case here: the cancel's answer is awaited for the standard 15 s.
    {"Silence", FaultKind::Silence, {185}, false, STANDARD_WAIT_MS},
    {"PortClosed", FaultKind::ClosePty, {185}, false},
};

TEST_P(CancelFaultTest, TheCancelledCommandEndsAndTheProgramGoesOn)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(ConnectWaitingModule());
    ASSERT_TRUE(Sim().EnrollFinger(1, 1));
    ASSERT_TRUE(Send(ROW_VERIFY, "1"));
    ASSERT_TRUE(Sim().WaitForFingerWait(5000));

    Arm(c.kind, FaultPhase::Response, CMD_FP_CANCEL);
    ASSERT_TRUE(Click(1005));
    // SEND comes back once the cancel's answer has been read or given up.
    ASSERT_TRUE(WaitUntil([this] { return IsUsable(1009) || IsUsable(1000); }, c.waitMs + MARGIN_MS));
    ExpectOutcome(c);
    EXPECT_TRUE(Dlg().m_bCmdDone) << "the cancelled Verify finished";
    if (c.kind == FaultKind::Unsupported)
        EXPECT_EQ(Result(), LoadQString(IDS_UNSUPPORTED));
    else if (c.messages.empty())
        EXPECT_EQ(Result(), LoadQString(IDS_CANCEL_SUCCESS));
    else
        EXPECT_EQ(Result(), LoadQString(140) + LoadQString(276)) << "Verify's own answer stays";

    // A port that went away under the open connection: the user disconnects first.
    ExpectUsableAgain(c.kind == FaultKind::ClosePty);
}

INSTANTIATE_TEST_SUITE_P(Faults, CancelFaultTest, ::testing::ValuesIn(CANCEL_CASES), FaultCaseName);

} // namespace

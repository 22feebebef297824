// Finger commands: the answers and progress sequences the host reads, one table row per case.
#include <gtest/gtest.h>

#include <thread>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "support/SimHost.h"

using namespace simtest;

namespace {

using Setup = void (*)(SimHost&);

// One table row: a command with its parameter, a setup run on the connected module, and every
// answer the host must read.
struct FingerCase
{
    // Label of the row, also turned into the test name.
    const char* what;
    std::uint16_t code;
    // -1 for commands sent without a parameter, as in the identify rows.
    int param;
    // Runs after Connect and before the command, to enroll fingers or change the module's state.
    Setup setup;
    std::vector<Answer> answers; // every answer of the command, in order
};

// Progress answers that come before a result: an enroll shows INPUT, TWO, ONE and RELEASE, while
// verify, identify and enroll-one-time show only RELEASE.
const Answer INPUT = Ok(PROGRESS_INPUT_FINGER);
const Answer TWO = Ok(PROGRESS_TWO_MORE);
const Answer ONE = Ok(PROGRESS_ONE_MORE);
const Answer RELEASE = Ok(PROGRESS_RELEASE_FINGER);

void Nothing(SimHost&) {}
void Slot5HoldsFinger2(SimHost& h) { h.module.EnrollFinger(5, 2); }
// One capture comes back bad: the enroll row shows it as a failed answer after INPUT, and the
// sequence then goes on from TWO.
void OneBadCapture(SimHost& h) { h.module.InjectBadQuality(1); }
void Finger1InSlot7(SimHost& h) { h.module.EnrollFinger(7, 1); }
// Duplication check on with finger 1 in slot 7, so enrolling that finger into another slot is
// refused with 7 in the answer.
void Finger1InSlot7Checked(SimHost& h)
{
    h.module.EnrollFinger(7, 1);
    h.module.SetDuplicationCheck(true);
}
// Slot 7 already holds finger 2 and the check is on; Change Template of slot 7 still answers the
// full enroll sequence.
void Finger2InSlot7Checked(SimHost& h)
{
    h.module.EnrollFinger(7, 2);
    h.module.SetDuplicationCheck(true);
}
void Finger1InSlot3(SimHost& h) { h.module.EnrollFinger(3, 1); }
void Finger2InSlot3(SimHost& h) { h.module.EnrollFinger(3, 2); }
// Slot 4 holds another finger, so Identify must pass over a non-matching slot before answering 12.
void Finger1InSlot12(SimHost& h)
{
    h.module.EnrollFinger(4, 2);
    h.module.EnrollFinger(12, 1);
}
// Automatic fingers off, and a finger matching no enrolled one placed by hand, so Identify ends in
// IDENTIFY_NG although slot 1 is filled.
void UnknownFingerPlaced(SimHost& h)
{
    h.module.EnrollFinger(1, 1);
    h.module.SetAutoFinger(-1);
    h.module.PlaceUnknownFinger();
}
// Operation mode 1, under which Identify Free is refused with INVALID_OPERATION_MODE.
void AccessReaderMode(SimHost& h)
{
    h.module.EnrollFinger(1, 1);
    h.module.SetOperationMode(1);
}
// No automatic finger and a 1 s time-out: Verify's only answer is TIME_OUT, while Enroll gets
// INPUT first.
void NoFingerWithinOneSecond(SimHost& h)
{
    h.module.EnrollFinger(3, 1);
    h.module.SetAutoFinger(-1);
    h.SetFingerTimeOut(1);
}

// Failures found before any capture (a bad slot number, an occupied or empty slot, no templates)
// are a command's only answer; 0 and 3001 both fall outside the slot range.
const FingerCase FINGER_CASES[] = {
    {"enroll", CMD_ENROLL, 5, Nothing, {INPUT, TWO, ONE, RELEASE, Ok(5)}},
    {"enroll into an occupied slot", CMD_ENROLL, 5, Slot5HoldsFinger2, {Fail(RESULT_TEMPLATE_EXISTS)}},
    {"enroll slot 0", CMD_ENROLL, 0, Nothing, {Fail(RESULT_INVALID_TEMPLATE_NO)}},
    {"enroll past the last slot", CMD_ENROLL, 3001, Nothing, {Fail(RESULT_INVALID_TEMPLATE_NO)}},
    {"enroll with a bad capture", CMD_ENROLL, 5, OneBadCapture,
     {INPUT, Fail(RESULT_BAD_QUALITY), TWO, ONE, RELEASE, Ok(5)}},
    {"enroll a duplicate", CMD_ENROLL, 5, Finger1InSlot7Checked, {INPUT, Fail(RESULT_DUPLICATED_ID, 7)}},
    {"enroll a duplicate unchecked", CMD_ENROLL, 5, Finger1InSlot7, {INPUT, TWO, ONE, RELEASE, Ok(5)}},
    {"change template", CMD_CHANGE_TEMPLATE, 7, Finger2InSlot7Checked, {INPUT, TWO, ONE, RELEASE, Ok(7)}},
    {"enroll and store in RAM", CMD_ENROLL_AND_STORE_IN_RAM, -1, Nothing, {INPUT, TWO, ONE, RELEASE, Ok(0)}},
    {"enroll one time", CMD_ENROLL_ONE_TIME, 9, Nothing, {RELEASE, Ok(9)}},
    {"enroll one time, occupied", CMD_ENROLL_ONE_TIME, 5, Slot5HoldsFinger2, {Fail(RESULT_TEMPLATE_EXISTS)}},
    {"verify", CMD_VERIFY, 3, Finger1InSlot3, {RELEASE, Ok(3)}},
    {"verify another finger", CMD_VERIFY, 3, Finger2InSlot3, {RELEASE, Fail(RESULT_VERIFY_NG)}},
    {"verify an empty slot", CMD_VERIFY, 3, Nothing, {Fail(RESULT_TEMPLATE_EMPTY)}},
    {"verify slot 0", CMD_VERIFY, 0, Finger1InSlot3, {Fail(RESULT_INVALID_TEMPLATE_NO)}},
    {"identify", CMD_IDENTIFY, -1, Finger1InSlot12, {RELEASE, Ok(12)}},
    {"identify an enrolled other", CMD_IDENTIFY, -1, Finger2InSlot3, {RELEASE, Fail(RESULT_IDENTIFY_NG)}},
    {"identify an unknown finger", CMD_IDENTIFY, -1, UnknownFingerPlaced, {RELEASE, Fail(RESULT_IDENTIFY_NG)}},
    {"identify with no templates", CMD_IDENTIFY, -1, Nothing, {Fail(RESULT_ALL_TEMPLATES_EMPTY)}},
    {"identify free with no templates", CMD_IDENTIFY_FREE, -1, Nothing, {Fail(RESULT_ALL_TEMPLATES_EMPTY)}},
    {"identify free in access reader mode", CMD_IDENTIFY_FREE, -1, AccessReaderMode,
     {Fail(RESULT_INVALID_OPERATION_MODE)}},
    {"verify without a finger", CMD_VERIFY, 3, NoFingerWithinOneSecond, {Fail(RESULT_TIME_OUT)}},
    {"enroll without a finger", CMD_ENROLL, 5, NoFingerWithinOneSecond, {INPUT, Fail(RESULT_TIME_OUT)}},
};

// Empty fixture carrying a FingerCase into each TEST_P run.
class SimFinger : public testing::TestWithParam<FingerCase>
{
};

} // namespace

TEST_P(SimFinger, AnswersInOrderAndNothingMore)
{
    const FingerCase& c = GetParam();
    SimHost host;
    ASSERT_TRUE(host.Connect());
    c.setup(host);
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        SCOPED_TRACE("answer " + std::to_string(i + 1));
        // Only the first answer comes from sending the command; each later one is read with
        // ReceiveAck under the same code, in table order.
        ASSERT_TRUE(i == 0 ? host.Command(c.code, c.param) : ReceiveAck(HostSession(), c.code));
        EXPECT_EQ(SimHost::Current(), c.answers[i]);
    }
    // No answer is left behind: the next command gets its own.
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
    // None of these answers, failures included, leaves a message for the user.
    EXPECT_TRUE(host.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, SimFinger, testing::ValuesIn(FINGER_CASES),
                         [](const testing::TestParamInfo<FingerCase>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Enrolls with finger 8 as the automatic finger, then checks the stored template and that matching
// tells finger 8 from finger 9.
TEST(SimFingerEnrolment, StoresTheFingersTemplateAndMatchesItLater)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    host.module.SetAutoFinger(5, 8);
    ASSERT_TRUE(host.Command(CMD_ENROLL, 2));
    // Four answers after the first complete INPUT, TWO, ONE, RELEASE and the result.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(ReceiveAck(HostSession(), CMD_ENROLL));
    EXPECT_EQ(SimHost::Current(), Ok(2));
    // The slot holds exactly finger 8's template.
    EXPECT_EQ(host.module.TemplateAt(2), host.module.FingerTemplate(8));

    // The same finger is found again; another one is not.
    ASSERT_TRUE(host.Command(CMD_IDENTIFY));
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_IDENTIFY));
    EXPECT_EQ(SimHost::Current(), Ok(2));
    // Finger 9 now, so Verify of slot 2 fails after its RELEASE.
    host.module.SetAutoFinger(5, 9);
    ASSERT_TRUE(host.Command(CMD_VERIFY, 2));
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_VERIFY));
    EXPECT_EQ(SimHost::Current(), Fail(RESULT_VERIFY_NG));
}

// With no automatic finger and no time-out, each capture takes the placed finger away, so every
// step needs a new PlaceFinger.
TEST(SimFingerEnrolment, EachCaptureNeedsAFreshTouch)
{
    sim::ModuleOptions options = SimHost::Quick();
    options.fingerDelayMs = -1;
    SimHost host(options);
    ASSERT_TRUE(host.Connect());
    host.SetFingerTimeOut(0);
    host.module.PlaceFinger(3);
    ASSERT_TRUE(host.Command(CMD_ENROLL, 1));
    EXPECT_EQ(SimHost::Current(), INPUT);
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_ENROLL));
    EXPECT_EQ(SimHost::Current(), TWO);
    EXPECT_FALSE(host.module.FingerPresent()); // the capture took it
    // The next finger is placed only once the module waits again, so the placement meets the
    // second capture.
    ASSERT_TRUE(host.module.WaitForFingerWait(5000));
    host.module.PlaceFinger(3);
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_ENROLL));
    EXPECT_EQ(SimHost::Current(), ONE);
    host.module.PlaceFinger(4); // a different finger for the last capture
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_ENROLL));
    // Mismatching captures fail the enroll with GENERALIZE_FAIL, and slot 1 stays empty.
    EXPECT_EQ(SimHost::Current(), Fail(RESULT_GENERALIZE_FAIL));
    EXPECT_TRUE(host.module.TemplateAt(1).empty());
}

TEST(SimFingerEnrolment, DuplicateCheckAppliesToEnrollOneTime)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    host.module.EnrollFinger(11, 1);
    // The duplication check is switched on through the host's command rather than the module's
    // setter.
    ASSERT_TRUE(host.Command(CMD_SET_DUPLICATION_CHECK, 1));
    ASSERT_TRUE(host.Command(CMD_ENROLL_ONE_TIME, 20));
    EXPECT_EQ(SimHost::Current(), RELEASE);
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_ENROLL_ONE_TIME));
    // The failure's second value is the slot already holding the finger, and slot 20 stays empty.
    EXPECT_EQ(SimHost::Current(), Fail(RESULT_DUPLICATED_ID, 11));
    EXPECT_TRUE(host.module.TemplateAt(20).empty());
}

// Identify Free keeps identifying: each round is a RELEASE, then Ok(6), until it is cancelled.
TEST(SimFingerEnrolment, IdentifyFreeAnswersOncePerIdentification)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    host.module.EnrollFinger(6, 1);
    ASSERT_TRUE(host.Command(CMD_IDENTIFY_FREE));
    EXPECT_EQ(SimHost::Current(), RELEASE);
    for (int round = 0; round < 3; ++round) {
        // Round 0's RELEASE was already read as the command's own answer.
        if (round > 0) {
            ASSERT_TRUE(ReceiveAck(HostSession(), CMD_IDENTIFY_FREE));
            EXPECT_EQ(SimHost::Current(), RELEASE);
        }
        ASSERT_TRUE(ReceiveAck(HostSession(), CMD_IDENTIFY_FREE));
        EXPECT_EQ(SimHost::Current(), Ok(6));
    }
    // Ended as the dialog ends it: FP CANCEL, then the 0x41 answer, then the cancel's answer.
    host.module.SetAutoFinger(-1);
    ASSERT_TRUE(host.WriteCancel());
    Answer last;
    // Up to ten answers are read, since a round under way may still answer before the cancelled
    // failure.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(ReceiveAck(HostSession(), CMD_IDENTIFY_FREE));
        last = SimHost::Current();
        if (!last.ok && last.dat == RESULT_CANCELLED)
            break;
    }
    EXPECT_EQ(last, Fail(RESULT_CANCELLED));
    // The cancel's own answer comes last, Ok(0).
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_FP_CANCEL));
    EXPECT_EQ(SimHost::Current(), Ok(0));
}

// A time-out of 0 must mean no limit: the finger arrives 1.5 s into the wait, and Verify still
// succeeds.
TEST(SimFingerEnrolment, FingerWaitsForeverWithTimeOutZero)
{
    sim::ModuleOptions options = SimHost::Quick();
    options.fingerDelayMs = -1;
    SimHost host(options);
    ASSERT_TRUE(host.Connect());
    // Finger 5 in slot 3 matches the finger the helper thread places.
    host.module.EnrollFinger(3, 5);
    host.SetFingerTimeOut(0);
    std::thread finger([&] {
        // Well past any finite wait the module could have chosen by mistake (0 is not 1 s).
        if (host.module.WaitForFingerWait(5000)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            host.module.PlaceFinger(5);
        }
    });
    ASSERT_TRUE(host.Command(CMD_VERIFY, 3));
    EXPECT_EQ(SimHost::Current(), RELEASE);
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_VERIFY));
    EXPECT_EQ(SimHost::Current(), Ok(3));
    finger.join();
}

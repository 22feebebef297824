// Faults of the module in the data phases, through the dialog and the simulated module: the
// template data of Read Template (received on the dialog thread), the feature data of Get
// Feature Data of Captured FP (received by the worker under the finger time-out) and the
// module's answer to the data of Write Template. Each case: the messages, a disconnect, no wait
// beyond the time-out, no partial record offered for saving or written to a file, and the
// program usable again after reconnecting.
//
// A module answers a command it lacks with 0x160 in place of the command's first answer, never
// inside a data phase: the Unsupported cases arm it on the command's answer.
#include "support/DataTestFiles.h"
#include "support/FaultFixture.h"

namespace {

using sim::FaultKind;
using sim::FaultPhase;

constexpr int ROW_READ_TEMPLATE = 12;
constexpr int ROW_WRITE_TEMPLATE = 13;
constexpr int ROW_GET_FEATURE_DATA = 28;
constexpr int IDS_SAVED = 106; // "Success to save template file"

sim::FaultPhase PhaseOf(FaultKind kind)
{
    return kind == FaultKind::Unsupported ? FaultPhase::Response : FaultPhase::DataPacket;
}

class DataPhaseFaultTest : public FaultFixture, public ::testing::WithParamInterface<FaultCase>
{
protected:
    datatest::TempDir m_dir;
};

// Read Template and Write Template run their exchanges on the dialog thread; a packet that
// fails the check ends in a disconnect without a message box, the result box then reads
// "Device was disconnected.". Silence there costs the 15 s standard time-out, so it is shown
// by the worker's case below, under the finger time-out.
const FaultCase READ_TEMPLATE_CASES[] = {
    {"BadChecksum", FaultKind::BadChecksum, {}, true},
    {"ShortPacket", FaultKind::ShortPacket, {}, true},
    {"OversizedLen", FaultKind::OversizedLen, {}, true},
    {"WrongRcm", FaultKind::WrongRcm, {}, true},
    {"Unsupported", FaultKind::Unsupported, {}, true},
    {"PortClosed", FaultKind::ClosePty, {}, true},
};

using ReadTemplateFaultTest = DataPhaseFaultTest;

TEST_P(ReadTemplateFaultTest, NoPartialRecordIsOfferedAndTheSavedFileStays)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(ConnectFaultModule());
    ASSERT_TRUE(Sim().EnrollFinger(3, 9));

    // A good read, saved: the file the fault must not touch.
    const std::string saved = m_dir / "kept.fpt";
    ASSERT_TRUE(Send(ROW_READ_TEMPLATE, "3"));
    ASSERT_TRUE(WaitForCommandDone());
    Ui().QueueSavePath(QString::fromStdString(saved));
    ASSERT_TRUE(Click(1002));
    ASSERT_EQ(Ui().MessageTexts(), QStringList{LoadQString(IDS_SAVED)});
    const auto before = datatest::ReadAll(saved);
    ASSERT_EQ(before, Sim().TemplateAt(3));

    Arm(c.kind, PhaseOf(c.kind), CMD_READ_TEMPLATE);
    ASSERT_TRUE(Send(ROW_READ_TEMPLATE, "3"));
    ASSERT_TRUE(WaitSettled(c.waitMs + MARGIN_MS));
    ExpectOutcome(c);
    EXPECT_FALSE(IsUsable(1002)) << "a record that did not arrive whole must not be saved";
    EXPECT_EQ(datatest::ReadAll(saved), before);
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"kept.fpt"});
    ExpectUsableAgain();
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadTemplateFaultTest, ::testing::ValuesIn(READ_TEMPLATE_CASES),
                         FaultCaseName);

// The module's answer to the data is a 12-byte packet: half of it is its header alone, and
// the body is then awaited for the standard time-out before the check fails (no message).
const FaultCase WRITE_TEMPLATE_CASES[] = {
    {"BadChecksum", FaultKind::BadChecksum, {}, true},
    {"ShortPacketAfterTheTimeOut", FaultKind::ShortPacket, {}, true, STANDARD_WAIT_MS},
    {"OversizedLen", FaultKind::OversizedLen, {}, true},
    {"WrongRcm", FaultKind::WrongRcm, {}, true},
    {"Unsupported", FaultKind::Unsupported, {}, true},
    {"PortClosed", FaultKind::ClosePty, {}, true},
};

using WriteTemplateFaultTest = DataPhaseFaultTest;

TEST_P(WriteTemplateFaultTest, TheAnswerToTheDataFailsAndTheFileStays)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(ConnectFaultModule());
    const std::string file = m_dir / "finger5.fpt";
    const auto record = Sim().FingerTemplate(5);
    datatest::WriteAll(file, record);

    ASSERT_TRUE(SelectCommand(ROW_WRITE_TEMPLATE));
    Ui().QueueOpenPaths({QString::fromStdString(file)});
    ASSERT_TRUE(Click(1002));
    ASSERT_TRUE(TypeText(1003, "4"));
    Arm(c.kind, PhaseOf(c.kind), CMD_WRITE_TEMPLATE);
    ASSERT_TRUE(Click(1009));
    ASSERT_TRUE(WaitSettled(c.waitMs + MARGIN_MS));
    ExpectOutcome(c);
    EXPECT_EQ(datatest::ReadAll(file), record);
    ExpectUsableAgain();
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteTemplateFaultTest, ::testing::ValuesIn(WRITE_TEMPLATE_CASES),
                         FaultCaseName);

// Get Feature Data: the worker receives the data phase and posts its failure.
const FaultCase WORKER_CASES[] = {
    {"BadChecksum", FaultKind::BadChecksum, {176}, true},
    {"ShortPacket", FaultKind::ShortPacket, {176}, true},
    {"OversizedLen", FaultKind::OversizedLen, {176}, true},
    {"WrongRcm", FaultKind::WrongRcm, {176}, true},
    {"Unsupported", FaultKind::Unsupported, {}, true},
    {"Silence", FaultKind::Silence, {185, 176}, true, FINGER_WAIT_MS},
    {"PortClosed", FaultKind::ClosePty, {176}, true},
};

using FeatureDataFaultTest = DataPhaseFaultTest;

TEST_P(FeatureDataFaultTest, NoPartialRecordIsOffered)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(ConnectFaultModule());
    Arm(c.kind, PhaseOf(c.kind), CMD_GET_FEATURE_DATA_OF_CAPTURED_FP);
    ASSERT_TRUE(Send(ROW_GET_FEATURE_DATA));
    ASSERT_TRUE(WaitSettled(c.waitMs + MARGIN_MS));
    ExpectOutcome(c);
    EXPECT_FALSE(IsUsable(1002));
    ExpectUsableAgain();
}

INSTANTIATE_TEST_SUITE_P(Faults, FeatureDataFaultTest, ::testing::ValuesIn(WORKER_CASES), FaultCaseName);

} // namespace

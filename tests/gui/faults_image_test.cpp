// Faults of the module during Up Image, through the dialog and the simulated module: in the
// fourth of the image's data packets, received by the image worker under the standard 15 s
// wait, and in the answer to the command. Each case: the messages, a disconnect, no save
// dialog and no bitmap file for an image that did not arrive whole, and afterwards, connected
// again, a whole image that is received and saved.
#include "support/DataTestFiles.h"
#include "support/FaultFixture.h"

namespace {

using sim::FaultKind;
using sim::FaultPhase;

constexpr int ROW_UP_IMAGE = 34;
constexpr int IMAGE_SIDE = 64; // 4096 bytes: nine data packets
constexpr int IDS_IMAGE_RECEIVED = 141;
constexpr int IDS_IMAGE_SAVED = 143;

class ImageFaultTest : public FaultFixture, public ::testing::WithParamInterface<FaultCase>
{
protected:
    datatest::TempDir m_dir;
};

const FaultCase IMAGE_CASES[] = {
    {"BadChecksum", FaultKind::BadChecksum, {176}, true},
    {"ShortPacket", FaultKind::ShortPacket, {176}, true},
    {"OversizedLen", FaultKind::OversizedLen, {176}, true},
    {"WrongRcm", FaultKind::WrongRcm, {176}, true},
    // The one slow case here: the image wait is the standard one.
    {"Silence", FaultKind::Silence, {185, 176}, true, STANDARD_WAIT_MS},
    {"PortClosed", FaultKind::ClosePty, {176}, true},
    // In place of the command's answer: reported, the connection stays.
    {"UnsupportedKeepsTheConnection", FaultKind::Unsupported, {287}, false},
};

TEST_P(ImageFaultTest, NoImageIsOfferedThenAWholeImageIsSaved)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(ConnectFaultModule());
    Sim().SetImageSize(IMAGE_SIDE, IMAGE_SIDE);
    const FaultPhase phase = c.kind == FaultKind::Unsupported ? FaultPhase::Response : FaultPhase::DataPacket;
    Arm(c.kind, phase, CMD_UP_IMAGE, phase == FaultPhase::DataPacket ? 3 : 0);
    ASSERT_TRUE(Send(ROW_UP_IMAGE));
    ASSERT_TRUE(WaitSettled(c.waitMs + MARGIN_MS));
    ExpectOutcome(c);
    EXPECT_TRUE(Ui().FileDialogs().empty()) << "an image that did not arrive whole was offered";
    EXPECT_TRUE(m_dir.Entries().empty());

    ExpectUsableAgain();
    const std::string path = m_dir / "finger.bmp";
    Ui().Clear();
    Ui().QueueSavePath(QString::fromStdString(path));
    ASSERT_TRUE(Send(ROW_UP_IMAGE));
    ASSERT_TRUE(WaitForCommandDone(STANDARD_WAIT_MS + MARGIN_MS));
    EXPECT_EQ(Result(), LoadQString(IDS_IMAGE_RECEIVED));
    EXPECT_EQ(Ui().MessageTexts(), QStringList{LoadQString(IDS_IMAGE_SAVED)});
    EXPECT_EQ(datatest::ReadAll(path).size(), 1078u + IMAGE_SIDE * IMAGE_SIDE);
}

INSTANTIATE_TEST_SUITE_P(Faults, ImageFaultTest, ::testing::ValuesIn(IMAGE_CASES), FaultCaseName);

} // namespace

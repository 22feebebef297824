// The three feature commands whose answers wait for a finger (Get Feature Data of Captured FP,
// Verify and Identify Downloaded Feature with Captured FP), end to end through the dialog and a
// module that waits for a finger without limit: the window goes on handling events, FP CANCEL
// ends the wait, and Identify Downloaded Feature hears the verdict that follows "downloaded".
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "support/CommandFixture.h"
#include "support/DataTestFiles.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Report.h"

namespace {

using namespace std::chrono_literals;

constexpr int IDC_FILE1 = 1002;
constexpr int IDC_FILE2 = 1004;
constexpr int IDC_DISCONNECT = 1001;
constexpr int IDC_FP_CANCEL = 1005;
constexpr int IDC_SEND = 1009;
constexpr int IDC_COMMAND_LIST = 1042;
constexpr int IDC_RESP_DAT = 1032;

constexpr int ROW_GET_ENROLL_COUNT = 9;
constexpr int ROW_GET_FEATURE_DATA = 28;
constexpr int ROW_VERIFY_DOWNLOADED = 29;
constexpr int ROW_IDENTIFY_DOWNLOADED = 30;

constexpr int IDS_INPUT_FINGER = 113;
constexpr int IDS_CANCEL_SUCCESS = 163;
constexpr int IDS_DOWNLOADED = 169;   // "Result : Download Success\r\nInput your finger"
constexpr int IDS_IDENTIFY_OK = 170;
constexpr int IDS_CANCELLED = 276;    // a data phase ended by the cancel

// A freeze of the dialog thread inside a port call would hang the test for ever: if the user's
// action has not returned within the limit, this wakes the port's pending calls until it has,
// so that the test fails instead.
class HangBreaker
{
public:
    explicit HangBreaker(std::chrono::milliseconds limit)
        : m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_cv.wait_for(lock, limit, [this] { return m_disarmed; }))
                  return;
              m_fired = true;
              while (!m_disarmed) {
                  lock.unlock();
                  WindowSession().Port().CancelPendingIo();
                  lock.lock();
                  m_cv.wait_for(lock, 10ms, [this] { return m_disarmed; });
              }
          })
    {
    }
    ~HangBreaker() { Disarm(); }

    // The action has returned. True when it returned only because its wait was broken.
    bool Disarm()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_disarmed = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_disarmed = false;
    bool m_fired = false;
    std::thread m_thread;
};

class FeatureWaitTest : public CommandFixture
{
protected:
    // Selects row and chooses the template files its handler loads: finger 2's template first,
    // finger 1's second.
    void SelectWithFiles(int row)
    {
        ASSERT_TRUE(SelectCommand(row));
        if (row == ROW_GET_FEATURE_DATA)
            return;
        const std::string first = m_dir / "first.fpt", second = m_dir / "second.fpt";
        datatest::WriteAll(first, Sim().FingerTemplate(2));
        datatest::WriteAll(second, Sim().FingerTemplate(1));
        Ui().QueueOpenPaths({QString::fromStdString(first)});
        ASSERT_TRUE(Click(IDC_FILE1));
        if (row == ROW_IDENTIFY_DOWNLOADED) {
            Ui().QueueOpenPaths({QString::fromStdString(second)});
            ASSERT_TRUE(Click(IDC_FILE2));
        }
    }

    // Presses SEND; fails the test when SEND held the dialog thread in a wait for the module.
    void PressSendExpectingItReturns()
    {
        HangBreaker breaker(10000ms);
        ASSERT_TRUE(Click(IDC_SEND));
        EXPECT_FALSE(breaker.Disarm()) << "SEND kept the dialog thread until its wait was broken";
    }

    // Handles the dialog's messages (the handler's next steps among them) until the module
    // waits for a finger.
    bool WaitForFingerWait()
    {
        return WaitUntil([this] { return Sim().IsWaitingForFinger(); });
    }

    // An event posted now is handled while the command waits.
    bool HandlesPostedEvents()
    {
        auto handled = std::make_shared<bool>(false); // outlives a wait that gives up
        QTimer::singleShot(0, &Dlg(), [handled] { *handled = true; });
        return WaitUntil([handled] { return *handled; }, 5000);
    }

    // The link is in step and the panel usable: Get Enroll Count gets its own answer.
    void ExpectNextCommandWorks()
    {
        ASSERT_TRUE(Send(ROW_GET_ENROLL_COUNT));
        ASSERT_TRUE(WaitForCommandDone());
        EXPECT_EQ(Result(), FormatString(146, Sim().EnrolledCount()));
        EXPECT_TRUE(IsUsable(IDC_SEND));
    }

    datatest::TempDir m_dir;
};

struct WaitCase
{
    const char* name;
    int row;
    int promptId;              // the result box while the finger is awaited
    QStringList (*messages)(); // message boxes of the cancelled command
};

QStringList NoMessages()
{
    return {};
}

// The module ends a data phase it abandons under the cancel's code; the exchange says so.
QStringList DataPhaseCancelled()
{
    return {LoadQString(IDS_CANCELLED)};
}

const WaitCase WAIT_CASES[] = {
    {"GetFeatureData", ROW_GET_FEATURE_DATA, IDS_INPUT_FINGER, &NoMessages},
    {"VerifyDownloadedFeature", ROW_VERIFY_DOWNLOADED, IDS_INPUT_FINGER, &DataPhaseCancelled},
    {"IdentifyDownloadedFeature", ROW_IDENTIFY_DOWNLOADED, IDS_DOWNLOADED, &DataPhaseCancelled},
};

class FingerWaitTest : public FeatureWaitTest, public ::testing::WithParamInterface<WaitCase>
{
};

TEST_P(FingerWaitTest, TheWindowStaysResponsiveAndFpCancelEndsTheWait)
{
    const WaitCase& c = GetParam();
    ASSERT_TRUE(ConnectWaitingModule()); // no finger comes, finger time-out 0
    SelectWithFiles(c.row);
    PressSendExpectingItReturns();
    ASSERT_TRUE(WaitForFingerWait());

    EXPECT_TRUE(HandlesPostedEvents());
    ASSERT_TRUE(WaitUntil([this] { return IsUsable(IDC_FP_CANCEL); }, 5000));
    EXPECT_EQ(Result(), LoadQString(c.promptId));
    EXPECT_FALSE(Dlg().m_bCmdDone);
    EXPECT_FALSE(IsEnabled(IDC_SEND));
    EXPECT_FALSE(IsEnabled(IDC_COMMAND_LIST));

    Ui().Clear();
    ASSERT_TRUE(Click(IDC_FP_CANCEL));
    ASSERT_TRUE(WaitUntil([this] { return IsEnabled(IDC_SEND); }));
    EXPECT_EQ(Result(), LoadQString(IDS_CANCEL_SUCCESS));
    EXPECT_TRUE(Dlg().m_bCmdDone);
    EXPECT_FALSE(IsEnabled(IDC_FP_CANCEL));
    EXPECT_EQ(Ui().MessageTexts(), c.messages());
    EXPECT_EQ(Received(CMD_FP_CANCEL).size(), 1u);
    ExpectNextCommandWorks();
}

INSTANTIATE_TEST_SUITE_P(Commands, FingerWaitTest, ::testing::ValuesIn(WAIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A module that never answers an exchange of these commands (finger time-out 0: no limit) must
// not take the window with it: it keeps handling events and can be closed.
struct SilentCase
{
    const char* name;
    int row;
    std::uint16_t code;
    sim::FaultPhase phase;
};

const SilentCase SILENT_CASES[] = {
    {"VerifyDownloadedCommandPhase", ROW_VERIFY_DOWNLOADED,
     CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, sim::FaultPhase::Response},
    {"IdentifyDownloadedCommandPhase", ROW_IDENTIFY_DOWNLOADED,
     CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, sim::FaultPhase::Response},
    {"IdentifyDownloadedFirstFeature", ROW_IDENTIFY_DOWNLOADED,
     CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, sim::FaultPhase::DataPacket},
};

class SilentModuleTest : public FeatureWaitTest, public ::testing::WithParamInterface<SilentCase>
{
};

TEST_P(SilentModuleTest, TheWindowStaysResponsiveAndCanBeClosed)
{
    const SilentCase& c = GetParam();
    ASSERT_TRUE(ConnectWaitingModule());
    SelectWithFiles(c.row);
    sim::FaultSpec silence;
    silence.kind = sim::FaultKind::Silence;
    silence.phase = c.phase;
    silence.code = c.code;
    Sim().SetFault(silence);
    const int served = Sim().CommandsServed();

    PressSendExpectingItReturns();
    // The module counts the command phase as served before the host's data packet reaches it:
    // wait until the silence has fallen where it was armed.
    ASSERT_TRUE(
        WaitUntil([&] { return Sim().CommandsServed() > served && Sim().FaultsFired() > 0; }));
    EXPECT_TRUE(HandlesPostedEvents());
    EXPECT_FALSE(Dlg().m_bCmdDone);
    EXPECT_EQ(Sim().FaultsFired(), 1);

    Dlg().EndDialog(IDCANCEL);
    EXPECT_FALSE(WindowPort().IsOpen());
    EXPECT_FALSE(Dlg().m_hWorkerThread.joinable());
}

INSTANTIATE_TEST_SUITE_P(Commands, SilentModuleTest, ::testing::ValuesIn(SILENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// After "downloaded" the module waits for the finger and then sends its verdict: the dialog
// listens for it, shows it and finishes the command.
TEST_F(FeatureWaitTest, IdentifyDownloadedFeatureShowsTheVerdictThatFollowsTheDownloadedAnswer)
{
    ASSERT_TRUE(ConnectWaitingModule());
    struct Case
    {
        int finger; // 0: one the module has never seen
        QString expected;
        const char* dat;
    };
    const Case cases[] = {
        {1, LoadQString(IDS_IDENTIFY_OK), "0002"}, // finger 1's template is the second file
        {0, LoadQString(140) + QString::fromStdString(GetErrorMessage(RESULT_IDENTIFY_NG)), "0012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finger);
        SelectWithFiles(ROW_IDENTIFY_DOWNLOADED);
        PressSendExpectingItReturns();
        ASSERT_TRUE(WaitUntil([this] { return Result() == LoadQString(IDS_DOWNLOADED); }));
        ASSERT_TRUE(WaitForFingerWait());
        EXPECT_FALSE(Dlg().m_bCmdDone);
        EXPECT_FALSE(IsEnabled(IDC_SEND));

        if (c.finger != 0)
            Sim().PlaceFinger(c.finger);
        else
            Sim().PlaceUnknownFinger();
        ASSERT_TRUE(WaitForCommandDone());
        EXPECT_EQ(Result(), c.expected);
        EXPECT_EQ(Text(IDC_RESP_DAT), QString::fromLatin1(c.dat));
        EXPECT_TRUE(IsEnabled(IDC_SEND));
        EXPECT_TRUE(IsEnabled(IDC_COMMAND_LIST));
        EXPECT_TRUE(IsEnabled(IDC_DISCONNECT));
        EXPECT_FALSE(IsEnabled(IDC_FP_CANCEL));
        EXPECT_TRUE(Ui().Messages().empty()) << Ui().MessageTexts().join(" | ").toStdString();
        ExpectNextCommandWorks();
    }
}

} // namespace

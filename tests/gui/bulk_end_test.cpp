// A bulk transfer ended by something other than its own last template: a Disconnect leaves none
// of its state behind for the next connection, and closing the window while it runs asks first
// and, on Yes, stops it between templates before the window goes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "platform/StringTable.h"
#include "protocol/Commands.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "protocol/Report.h"
#include "support/CommandFixture.h"
#include "support/DataTestFiles.h"

using namespace datatest;

namespace {

constexpr int IDC_DISCONNECT = 1001;
constexpr int IDC_FILE1 = 1002;
constexpr int IDC_FP_CANCEL = 1005;
constexpr int IDC_SEND = 1009;
constexpr int IDC_PROGRESS = 1080;
constexpr int ROW_VERIFY = 0;
constexpr int ROW_UPLOAD_ALL = 35;
constexpr int ROW_DOWNLOAD_ALL = 36;
constexpr int IDS_CANCEL_SUCCESS = 163;  // "Result : FP Cancel Success."
constexpr int IDS_COMPLETED = 286;       // "Operations Completed!"
constexpr int IDS_STOP_AND_CLOSE = 1301; // "A transfer is running. Stop it and close?"
constexpr int TEMPLATES = 40;            // at 115200 baud about 2 s of transfer
constexpr int WAIT_MS = 20000;

std::string FileName(int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "%04d.fpt", n);
    return name;
}

class BulkEndTest : public CommandFixture
{
protected:
    QProgressBar* Bar() { return qobject_cast<QProgressBar*>(Dlg().GetDlgItem(IDC_PROGRESS)); }

    // A paced module (the transfer takes seconds) whose finger commands wait without limit.
    bool ConnectPacedModule()
    {
        sim::ModuleOptions options;
        options.pacing = true;
        options.fingerDelayMs = -1;
        return ConnectWith(options, [](sim::SimulatedModule& module) { module.SetFingerTimeOut(0); });
    }

    // Fills the module (Upload All) or the folder (Download All), starts the transfer and waits
    // until a few templates have moved.
    void StartTransfer(bool upload)
    {
        for (int n = 1; n <= TEMPLATES; ++n) {
            if (upload)
                ASSERT_TRUE(Sim().EnrollFinger(n, n));
            else
                WriteAll(m_dir / FileName(n), Sim().FingerTemplate(n));
        }
        ASSERT_TRUE(SelectCommand(upload ? ROW_UPLOAD_ALL : ROW_DOWNLOAD_ALL));
        Ui().QueueFolder(QString::fromStdString(m_dir.Path()));
        ASSERT_TRUE(Click(IDC_FILE1));
        ASSERT_TRUE(Click(IDC_SEND));
        ASSERT_TRUE(WaitUntil([&] { return Bar()->isVisible() && Bar()->value() >= 3; }, WAIT_MS));
        Ui().Clear(); // Download All's clearing warning
    }

    // The templates the transfer moved, each checked whole.
    std::vector<int> Moved(bool upload)
    {
        std::vector<int> moved;
        for (int n = 1; n <= TEMPLATES; ++n) {
            if (upload) {
                if (!std::filesystem::exists(m_dir / FileName(n)))
                    continue;
                EXPECT_EQ(ReadAll(m_dir / FileName(n)), Sim().TemplateAt(n)) << n;
            } else {
                if (Sim().TemplateAt(n).empty())
                    continue;
                EXPECT_EQ(Sim().TemplateAt(n), Sim().FingerTemplate(n)) << n;
            }
            moved.push_back(n);
        }
        return moved;
    }

    TempDir m_dir;
};

TEST_F(BulkEndTest, ADisconnectDuringUploadAllLeavesNothingForTheNextConnection)
{
    ASSERT_TRUE(ConnectPacedModule());
    StartTransfer(true);
    ASSERT_TRUE(Click(IDC_DISCONNECT));
    EXPECT_FALSE(Bar()->isVisible());

    ASSERT_TRUE(Sim().WaitForHost(false, WAIT_MS));
    ASSERT_TRUE(Sim().WaitUntilIdle(WAIT_MS));
    ASSERT_TRUE(ConnectSimulator()) << Result().toStdString();
    EXPECT_FALSE(IsEnabled(IDC_FP_CANCEL));

    // Verify with the finger time-out 0 waits for ever; FP CANCEL must still end it.
    ASSERT_TRUE(Send(ROW_VERIFY, "1"));
    ASSERT_TRUE(Sim().WaitForFingerWait(WAIT_MS));
    ASSERT_TRUE(WaitUntil([this] { return IsUsable(IDC_FP_CANCEL); }));
    ASSERT_TRUE(Click(IDC_FP_CANCEL));
    ASSERT_TRUE(WaitUntil([this] { return Dlg().m_bCmdDone.load() && IsUsable(IDC_SEND); }, WAIT_MS))
        << "FP CANCEL did not end the Verify";
    EXPECT_EQ(Received(CMD_FP_CANCEL).size(), 1u);
    EXPECT_EQ(Result(), LoadQString(IDS_CANCEL_SUCCESS));
}

// Esc and the close box while a transfer runs: the question, then on Yes a stop between
// templates (nothing sent to the module for it) and the window closed once the worker has
// ended; on No the transfer runs to its end and the window stays.
struct CloseCase
{
    const char* name;
    bool upload;
    bool escape; // Esc; otherwise the close box
    int answer;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CloseDuringTransferTest : public BulkEndTest, public ::testing::WithParamInterface<CloseCase>
{
protected:
    void AskToClose(bool escape)
    {
        if (escape) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&Dlg(), &press);
        } else {
            Dlg().close();
        }
    }
};

TEST_P(CloseDuringTransferTest, AsksAndStopsBetweenTemplatesOnlyOnYes)
{
    const CloseCase& c = GetParam();
    ASSERT_TRUE(ConnectPacedModule());
    StartTransfer(c.upload);
    Ui().QueueMessageBoxAnswer(c.answer);
    AskToClose(c.escape);

    const auto asked = Ui().Messages();
    ASSERT_EQ(asked.size(), 1u) << Ui().MessageTexts().join(" | ").toStdString();
    EXPECT_EQ(asked[0].text, LoadQString(IDS_STOP_AND_CLOSE));
    EXPECT_EQ(asked[0].flags, MB_YESNO | MB_ICONQUESTION);

    if (c.answer == IDYES) {
        ASSERT_TRUE(WaitUntil([this] { return !Dlg().isVisible(); }, WAIT_MS)) << "the window stays";
        EXPECT_TRUE(Dlg().IsDestroyed());
        EXPECT_FALSE(Dlg().m_hWorkerThread.joinable()) << "the worker has ended and been joined";
        EXPECT_FALSE(WindowPort().IsOpen());
        EXPECT_TRUE(Received(CMD_FP_CANCEL).empty()) << "a stop between templates sends nothing";
        const std::vector<int> moved = Moved(c.upload);
        EXPECT_GE(moved.size(), 3u);
        EXPECT_LT(moved.size(), static_cast<std::size_t>(TEMPLATES)) << "not stopped";
        EXPECT_EQ(Ui().Messages().size(), 1u) << Ui().MessageTexts().join(" | ").toStdString();
    } else {
        EXPECT_TRUE(Dlg().isVisible());
        ASSERT_TRUE(WaitForCommandDone(WAIT_MS));
        EXPECT_TRUE(Dlg().isVisible());
        EXPECT_FALSE(Dlg().IsDestroyed());
        EXPECT_TRUE(Result().contains(LoadQString(IDS_COMPLETED))) << Result().toStdString();
        EXPECT_EQ(Moved(c.upload).size(), static_cast<std::size_t>(TEMPLATES));
        EXPECT_TRUE(WindowPort().IsOpen());
    }
}

const CloseCase CLOSE_CASES[] = {
    {"UploadEscapeYes", true, true, IDYES},
    {"DownloadCloseBoxYes", false, false, IDYES},
    {"UploadCloseBoxNo", true, false, IDNO},
    {"DownloadEscapeNo", false, true, IDNO},
};

INSTANTIATE_TEST_SUITE_P(Close, CloseDuringTransferTest, ::testing::ValuesIn(CLOSE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulkEndTest, WithNoTransferRunningEscapeClosesAtOnce)
{
    ASSERT_TRUE(ConnectPacedModule());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&Dlg(), &press);
    EXPECT_FALSE(Dlg().isVisible());
    EXPECT_TRUE(Dlg().IsDestroyed());
    EXPECT_TRUE(Ui().Messages().empty());
}

} // namespace

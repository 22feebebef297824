// The one interface for everything a person answers: message boxes asked for by worker threads
// are shown on the dialog thread while the worker waits, can be aborted so that the dialog
// thread may join a worker, and the protocol's messages take the same road.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <future>
#include <thread>

#include "support/GuiTestApp.h"
#include "support/RecordingUserInterface.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"

namespace {

class PromptTest : public ::testing::Test
{
protected:
    void SetUp() override { GuiTestApp(); }
    void TearDown() override
    {
        ResumePrompts();
        SetMessageReporter(nullptr);
    }

    // Lets the dialog thread handle what the workers asked for, until done holds.
    static bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return true;
    }

    RecordingUserInterface m_ui;
};

TEST_F(PromptTest, AWorkersMessageBoxIsShownOnTheDialogThreadWhileTheWorkerWaits)
{
    m_ui.QueueMessageBoxAnswer(IDCANCEL);
    std::atomic<bool> returned{false};
    auto answer = std::async(std::launch::async, [&] {
        const int result = MessageBoxA(QStringLiteral("text"), QStringLiteral("caption"),
                                       MB_ICONWARNING);
        returned = true;
        return result;
    });
    // Nothing is shown until the dialog thread runs its events; the worker waits meanwhile.
    QThread::msleep(50);
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(m_ui.Messages().empty());

    ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
    EXPECT_EQ(answer.get(), IDCANCEL);
    const auto messages = m_ui.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("text"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("caption"));
    EXPECT_EQ(messages[0].flags, MB_ICONWARNING);
}

TEST_F(PromptTest, AbortingAnswersWaitingWorkersSoTheDialogThreadCanJoinThem)
{
    std::thread worker([] {
        EXPECT_EQ(MessageBoxA(QStringLiteral("lost"), QStringLiteral("c"), MB_ICONWARNING),
                  IDCANCEL);
    });
    QThread::msleep(20); // the worker is now waiting, most likely
    AbortPendingPrompts();
    worker.join(); // no event processing: a waiting worker would hang here

    // While aborted, a worker's prompt returns at once.
    std::thread late([] {
        EXPECT_EQ(MessageBoxA(QStringLiteral("late"), QStringLiteral("c"), MB_OK), IDCANCEL);
    });
    late.join();

    // Nothing of it reaches the screen afterwards.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_ui.Messages().empty());

    ResumePrompts();
    std::atomic<bool> returned{false};
    std::thread again([&] {
        MessageBoxA(QStringLiteral("again"), QStringLiteral("c"), MB_OK);
        returned = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    again.join();
    EXPECT_EQ(m_ui.MessageTexts(), QStringList{QStringLiteral("again")});
}

TEST_F(PromptTest, TheDialogThreadAsksTheInterfaceDirectly)
{
    EXPECT_EQ(AfxMessageBox(QStringLiteral("here"), MB_ICONERROR), IDOK);
    const auto messages = m_ui.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Tarnwick Demo Program"));
    EXPECT_EQ(messages[0].flags, MB_ICONERROR);
}

TEST_F(PromptTest, ProtocolMessagesAndWorkerBeepsReachTheInterface)
{
    InstallProtocolReporter();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        ReportMessage("Please check connection with the device !", "Communication Error",
                      MB_ICONWARNING);
        MessageBeep(MB_OK);
        returned = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return returned.load() && !m_ui.Beeps().empty(); }));
    worker.join();
    EXPECT_EQ(m_ui.MessageTexts(),
              QStringList{QStringLiteral("Please check connection with the device !")});
    EXPECT_EQ(m_ui.Messages()[0].caption, QStringLiteral("Communication Error"));
    EXPECT_EQ(m_ui.Beeps(), std::vector<unsigned>{MB_OK});
}

struct FilterCase
{
    const char* filter;
    QStringList expected;
};

class FilterTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FilterTest, BecomesQtsForm)
{
    EXPECT_EQ(QtNameFilters(QString::fromUtf8(GetParam().filter)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterTest,
    ::testing::Values(
        FilterCase{"Template File(*.fpt)|*.fpt|", {QStringLiteral("Template File (*.fpt)")}},
        FilterCase{"Template File(*.fpt)|*.fpt|All Files (*.*)|*.*||",
                   {QStringLiteral("Template File (*.fpt)"), QStringLiteral("All Files (*)")}},
        FilterCase{"Bitmap File(*.bmp)|*.bmp|", {QStringLiteral("Bitmap File (*.bmp)")}},
        FilterCase{"Images|*.bmp;*.png|", {QStringLiteral("Images (*.bmp *.png)")}},
        FilterCase{"模板文件(*.fpt)|*.fpt|", {QStringLiteral("模板文件 (*.fpt)")}},
        FilterCase{"", {}}));

} // namespace

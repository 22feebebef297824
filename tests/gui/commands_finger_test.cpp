// Finger commands end to end: the dialog on a simulated module that waits for virtual fingers.
// Progress answers, answers that make the dialog wait again, FP CANCEL, and ending a waiting
// command by Disconnect or by closing the dialog.
#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "support/CommandFixture.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Report.h"

namespace {

class FingerCommandTest : public CommandFixture
{
protected:
    // The "Cmd=.. Result=.." lines for one command code, in order.
    QStringList TracesOf(std::uint16_t code)
    {
        QStringList lines;
        const QString prefix = QStringLiteral("Cmd=%1 ").arg(code);
        for (const QString& line : Traces())
            if (line.startsWith(prefix))
                lines << line;
        return lines;
    }

    // Waits until the result box shows text while the command still runs.
    ::testing::AssertionResult WaitForPrompt(const QString& text)
    {
        if (WaitUntil([&] { return Result() == text; }) && !Dlg().m_bCmdDone)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the result box shows \"" << Result().toStdString()
                                             << "\", command done " << Dlg().m_bCmdDone;
    }
};

TEST_F(FingerCommandTest, EnrollShowsEveryProgressAnswerAndFinishesWithTheTemplateNumber)
{
    ASSERT_TRUE(ConnectWaitingModule());
    ASSERT_TRUE(Send(3, "5"));

    // Each capture needs a finger; between the answers the command keeps SEND and the list off.
    for (const char* prompt : {"Input your finger", "Two More", "One More"}) {
        ASSERT_TRUE(WaitForPrompt(prompt)) << prompt;
        EXPECT_FALSE(IsEnabled(1009));
        EXPECT_FALSE(IsEnabled(1042));
        EXPECT_TRUE(IsEnabled(1005)); // FP CANCEL stays available
        ASSERT_TRUE(Sim().WaitForFingerWait(5000));
        Sim().PlaceFinger(4);
    }
    ASSERT_TRUE(WaitForCommandDone());

    EXPECT_EQ(Result(), "Result : Success\r\nTemplate No : 5");
    EXPECT_EQ(TracesOf(CMD_ENROLL),
              (QStringList{"Cmd=259 Result=65521, m_bCmdDone=0\r\n",
                           "Cmd=259 Result=65522, m_bCmdDone=0\r\n",
                           "Cmd=259 Result=65523, m_bCmdDone=0\r\n",
                           "Cmd=259 Result=65524, m_bCmdDone=0\r\n",
                           "Cmd=259 Result=5, m_bCmdDone=0\r\n"}));
    // Progress answers are silent; only the final answer beeps.
    EXPECT_EQ(Ui().Beeps(), std::vector<unsigned>{MB_ICONWARNING});
    EXPECT_TRUE(IsEnabled(1009));
    EXPECT_TRUE(IsEnabled(1042));
    EXPECT_TRUE(IsEnabled(1001));
    EXPECT_FALSE(IsEnabled(1005));
    // One command packet: the further answers were only received.
    EXPECT_EQ(Received(CMD_ENROLL).size(), 1u);
    EXPECT_EQ(Sim().TemplateAt(5), Sim().FingerTemplate(4));
    EXPECT_TRUE(Ui().Messages().empty());
}

TEST_F(FingerCommandTest, BadQualityImageIsReportedAndTheEnrolmentWaitsForTheNextCapture)
{
    ASSERT_TRUE(ConnectWaitingModule());
    Sim().InjectBadQuality(1);
    ASSERT_TRUE(Send(3, "9"));
    ASSERT_TRUE(WaitForPrompt("Input your finger"));
    ASSERT_TRUE(Sim().WaitForFingerWait(5000));
    Sim().PlaceFinger(2);

    ASSERT_TRUE(WaitForPrompt("Result : Fail\r\nBad Quality Image\r\nAgain... !"));
    EXPECT_FALSE(IsEnabled(1009));
    EXPECT_TRUE(IsEnabled(1001)); // a failure answer gives Disconnect back
    EXPECT_EQ(Ui().Beeps(), std::vector<unsigned>{MB_OK});

    // The module captures again, and the dialog is listening.
    for (int capture = 0; capture < 3; ++capture) {
        ASSERT_TRUE(Sim().WaitForFingerWait(5000));
        Sim().PlaceFinger(2);
        if (capture < 2) {
            ASSERT_TRUE(WaitUntil([&] { return Sim().FingerPresent() == false; }));
        }
    }
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Result(), "Result : Success\r\nTemplate No : 9");
}

TEST_F(FingerCommandTest, DuplicatedFingerNamesTheSlotThatHoldsItAfterTwoBlanks)
{
    sim::ModuleOptions options;
    options.fingerDelayMs = 10; // the same finger arrives by itself
    options.autoFinger = 3;
    ASSERT_TRUE(ConnectWith(options, [](sim::SimulatedModule& module) {
        module.SetDuplicationCheck(true);
        ASSERT_TRUE(module.EnrollFinger(12, 3));
    }));
    ASSERT_TRUE(Send(3, "20"));
    ASSERT_TRUE(WaitForCommandDone());

    EXPECT_EQ(Result(), "Result : Fail\r\nDuplicated ID :  12.");
    EXPECT_TRUE(IsEnabled(1009));
    EXPECT_TRUE(Sim().TemplateAt(20).empty());
}

TEST_F(FingerCommandTest, IdentifyFreeRunsUntilFpCancelAndShowsTheCancelsAnswer)
{
    ASSERT_TRUE(ConnectWaitingModule());
    ASSERT_TRUE(Sim().EnrollFinger(1, 6));
    ASSERT_TRUE(Send(2));
    ASSERT_TRUE(WaitForPrompt("Input your finger"));

    // Every identification is shown, and the command goes on listening.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Sim().WaitForFingerWait(5000));
        Sim().PlaceFinger(6);
        ASSERT_TRUE(WaitForPrompt("Result : Success\r\nTemplate No : 1"));
        Ui().Clear();
        Dlg().Result().Clear();
        Dlg().RefreshWindow();
    }
    ASSERT_TRUE(Sim().WaitForFingerWait(5000));
    EXPECT_FALSE(IsEnabled(1009));
    EXPECT_FALSE(IsEnabled(1001)); // Identify Free keeps Disconnect off between its answers

    ASSERT_TRUE(Click(1005));
    EXPECT_FALSE(IsEnabled(1005));
    EXPECT_FALSE(IsEnabled(1001));

    ASSERT_TRUE(WaitUntil([&] { return Result() == "Result : FP Cancel Success."; }));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(1009); }));
    EXPECT_TRUE(Dlg().m_bCmdDone);
    EXPECT_TRUE(IsEnabled(1042));
    EXPECT_TRUE(TracesOf(CMD_IDENTIFY_FREE).endsWith("Cmd=293 Result=65, m_bCmdDone=0\r\n"));
    EXPECT_EQ(Received(CMD_FP_CANCEL).size(), 1u);
    EXPECT_TRUE(Ui().Messages().empty());

    // The link is in step: the next command gets its own answer.
    ASSERT_TRUE(Send(9));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Result(), "Result : Success\r\nEnroll Count : 1");
}

TEST_F(FingerCommandTest, CancelWithNoCommandRunningReadsTheAnswerAtOnce)
{
    // The cancel's answer is read at once when no command is running.
    ASSERT_TRUE(ConnectWaitingModule());
    ASSERT_TRUE(Send(8));
    ASSERT_TRUE(WaitForCommandDone());
    Dlg().OnFpCancel();
    ASSERT_TRUE(WaitUntil([&] { return Result() == "Result : FP Cancel Success."; }));
    EXPECT_TRUE(IsEnabled(1009));
}

TEST_F(FingerCommandTest, DialogStaysResponsiveWhileAFingerCommandWaitsWithoutLimit)
{
    ASSERT_TRUE(ConnectWaitingModule());
    EXPECT_EQ(GetReadTimeout(WindowSession(), CMD_VERIFY, false), kNoTimeLimit);
    ASSERT_TRUE(Sim().EnrollFinger(1, 1));
    ASSERT_TRUE(Send(0, "1"));
    ASSERT_TRUE(Sim().WaitForFingerWait(5000));

    // The dialog thread goes on handling events while the worker waits in its read.
    bool handled = false;
    QTimer::singleShot(0, &Dlg(), [&handled] { handled = true; });
    EXPECT_TRUE(WaitUntil([&handled] { return handled; }, 5000));
    EXPECT_EQ(Result(), "Input your finger");
    EXPECT_FALSE(Dlg().m_bCmdDone);
    // The LED button cannot start a second exchange meanwhile.
    EXPECT_FALSE(Click(1008));
    Dlg().OnLedButton();
    Settle();
    EXPECT_TRUE(Received(CMD_SLED_CONTROL).empty());

    Sim().PlaceFinger(1);
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Result(), "Result : Success\r\nTemplate No : 1");
    EXPECT_TRUE(IsEnabled(1008));
}

TEST_F(FingerCommandTest, DisconnectWhileTheEnrolmentWaitsEndsTheWorkerAndShowsNothingMore)
{
    ASSERT_TRUE(ConnectWaitingModule());
    Sim().InjectBadQuality(1);
    ASSERT_TRUE(Send(3, "4"));
    ASSERT_TRUE(Sim().WaitForFingerWait(5000));
    Sim().PlaceFinger(1);
    // After the bad-quality answer Disconnect is usable while the dialog waits again.
    ASSERT_TRUE(WaitForPrompt("Result : Fail\r\nBad Quality Image\r\nAgain... !"));
    ASSERT_TRUE(Sim().WaitForFingerWait(5000));
    const int tracesBefore = Traces().size();
    Ui().Clear();

    ASSERT_TRUE(Click(1001));
    EXPECT_FALSE(Dlg().m_hWorkerThread.joinable());
    EXPECT_FALSE(WindowPort().IsOpen());
    EXPECT_EQ(Result(), "Device was disconnected.");

    // The module now answers (the finger arrives), but nobody listens any more.
    Sim().PlaceFinger(1);
    Settle(300);
    EXPECT_EQ(Result(), "Device was disconnected.");
    EXPECT_EQ(Traces().size(), tracesBefore);
    EXPECT_TRUE(Ui().Messages().empty()) << Ui().MessageTexts().join(" | ").toStdString();
    EXPECT_TRUE(IsEnabled(1000));
    EXPECT_FALSE(IsEnabled(1009));

    // A new connection works as before (on a fresh module: the old one may still be busy with
    // the enrolment it never heard the end of, as a real module would be).
    ASSERT_TRUE(StartSimulator());
    ASSERT_TRUE(ConnectSimulator());
    ASSERT_TRUE(Send(19));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Result(), "Result : Success.\nDevice ID : 1");
}

TEST_F(FingerCommandTest, DisconnectOfAWorkerBlockedInAnEndlessReadReturnsAtOnce)
{
    // OnDisconnect is also reached while Disconnect is disabled (failures, closing the dialog).
    ASSERT_TRUE(ConnectWaitingModule());
    ASSERT_TRUE(Sim().EnrollFinger(1, 1));
    ASSERT_TRUE(Send(0, "1"));
    ASSERT_TRUE(Sim().WaitForFingerWait(5000));
    Ui().Clear();

    Dlg().OnDisconnect();
    EXPECT_FALSE(Dlg().m_hWorkerThread.joinable());
    Settle();
    EXPECT_EQ(Result(), "Device was disconnected.");
    EXPECT_TRUE(Ui().Messages().empty()) << Ui().MessageTexts().join(" | ").toStdString();
}

TEST_F(FingerCommandTest, DisconnectWhileAnAnswerIsStillOnItsWayDropsThatAnswer)
{
    // The worker has queued its CommandDone, but the dialog disconnects before the message is
    // handled: the answer belongs to a connection that is gone and must not be shown.
    ASSERT_TRUE(ConnectWaitingModule());
    const int tracesBefore = Traces().size();
    const int served = Sim().CommandsServed();
    ASSERT_TRUE(Send(9));
    ASSERT_TRUE(Sim().WaitForCommandsServed(served + 1, 5000));
    // No events are processed here, so the worker's message waits in the queue.
    QThread::msleep(200);

    Dlg().OnDisconnect();
    Settle();
    EXPECT_EQ(Result(), "Device was disconnected.");
    EXPECT_EQ(Traces().size(), tracesBefore);
    EXPECT_FALSE(IsEnabled(1009));
    EXPECT_TRUE(Ui().Beeps().empty());
}

TEST_F(FingerCommandTest, APromptQueuedBeforeADisconnectDoesNotOverwriteItsText)
{
    // The Up Image worker puts "Input your finger" in the queue before it sends; the user
    // disconnects before the dialog thread gets to it.
    ASSERT_TRUE(ConnectWaitingModule());
    ASSERT_TRUE(Send(34));
    ASSERT_TRUE(Sim().WaitForFingerWait(5000)); // the prompt was posted before the command
    Dlg().OnDisconnect();
    EXPECT_EQ(Result(), "Device was disconnected.");
    Settle();
    EXPECT_EQ(Result(), "Device was disconnected.");
    EXPECT_EQ(Dlg().Result().Text(), "Device was disconnected.");

    // A worker of the next connection (on a fresh module) still has its prompts shown.
    ASSERT_TRUE(ConnectWaitingModule());
    ASSERT_TRUE(Send(34));
    ASSERT_TRUE(WaitForPrompt("Input your finger"));
}

TEST_F(FingerCommandTest, ClosingTheDialogWhileAFingerCommandWaitsSendsTheCancelFirst)
{
    ASSERT_TRUE(ConnectWaitingModule());
    ASSERT_TRUE(Sim().EnrollFinger(1, 1));
    ASSERT_TRUE(Send(0, "1"));
    ASSERT_TRUE(Sim().WaitForFingerWait(5000));

    Dlg().EndDialog(IDCANCEL);
    EXPECT_FALSE(WindowPort().IsOpen());
    EXPECT_FALSE(Dlg().m_hWorkerThread.joinable());
    ASSERT_TRUE(WaitUntil([&] { return Received(CMD_FP_CANCEL).size() == 1; }, 5000));
    Settle();
    EXPECT_TRUE(Ui().Messages().empty()) << Ui().MessageTexts().join(" | ").toStdString();
}

} // namespace

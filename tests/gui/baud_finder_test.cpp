// Connect to a module that runs at another rate than the window's: the window offers to look
// for its rate, finds it without freezing, selects it and connects.
#include <gtest/gtest.h>

#include <QTimer>

#include "support/DialogFixture.h"
#include "platform/UserInterface.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "protocol/Report.h"
#include "serial/Serial.h"

namespace {

const QString kNoAnswer = QStringLiteral("Please check connection with the device !");
const QString kQuestion = QStringLiteral(
    "The module does not answer at the chosen baud rate. It may have been set to another rate.\n"
    "Try the other baud rates?");

class BaudFinderTest : public DialogFixture
{
protected:
    // A module set to 57600 (and restarted), the window at its default 115200.
    void SetUp() override
    {
        DialogFixture::SetUp();
        sim::ModuleOptions options;
        options.baudRate = 57600;
        ASSERT_TRUE(StartSimulator(options));
        ASSERT_EQ(Dlg().Connection().BaudList().GetWindowText(), QStringLiteral("115200"));
    }

    // The texts and flags of the messages: the exchange's own first, then the question.
    void ExpectNoAnswerThenQuestion()
    {
        const auto messages = Ui().Messages();
        ASSERT_EQ(messages.size(), 2u) << Ui().MessageTexts().join(" | ").toStdString();
        EXPECT_EQ(messages[0].text, kNoAnswer);
        EXPECT_EQ(messages[0].caption, QStringLiteral("Communication Error"));
        EXPECT_EQ(messages[1].text, kQuestion);
        EXPECT_EQ(messages[1].caption, QStringLiteral("Tarnwick Demo Program"));
        EXPECT_EQ(messages[1].flags, MB_YESNO | MB_ICONQUESTION);
    }
};

} // namespace

TEST_F(BaudFinderTest, YesFindsTheRateSelectsItAndConnects)
{
    Ui().QueueMessageBoxAnswer(IDOK); // "Please check connection ..."
    Ui().QueueMessageBoxAnswer(IDYES);
    // What the result box shows whenever the window handles its events during the connect.
    QStringList shown;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (shown.isEmpty() || shown.last() != Text(1028))
            shown << Text(1028);
    });
    sampler.start(5);
    ASSERT_TRUE(ConnectSimulator()) << Ui().MessageTexts().join(" | ").toStdString();
    sampler.stop();

    ExpectNoAnswerThenQuestion();
    EXPECT_TRUE(shown.contains(QStringLiteral("Trying 57600 baud ..."))) << shown.join(" | ").toStdString();
    EXPECT_EQ(Dlg().Connection().BaudList().GetWindowText(), QStringLiteral("57600"));
    EXPECT_EQ(Dlg().Connection().BaudRow(), 3);
    EXPECT_EQ(Title(), QStringLiteral("Tarnwick  (KT06-3000)"));
    EXPECT_TRUE(WindowPort().IsOpen());
    EXPECT_FALSE(IsUsable(1041)); // the rate is fixed while connected, as after any connect
    EXPECT_TRUE(IsUsable(1042));

    // A command works at the rate found.
    ASSERT_TRUE(SelectCommand(9)); // Get Enroll Count
    ASSERT_TRUE(Click(1009));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Text(1028), QStringLiteral("Result : Success\r\nEnroll Count : 0"));
}

TEST_F(BaudFinderTest, NoLeavesTheWindowDisconnectedWithoutTryingAnotherRate)
{
    Ui().QueueMessageBoxAnswer(IDOK);
    Ui().QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(ConnectSimulator());
    ExpectNoAnswerThenQuestion();
    EXPECT_EQ(Text(1028), QStringLiteral("Device was disconnected."));
    EXPECT_EQ(Dlg().Connection().BaudList().GetWindowText(), QStringLiteral("115200"));
    EXPECT_FALSE(WindowPort().IsOpen());
    EXPECT_TRUE(IsUsable(1000));
    EXPECT_TRUE(IsUsable(1041));
    EXPECT_TRUE(Sim().ReceivedPackets().empty()); // nothing reached it at a rate it understands
}

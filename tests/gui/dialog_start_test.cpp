// The main dialog as it opens and closes: captions from the string table, the idle state, data
// exchange in both directions, prompts queued from another thread, and OnDestroy exactly once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

#include <thread>

#include "support/DialogFixture.h"
#include "support/GuiTestApp.h"
#include "platform/StringTable.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "protocol/Report.h"

namespace {

using DialogStartTest = DialogFixture;

// Every control a user can operate, with whether it may be used right after start.
struct Operable
{
    int id;
    bool usableAtStart;
};
constexpr Operable kOperables[] = {
    {1040, true},  {1041, true},  {1000, true},  {1001, false}, {1042, false}, {1006, false},
    {1003, false}, {1039, false}, {1002, false}, {1043, false}, {1004, false}, {1005, false},
    {1009, false}, {1010, true},  {1017, true},  {1008, false}, {1007, false},
};

// Opening state: the caption, which controls may be used, the command and port lists, the empty
// boxes and which controls are hidden.
TEST_F(DialogStartTest, OpensIdleWithOnlyConnectAndTheTwoListsUsable)
{
    EXPECT_EQ(Title(), QStringLiteral("Tarnwick "));

    for (const Operable& control : kOperables) {
        // The two packet dumps are read-only views: they scroll, but take no input.
        if (control.id == 1010 || control.id == 1017)
            continue;
        // The control id is streamed so a failure names the control that was wrong.
        EXPECT_EQ(IsUsable(control.id), control.usableAtStart) << "control " << control.id;
    }

    // ASSERT stops the test on a wrong row count, so the loop below never asks for a row the list
    // lacks.
    ASSERT_EQ(Dlg().Panel().CommandList().GetCount(), COMMAND_LIST_ROWS);
    // -1 means no command is selected yet.
    EXPECT_EQ(Dlg().Panel().CommandList().GetCurSel(), -1);
    // Row order must follow g_CommandList: each row's text is that entry's string-table text.
    for (int row = 0; row < COMMAND_LIST_ROWS; ++row)
        EXPECT_EQ(Dlg().Panel().CommandList().GetLBText(row), LoadQString(g_CommandList[row].nStringId));
    EXPECT_EQ(Dlg().Panel().CommandList().GetLBText(0), QStringLiteral("Verify"));
    EXPECT_EQ(Dlg().Panel().CommandList().GetLBText(36), QStringLiteral("Download All Templates"));

    // The baud list starts on 115200 without any user choice.
    EXPECT_EQ(Dlg().Connection().BaudList().GetWindowText(), QStringLiteral("115200"));
    // simRow is asserted non-negative before it is used as a row index below.
    const int simRow = Dlg().Connection().SimulatedPortRow();
    ASSERT_GE(simRow, 0);
    EXPECT_EQ(simRow, Dlg().Connection().PortList().GetCount() - 1) << "the simulated module comes last";
    EXPECT_EQ(Dlg().Connection().PortList().GetLBText(simRow), QStringLiteral("Simulated module"));
    // Some port row is already selected, so Connect works without a choice.
    EXPECT_GE(Dlg().Connection().PortList().GetCurSel(), 0);

    for (int id : {1049, 1050, 1051, 1025, 1026, 1035, 1037, 1038, 1010, 1029, 1031, 1032, 1033,
                   1017, 1028})
        EXPECT_EQ(Text(id), QString()) << "control " << id;
    // 1003 is shown but not usable at start (kOperables marks it false), while 1006 and 1007 are
    // hidden altogether.
    EXPECT_FALSE(IsShown(1006));
    EXPECT_FALSE(IsShown(1007));
    EXPECT_TRUE(IsShown(1003));
}

TEST_F(DialogStartTest, RelabelsEveryCaptionFromTheStringTable)
{
    // Texts must match exactly, doubled and pre-colon spaces included; 1002 and 1004 share
    // "Save...", as 1021 and 1027 share "DAT :".
    const std::pair<int, const char*> captions[] = {
        {1013, "Com Port :"},     {1014, "Baud Rate :"},  {1030, "Security Level :"},
        {1015, "Finger Time Out :"}, {1000, "Connect"},   {1001, "Disconnect"},
        {1019, "Send  Command"},  {1020, "Command :"},    {1002, "Save..."},
        {1004, "Save..."},        {1008, "LED ON"},       {1005, "FP CANCEL"},
        {1009, "SEND"},           {1036, "Received  Result"}, {1016, "Command  Packet"},
        {1018, "CMD :"},          {1021, "DAT :"},        {1022, "CKS :"},
        {1023, "Response Packet"}, {1047, "RCM :"},       {1024, "RET :"},
        {1027, "DAT :"},          {1034, "CKS :"},
    };
    for (const auto& [id, text] : captions)
        EXPECT_EQ(Text(id), QString::fromUtf8(text)) << "control " << id;
    // The group box is found by its object name, not by a numeric control id.
    auto* group = Dlg().findChild<QGroupBox*>(QStringLiteral("groupCommunication"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Communication   Information"));
}

TEST_F(DialogStartTest, DataExchangeKeepsLineEndsAndReadsWhatTheUserTyped)
{
    // The result view stores the text with "\r\n"; only RefreshWindow copies it into control 1028.
    Dlg().Result().SetText(QStringLiteral("Result : Fail\r\nTime Out"));
    Dlg().RefreshWindow();
    auto* result = qobject_cast<QLabel*>(Dlg().GetDlgItem(1028));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->text(), QStringLiteral("Result : Fail\nTime Out")); // shown with "\n"

    // The parameter box starts disabled, so it is enabled before typing; the typed text then
    // replaces "old".
    Dlg().Panel().SetParam(QStringLiteral("old"));
    Dlg().Panel().EnableParam(true);
    ASSERT_TRUE(TypeText(1003, QStringLiteral(" 12 ")));
    Dlg().Panel().ReadInputs();
    // The leading and trailing spaces survive reading the inputs: nothing is trimmed.
    EXPECT_EQ(Dlg().Panel().Param(), QStringLiteral(" 12 "));
    // Reading the inputs does not write the label's "\n" form back into the result view.
    EXPECT_EQ(Dlg().Result().Text(), QStringLiteral("Result : Fail\r\nTime Out")); // unchanged

    const QString dump = CPacketViews::HexDump(reinterpret_cast<const std::uint8_t*>("0123456789AB"), 12);
    // The packet views show their texts as the window's refresh does; the box reads back as set.
    Dlg().SetDlgItemText(1010, dump);
    EXPECT_EQ(Text(1010), dump);
    auto* view = qobject_cast<QPlainTextEdit*>(Dlg().GetDlgItem(1010));
    ASSERT_NE(view, nullptr);
    // The 12-byte dump holds exactly one '\n', so it shows as two lines and is not altered on the
    // way into the view.
    EXPECT_EQ(view->toPlainText().count(QLatin1Char('\n')), 1);
}

// Each view holds its texts; the window shows them when it is refreshed, not before: what is
// painted, and when, must not change with the views.
TEST_F(DialogStartTest, ViewsShowTheirTextsWhenTheWindowIsRefreshed)
{
    Dlg().Connection().SetSecurityLevelText(QStringLiteral("4"));
    Dlg().Connection().SetFingerTimeOutText(QStringLiteral("9 s"));
    Dlg().Panel().SetParam(QStringLiteral("17"));
    Dlg().Panel().SetTemplatePath(QStringLiteral("/tmp/a.fpt"));
    Dlg().Result().SetText(QStringLiteral("held"));
    // Each field is shown as four upper-case, zero-padded hex digits: 0x101 gives "0101", 0x2A
    // gives "002A"; the zero second field has no box in this list.
    Dlg().Packets().SetResponseFields(0x101, 0, 0x2A, 0x1234);
    const struct
    {
        int id;
        const char* text;
    } boxes[] = {{1025, "4"},    {1026, "9 s"},  {1003, "17"},   {1039, "/tmp/a.fpt"},
                 {1028, "held"}, {1029, "0101"}, {1032, "002A"}, {1033, "1234"}};
    // EXPECT_NE: before the refresh, no box may already hold the text it is about to get.
    for (const auto& box : boxes)
        EXPECT_NE(Text(box.id), QString::fromUtf8(box.text)) << "shown early: " << box.id;
    Dlg().RefreshWindow();
    for (const auto& box : boxes)
        EXPECT_EQ(Text(box.id), QString::fromUtf8(box.text)) << "control " << box.id;
}

TEST_F(DialogStartTest, PromptPostedFromAnotherThreadIsShownOnTheDialogThread)
{
    // The prompt is posted from a thread that is not the dialog's.
    std::thread poster([this] {
        Dlg().PostPrompt(QStringLiteral("Uploading image..."));
    });
    // After join the prompt has been posted, but this thread has processed no events yet, so it is
    // still queued.
    poster.join();
    EXPECT_TRUE(Dlg().Result().Text().isEmpty()) << "handled only when the dialog thread gets to it";
    // ASSERT ends the test if the prompt never arrives within WaitUntil's limit.
    ASSERT_TRUE(WaitUntil([this] { return !Dlg().Result().Text().isEmpty(); }));
    EXPECT_EQ(Dlg().Result().Text(), QStringLiteral("Uploading image..."));
    // Handling the prompt also updates control 1028, with no RefreshWindow call.
    EXPECT_EQ(Text(1028), QStringLiteral("Uploading image..."));
}

TEST_F(DialogStartTest, MessagesArrivingAfterTheDialogClosedAreDropped)
{
    Dlg().EndDialog(IDCANCEL);
    ProcessEvents();
    // The text is captured after the close has been fully processed, so the comparison below sees
    // only the late prompt's effect.
    const QString afterClose = Dlg().Result().Text();
    Dlg().PostPrompt(QStringLiteral("late"));
    ProcessEvents();
    EXPECT_EQ(Dlg().Result().Text(), afterClose);
}

TEST_F(DialogStartTest, ClosingWhileConnectedClosesThePort)
{
    // Both ASSERTs make sure a port really is open, so the close below has something to shut.
    ASSERT_TRUE(ConnectSimulator());
    ASSERT_TRUE(WindowPort().IsOpen());
    Dlg().EndDialog(IDCANCEL);
    ProcessEvents();
    EXPECT_FALSE(WindowPort().IsOpen());
    // Closing while connected shows no message box.
    EXPECT_TRUE(Ui().MessageTexts().isEmpty());
}

// ---- Closing: every way runs OnDestroy once, which disconnects.

class CountingDlg : public CKelvaneDlg
{
public:
    // The base OnDestroy still runs after the count, so its disconnect is kept.
    void OnDestroy() override
    {
        ++m_nDestroyed;
        CKelvaneDlg::OnDestroy();
    }
    int m_nDestroyed = 0;
};

enum class CloseWay { EndDialog, Escape, CloseBox, Reject };

// Each CloseWay is a separate instance of the same test.
class DialogCloseTest : public ::testing::TestWithParam<CloseWay>
{
protected:
    // The app exists before any dialog is built, and the English table gives the result text
    // checked below.
    void SetUp() override
    {
        GuiTestApp();
        UseLanguage(QStringLiteral("en"));
    }
    // Checked at the end: closing an unconnected dialog must record no message.
    RecordingUserInterface m_ui;
};

TEST_P(DialogCloseTest, RunsOnDestroyExactlyOnce)
{
    CountingDlg dlg;
    dlg.Create();
    switch (GetParam()) {
    case CloseWay::EndDialog:
        dlg.EndDialog(IDCANCEL);
        break;
    case CloseWay::Escape: {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dlg, &press);
        break;
    }
    case CloseWay::CloseBox:
        dlg.close();
        break;
    case CloseWay::Reject:
        static_cast<QDialog&>(dlg).reject();
        break;
    }
    // Lets close handling that was queued rather than run at once finish before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_nDestroyed, 1);
    // The disconnect text appears even though the dialog never connected.
    EXPECT_EQ(dlg.Result().Text(), QStringLiteral("Device was disconnected."));

    // Further attempts find the dialog closed already.
    dlg.EndDialog(IDCANCEL);
    dlg.close();
    EXPECT_EQ(dlg.m_nDestroyed, 1);
    EXPECT_TRUE(m_ui.MessageTexts().isEmpty()) << "closing while not connected says nothing";
}

INSTANTIATE_TEST_SUITE_P(AllWays, DialogCloseTest,
                         ::testing::Values(CloseWay::EndDialog, CloseWay::Escape,
                                           CloseWay::CloseBox, CloseWay::Reject));

TEST(DialogModalTest, DoModalRunsThroughTheInterfaceAndEndsWithOnDestroy)
{
    GuiTestApp();
    UseLanguage(QStringLiteral("en"));
    RecordingUserInterface ui;
    // -1 stays if the hook never runs, so the check at the end fails.
    int seenRows = -1;
    // The hook stands in for the modal run; the IDCANCEL it returns is what DoModal must return.
    ui.SetModalHook([&](QDialog& dialog) {
        // The dialog is initialised when it runs.
        seenRows = static_cast<CKelvaneDlg&>(dialog).Panel().CommandList().GetCount();
        return IDCANCEL;
    });
    CountingDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(seenRows, COMMAND_LIST_ROWS);
    // Exactly one modal run, with the same trailing-space title as the dialog.
    EXPECT_EQ(ui.ModalDialogTitles(), QStringList{QStringLiteral("Tarnwick ")});
    EXPECT_EQ(dlg.m_nDestroyed, 1);
}

// ---- The Chinese string table.

class ChineseDialogTest : public DialogFixture
{
protected:
    // The fixture loads the zh_CN string table in place of the default.
    QString LocaleName() const override { return QStringLiteral("zh_CN"); }
};

TEST_F(ChineseDialogTest, ShowsChineseCaptionsAndKeepsTheFixedTextsEnglish)
{
    EXPECT_EQ(Text(1009), QStringLiteral("发送"));
    EXPECT_EQ(Text(1000), QStringLiteral("连接"));
    EXPECT_EQ(Text(1013), QStringLiteral("串口 :"));
    EXPECT_EQ(Dlg().Panel().CommandList().GetLBText(0), QStringLiteral("验证"));
    EXPECT_EQ(Dlg().Connection().PortList().GetLBText(Dlg().Connection().SimulatedPortRow()), QStringLiteral("模拟模块"));
    auto* group = Dlg().findChild<QGroupBox*>(QStringLiteral("groupCommunication"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("通信信息"));

    // A message from the table in Chinese, under the fixed English caption.
    Dlg().Panel().SetParam(QString());
    // An empty parameter fails the template-number check and puts up a single warning.
    EXPECT_FALSE(Dlg().CheckParam(ops::ParamKind::TemplateNo));
    const auto messages = Ui().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("请输入模板编号！(1~3000)"));
    // Only the message text comes from the table; the caption stays in English.
    EXPECT_EQ(messages[0].caption, QStringLiteral("Tarnwick Demo Program"));
    EXPECT_EQ(messages[0].flags, MB_ICONWARNING);
}

} // namespace

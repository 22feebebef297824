// Connecting to a module through the real serial port class: the model table and the window
// title, the settings read at connect, failures and their messages, the port box.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <grp.h>
#include <unistd.h>

#include "support/DialogFixture.h"
#include "platform/StringTable.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "protocol/Report.h"
#include "serial/Serial.h"

namespace {

// ---- The model table, by the name the module reports.

struct ModelCase
{
    // Each row gives the name passed to ApplyModelTable and the device name, template size and
    // highest template number the session must hold afterwards.
    std::string reported;
    const char* displayName;
    int templateSize;
    int maxTemplateNo;
};

// A known name is found inside a longer string, as in "xxKT06-rev2" giving KT06. Where two known
// names appear, "KT41 KT06" gives KT41 and "KT06KT17" gives KT06. Lowercase "kt06", unknown names
// and the empty string keep the reported text as the display name, with 496 and 100.
const ModelCase kModelTable[] = {
    {"KT41", "KT41", 810, 500},
    {"KT06", "KT06", 496, 3000},
    {"xxKT06-rev2", "KT06", 496, 3000},
    {"KT17", "KT22", 496, 3000},
    {"VRX48-LMT-7Q", "KT63", 496, 3000},
    {"A4087_B516", "KT63A", 496, 3000},
    {"PLX340T", "PLX340T", 19968, 100},
    {"QW NB raTD47 5", "PLX340T", 19968, 100},
    {"QW NB raTD47 6", "QW NB raTD47 6", 496, 100},
    {"PLX290", "PLX290", 10080, 100},
    {"KT41 KT06", "KT41", 810, 500},
    {"KT06KT17", "KT06", 496, 3000},
    {"kt06", "kt06", 496, 100},
    {"ABC", "ABC", 496, 100},
    {"", "", 496, 100},
};

class ModelTableTest : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(ModelTableTest, SetsTheModelParameters)
{
    const ModelCase& c = GetParam();
    // WindowSession() is assigned through, so it is shared state that outlives each case. Setting
    // -1 here shows that every checked field was written by this call, not left over from an
    // earlier row.
    WindowSession().nTemplateSize = -1;
    WindowSession().nTemplatePacketLen = -1;
    WindowSession().nMaxTemplateNo = -1;
    CKelvaneDlg::ApplyModelTable(c.reported);
    EXPECT_EQ(WindowSession().strDeviceName, c.displayName);
    EXPECT_EQ(WindowSession().nTemplateSize, c.templateSize);
    // The packet length is the template size plus 2 in every row, so 810 gives 812 and 19968 gives
    // 19970.
    EXPECT_EQ(WindowSession().nTemplatePacketLen, c.templateSize + 2);
    EXPECT_EQ(WindowSession().nMaxTemplateNo, c.maxTemplateNo);
}

// ValuesIn runs SetsTheModelParameters once for each row of kModelTable.
INSTANTIATE_TEST_SUITE_P(Names, ModelTableTest, ::testing::ValuesIn(kModelTable));

// ---- Connecting to the simulated module.

struct ConnectCase
{
    std::string deviceName; // what the module reports (a leading zero byte is kept)
    // Appended after "Tarnwick " in the window title: the display name and the highest template
    // number in parentheses.
    const char* titleEnd;
    int maxTemplateNo;
};

class ConnectModelTest : public DialogFixture, public ::testing::WithParamInterface<ConnectCase>
{
};

TEST_P(ConnectModelTest, ShowsTheModelInTheTitle)
{
    const ConnectCase& c = GetParam();
    sim::ModuleOptions options;
    options.deviceName = c.deviceName;
    // On failure the texts of any message boxes shown are printed, joined by " | ".
    ASSERT_TRUE(ConnectSimulator(options)) << Ui().MessageTexts().join(" | ").toStdString();
    // For "KT06" the title becomes "Tarnwick  (KT06-3000)", with two spaces because titleEnd
    // starts with one.
    EXPECT_EQ(Title(), QStringLiteral("Tarnwick ") + QString::fromUtf8(c.titleEnd));
    EXPECT_EQ(WindowSession().nMaxTemplateNo, c.maxTemplateNo);
    EXPECT_EQ(Text(1028), QStringLiteral("Device was connected."));
    EXPECT_TRUE(Ui().MessageTexts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, ConnectModelTest,
    ::testing::Values(ConnectCase{"KT06", " (KT06-3000)", 3000},
                      ConnectCase{"ab-KT06-cd", " (KT06-3000)", 3000},
                      ConnectCase{"FP-KT17", " (KT22-3000)", 3000},
                      ConnectCase{"KT41+KT06", " (KT41-500)", 500},
                      ConnectCase{"ABC", " (ABC-100)", 100},
                      ConnectCase{std::string("\0KT06", 5), " (-100)", 100}));

using ConnectionTest = DialogFixture;

TEST_F(ConnectionTest, ReadsTheSettingsAndUnlocksTheCommandList)
{
    sim::ModuleOptions options;
    ASSERT_TRUE(StartSimulator(options));
    // The level and timeout are set on the simulator before connecting, so 1025 and 1026 can only
    // show them if the dialog reads the settings during connect.
    Sim().SetSecurityLevel(4);
    Sim().SetFingerTimeOut(7);
    ASSERT_TRUE(ConnectSimulator());
    EXPECT_EQ(Text(1025), QStringLiteral("4"));
    EXPECT_EQ(Text(1026), QStringLiteral("7 s"));
    EXPECT_EQ(Dlg().m_nFingerTimeOut.load(), 7);
    EXPECT_EQ(WindowSession().strDeviceName, "KT06");
    EXPECT_TRUE(WindowPort().IsOpen());
    // After a connect, these controls are usable, while connect (1000), the port box (1040) and
    // the others below are not.
    for (int id : {1042, 1001, 1008})
        EXPECT_TRUE(IsUsable(id)) << "control " << id;
    for (int id : {1000, 1040, 1041, 1009, 1005})
        EXPECT_FALSE(IsUsable(id)) << "control " << id;
}

TEST_F(ConnectionTest, DisconnectClosesThePortAndKeepsTheModel)
{
    sim::ModuleOptions options;
    options.deviceName = "KT41";
    // Connecting a KT41 sets 500 and 810, which must survive the disconnect through 1001.
    ASSERT_TRUE(ConnectSimulator(options));
    ASSERT_TRUE(Click(1001));
    EXPECT_FALSE(WindowPort().IsOpen());
    EXPECT_EQ(Text(1028), QStringLiteral("Device was disconnected."));
    EXPECT_EQ(Text(1025), QString());
    EXPECT_EQ(Text(1026), QString());
    // The title keeps the last module's name and limit after the port closes; only the settings
    // boxes are emptied.
    EXPECT_EQ(Title(), QStringLiteral("Tarnwick  (KT41-500)"));
    EXPECT_EQ(WindowSession().nMaxTemplateNo, 500);
    EXPECT_EQ(WindowSession().nTemplateSize, 810);

    // The same port again: a second connect works.
    ASSERT_TRUE(Click(1000));
    // Connecting again through 1000 on the same simulator shows the port was released by the
    // disconnect.
    EXPECT_EQ(Text(1028), QStringLiteral("Device was connected."));
}

TEST_F(ConnectionTest, AFailedReconnectKeepsTheOldTitleAndModel)
{
    sim::ModuleOptions options;
    options.deviceName = "KT41";
    ASSERT_TRUE(ConnectSimulator(options));
    ASSERT_TRUE(Click(1001));

    // The module stops answering: the connection test times out after 1.5 s.
    Sim().SetFault(sim::FaultSpec{sim::FaultKind::Silence, sim::FaultPhase::AnyPacket, 0, 0, true});
    // Reconnecting to a module that no longer answers gives the warning first, then the yes/no
    // offer.
    ASSERT_TRUE(Click(1000));
    const auto messages = Ui().Messages();
    ASSERT_EQ(messages.size(), 2u); // then the offer to try the other baud rates, not taken
    EXPECT_EQ(messages[0].text, QStringLiteral("Please check connection with the device !"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Communication Error"));
    EXPECT_EQ(messages[0].flags, MB_ICONWARNING);
    EXPECT_EQ(messages[1].flags, MB_YESNO | MB_ICONQUESTION);

    EXPECT_EQ(Text(1028), QStringLiteral("Device was disconnected."));
    EXPECT_EQ(Title(), QStringLiteral("Tarnwick  (KT41-500)"));
    EXPECT_EQ(WindowSession().nMaxTemplateNo, 500);
    // After the failure the port is closed, connect and the port box are usable again, and 1042 is
    // not.
    EXPECT_FALSE(WindowPort().IsOpen());
    EXPECT_TRUE(IsUsable(1000));
    EXPECT_TRUE(IsUsable(1040));
    EXPECT_FALSE(IsUsable(1042));
}

TEST_F(ConnectionTest, AMissingPortIsNamedWithTheSystemsReason)
{
    // The directory does not exist, so the open fails with ENOENT, whose system text follows the
    // newline.
    const QString path = QStringLiteral("/nonexistent/ttyKELVANE");
    ASSERT_TRUE(TypeText(1040, path));
    ASSERT_TRUE(Click(1000));
    const auto messages = Ui().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Failed to open /nonexistent/ttyKELVANE port!\n")
                                    + QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Tarnwick Demo Program"));
    EXPECT_EQ(messages[0].flags, MB_ICONWARNING);
    EXPECT_EQ(Text(1028), QStringLiteral("Device was disconnected."));
    // No connect succeeded, so the title has no model part.
    EXPECT_EQ(Title(), QStringLiteral("Tarnwick "));
}

TEST_F(ConnectionTest, APortNameIsLookedForUnderDev)
{
    ASSERT_TRUE(TypeText(1040, QStringLiteral("ttyKELVANE99")));
    ASSERT_TRUE(Click(1000));
    ASSERT_EQ(Ui().MessageTexts().size(), 1);
    // The message names the port as typed, while the device opened is under /dev.
    EXPECT_TRUE(Ui().MessageTexts()[0].startsWith(QStringLiteral("Failed to open ttyKELVANE99 port!\n")));
    QString error;
    // Row -1 stands for text typed in the box, the same value GetCurSel gives for a typed port
    // further down.
    EXPECT_EQ(Dlg().PortDevicePath(-1, &error), QStringLiteral("/dev/ttyKELVANE99"));
}

TEST_F(ConnectionTest, ABusyPortIsRefused)
{
    ASSERT_TRUE(StartSimulator());
    CSerial other;
    // The simulator's port is held open by another CSerial first, so the dialog's own open must
    // fail.
    ASSERT_EQ(other.Open(Sim().SlavePath().c_str(), true), std::error_code());
    EXPECT_FALSE(ConnectSimulator());
    ASSERT_EQ(Ui().MessageTexts().size(), 1);
    EXPECT_TRUE(Ui().MessageTexts()[0].startsWith(
        QStringLiteral("Failed to open %1 port!\n").arg(QString::fromStdString(Sim().SlavePath()))));
}

// A plain test with no dialog: OpenFailureReason is called on its own.
TEST(OpenFailureReasonTest, APermissionRefusalNamesTheGroupThatOwnsThePort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An empty file stands in for the port; the test expects its group to be the process's
    // effective group.
    const QString path = dir.filePath(QStringLiteral("ttyFAKE"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const group* owner = ::getgrgid(::getegid());
    ASSERT_NE(owner, nullptr);
    const QString groupName = QString::fromLocal8Bit(owner->gr_name);

    // For a permission refusal, the reason text is followed by the owning group's name in quotes
    // and a usermod command adding the user to it.
    const QString reason = CKelvaneDlg::OpenFailureReason(
        std::make_error_code(std::errc::permission_denied), QStringLiteral("Permission denied"),
        path);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Permission denied\n"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("\"%1\"").arg(groupName))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("usermod -aG %1").arg(groupName)));

    // Other failures give the reason alone.
    EXPECT_EQ(CKelvaneDlg::OpenFailureReason(
                  std::make_error_code(std::errc::device_or_resource_busy),
                  QStringLiteral("Device or resource busy"), path),
              QStringLiteral("Device or resource busy"));
    // With an empty message text, a Timeout error is given as "error 1460".
    EXPECT_EQ(CKelvaneDlg::OpenFailureReason(SerialError::Timeout, QString(), path),
              QStringLiteral("error 1460"));
}

// ---- The port box: a link typed in, the simulated module's own entry, a preselected port.

TEST_F(ConnectionTest, ATypedLinkToThePortIsUsedAsItStands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sim::ModuleOptions options;
    // The simulator also makes a link at this path to its port.
    options.symlinkPath = dir.filePath(QStringLiteral("usb-Tarnwick_FP-if00")).toStdString();
    ASSERT_TRUE(StartSimulator(options));
    // The full link path is opened as it stands, not looked for under /dev.
    ASSERT_TRUE(TypeText(1040, QString::fromStdString(options.symlinkPath)));
    ASSERT_TRUE(Click(1000));
    EXPECT_EQ(Text(1028), QStringLiteral("Device was connected."));
}

TEST_F(ConnectionTest, TheSimulatedModuleEntryConnectsToAModuleOfTheChosenModel)
{
    // The second start option picks the simulated module's model; FP-KT17 is shown as KT22, as in
    // the ConnectCase rows.
    Dlg().SetStartOptions(QString(), QStringLiteral("FP-KT17"));
    // Choosing the simulated entry in the port box must make it the current row.
    ASSERT_TRUE(ChooseListRow(1040, Dlg().Connection().SimulatedPortRow()));
    EXPECT_EQ(Dlg().Connection().PortRow(), Dlg().Connection().SimulatedPortRow());
    ASSERT_TRUE(Click(1000));
    EXPECT_EQ(Text(1028), QStringLiteral("Device was connected."));
    EXPECT_EQ(Title(), QStringLiteral("Tarnwick  (KT22-3000)"));

    // Disconnect and connect again: the same module, still running.
    ASSERT_TRUE(Click(1001));
    // A second connect reaches the same simulated module, which kept running through the
    // disconnect.
    ASSERT_TRUE(Click(1000));
    EXPECT_EQ(Text(1028), QStringLiteral("Device was connected."));
}

TEST_F(ConnectionTest, AStartPortIsPreselectedByNameOrTyped)
{
    // A start port equal to the simulated entry's text selects that row when the list is filled.
    Dlg().SetStartOptions(QStringLiteral("Simulated module"), QString());
    Dlg().FillPortList();
    EXPECT_EQ(Dlg().Connection().PortList().GetCurSel(), Dlg().Connection().SimulatedPortRow());

    Dlg().SetStartOptions(QStringLiteral("/dev/serial/by-id/usb-X-if00"), QString());
    Dlg().FillPortList();
    // A path not in the list selects no row, and the box's text holds the path, which
    // PortDevicePath returns unchanged.
    EXPECT_EQ(Dlg().Connection().PortList().GetCurSel(), -1);
    EXPECT_EQ(Dlg().Connection().PortList().GetWindowText(), QStringLiteral("/dev/serial/by-id/usb-X-if00"));
    QString error;
    EXPECT_EQ(Dlg().PortDevicePath(-1, &error), QStringLiteral("/dev/serial/by-id/usb-X-if00"));
}

} // namespace

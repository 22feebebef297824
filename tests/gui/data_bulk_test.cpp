// Upload All Templates and Download All Templates end to end through the dialog and the
// simulated module.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <filesystem>

#include "platform/StringTable.h"
#include "platform/WidgetText.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "protocol/Exchange.h"
#include "app/WindowSession.h"
#include "ops/BackupFolder.h"
#include "ops/Manifest.h"
#include "serial/Serial.h"
#include "support/DataTestFiles.h"
#include "support/DialogFixture.h"
#include "support/ScriptedPort.h"

using namespace datatest;

namespace {

constexpr int IDC_FILE1 = 1002;
constexpr int IDC_SEND = 1009;
constexpr int IDC_DISCONNECT = 1001;
constexpr int IDC_RESULT = 1028;
constexpr int ROW_UPLOAD_ALL = 35;
constexpr int ROW_DOWNLOAD_ALL = 36;

constexpr int IDS_COMPLETED = 286;              // "Operations Completed!"
constexpr int IDS_BACKUP_OF_OTHER_MODEL = 1305; // "The manifest %s is of a backup of a %s module ..."
constexpr int IDS_OLDER_FILES_KEPT = 1306;      // "\r\nOlder template files in the folder, ... : "
constexpr int IDS_FINISHED_WITHOUT_MANIFEST = 1307; // "Upload All Templates finished without a manifest."

QString Line(int n)
{
    return FormatString(139, n) + "\n\n";
}

std::string FileName(int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "%04d.fpt", n);
    return name;
}

// Records the result box's text every time it is painted.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget* widget) : m_widget(qobject_cast<QLabel*>(widget))
    {
        if (m_widget)
            m_widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            m_painted << kelvane::WidgetText(m_widget); // as the program set it
        return false;
    }
    QStringList m_painted;

private:
    QLabel* m_widget;
};

} // namespace

class BulkTransferTest : public DialogFixture
{
protected:
    std::vector<sim::PacketRecord> HostCommands(std::uint16_t code)
    {
        std::vector<sim::PacketRecord> out;
        for (auto& p : Sim().ReceivedPackets())
            if (p.code == code && p.prefix == PREFIX_CMD)
                out.push_back(p);
        return out;
    }

    // Chooses the row and, when folder is not empty, the folder with button 1002.
    void Choose(int row, const std::string& folder)
    {
        ASSERT_TRUE(SelectCommand(row));
        if (!folder.empty()) {
            Ui().QueueFolder(QString::fromStdString(folder));
            ASSERT_TRUE(Click(IDC_FILE1));
        }
    }

    void EnrollSlots(const std::vector<int>& numbers)
    {
        for (int slot : numbers)
            ASSERT_TRUE(Sim().EnrollFinger(slot, 100 + slot));
    }

    TempDir m_dir;
};

TEST_F(BulkTransferTest, UploadAllWritesOneFilePerOccupiedSlot)
{
    ASSERT_TRUE(ConnectSimulator());
    EnrollSlots({2, 3, 7, 8, 10});
    Choose(ROW_UPLOAD_ALL, m_dir.Path());
    PaintRecorder paints(Dlg().GetDlgItem(IDC_RESULT));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker

    // The manifest comes last: the folder is a whole backup.
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"0002.fpt", "0003.fpt", "0007.fpt",
                                                         "0008.fpt", "0010.fpt", "manifest.json"}));
    for (int slot : {2, 3, 7, 8, 10})
        EXPECT_EQ(ReadAll(m_dir / FileName(slot)), Sim().TemplateAt(slot)) << slot;
    // remaining was 3 when slot 7 was read, so the text restarted there.
    EXPECT_EQ(Dlg().Result().Text(), Line(7) + Line(8) + Line(10) + LoadQString(286));
    EXPECT_EQ(Text(IDC_RESULT), Dlg().Result().Text());

    // No status was asked beyond the last enrolled template.
    const auto status = HostCommands(CMD_GET_TEMPLATE_STATUS);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().Word(6), 10);
    EXPECT_EQ(status.size(), 10u);

    // The result box was painted with every progress line while the dialog thread was busy.
    for (int slot : {2, 3, 7, 8, 10}) {
        const QString line = FormatString(139, slot);
        EXPECT_TRUE(std::any_of(paints.m_painted.begin(), paints.m_painted.end(),
                                [&](const QString& t) { return t.contains(line) && !t.contains(LoadQString(286)); }))
            << "no paint showed template " << slot;
    }
    EXPECT_TRUE(IsEnabled(IDC_DISCONNECT));
}

TEST_F(BulkTransferTest, UploadAllWithoutFolderUsesTheCurrentFolder)
{
    ASSERT_TRUE(ConnectSimulator());
    EnrollSlots({4});
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    Choose(ROW_UPLOAD_ALL, "");
    const bool sent = Click(IDC_SEND);
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(sent);
    EXPECT_EQ(Dlg().Panel().TemplatePath(), ".");
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"0004.fpt", "manifest.json"}));
}

TEST_F(BulkTransferTest, UploadAllOfAnEmptyModuleAsksOnlyTheCount)
{
    ASSERT_TRUE(ConnectSimulator());
    Choose(ROW_UPLOAD_ALL, m_dir.Path());
    Sim().ClearPacketLog();
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
    const auto received = Sim().ReceivedPackets();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].code, CMD_GET_ENROLL_COUNT);
    EXPECT_EQ(Dlg().Result().Text(), LoadQString(286));
    // A whole backup of an empty database: its manifest alone.
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"manifest.json"});
}

// Files that cannot be written are named at the end instead of a bare "Operations Completed!".
// Tests run as root, for whom a read-only folder is writable: a regular file in the path,
// /dev/full as the folder and a folder in place of one file make the writes fail instead.
TEST_F(BulkTransferTest, UploadAllNamesTheTemplatesNotSaved)
{
    ASSERT_TRUE(ConnectSimulator());
    EnrollSlots({2, 3, 7});
    WriteAll(m_dir / "plainfile", {1});
    struct Case
    {
        std::string folder;
        QString notSaved;
    };
    std::filesystem::create_directory(m_dir / "partial");
    std::filesystem::create_directory(m_dir / "partial/0003.fpt");
    for (const Case& c : {Case{m_dir / "plainfile", "2, 3, 7"}, Case{"/dev/full", "2, 3, 7"},
                          Case{m_dir / "partial", "3"}}) {
        Choose(ROW_UPLOAD_ALL, c.folder);
        ASSERT_TRUE(Click(IDC_SEND));
        ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
        EXPECT_TRUE(Dlg().Result().Text().endsWith(LoadQString(286) + "\r\nTemplates not saved : " + c.notSaved))
            << Dlg().Result().Text().toStdString();
        EXPECT_TRUE(Dlg().Result().Text().startsWith(Line(2) + Line(3) + Line(7))) << c.folder;
    }
    EXPECT_EQ(ReadAll(m_dir / "partial/0002.fpt"), Sim().TemplateAt(2));
    EXPECT_EQ(ReadAll(m_dir / "partial/0007.fpt"), Sim().TemplateAt(7));
}

// A manifest that cannot be written (a folder stands at its name) is said: the folder is then
// no whole backup, whatever was saved.
TEST_F(BulkTransferTest, UploadAllSaysWhenTheManifestCannotBeWritten)
{
    ASSERT_TRUE(ConnectSimulator());
    EnrollSlots({2, 3});
    std::filesystem::create_directory(m_dir / "manifest.json");
    Choose(ROW_UPLOAD_ALL, m_dir.Path());
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    // Not "Operations Completed!": the transfer ended without what makes the folder a backup.
    EXPECT_TRUE(Dlg().Result().Text().startsWith(Line(2) + Line(3) + LoadQString(IDS_FINISHED_WITHOUT_MANIFEST) +
                                                 "\r\nmanifest.json could not be written ("))
        << Dlg().Result().Text().toStdString();
    EXPECT_FALSE(Dlg().Result().Text().contains(LoadQString(IDS_COMPLETED)));
    EXPECT_EQ(ReadAll(m_dir / "0003.fpt"), Sim().TemplateAt(3));
}

// Upload All into a folder that holds an older backup: the older files stay where they are, but
// the folder is no whole backup of the module as it is now. The manifest names them and is not
// complete, a restore refuses it, and the result box lists them.
TEST_F(BulkTransferTest, UploadAllIntoAnOlderBackupNamesTheOlderFiles)
{
    ASSERT_TRUE(ConnectSimulator());
    EnrollSlots({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Choose(ROW_UPLOAD_ALL, m_dir.Path());
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    const auto olderFour = ReadAll(m_dir / "0004.fpt");
    ASSERT_EQ(olderFour, Sim().TemplateAt(4));
    for (int slot = 4; slot <= 10; ++slot)
        ASSERT_TRUE(Sim().ClearTemplate(slot));

    Choose(ROW_UPLOAD_ALL, m_dir.Path());
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());

    EXPECT_EQ(m_dir.Entries(),
              (std::vector<std::string>{"0001.fpt", "0002.fpt", "0003.fpt", "0004.fpt", "0005.fpt",
                                        "0006.fpt", "0007.fpt", "0008.fpt", "0009.fpt", "0010.fpt",
                                        "manifest.json"}));
    EXPECT_EQ(ReadAll(m_dir / "0004.fpt"), olderFour) << "the user's older files stay";
    EXPECT_EQ(Dlg().Result().Text(),
              Line(1) + Line(2) + Line(3) + LoadQString(IDS_COMPLETED) + LoadQString(IDS_OLDER_FILES_KEPT) +
                  "0004.fpt, 0005.fpt, 0006.fpt, 0007.fpt, 0008.fpt, 0009.fpt, 0010.fpt");

    std::string text;
    std::string error;
    ASSERT_EQ(ops::ReadSmallFile(m_dir / "manifest.json", 1 << 20, &text, &error), ops::SmallFileStatus::Ok);
    ops::Manifest manifest;
    ASSERT_TRUE(ops::ParseManifest(text, &manifest, &error)) << error;
    EXPECT_FALSE(manifest.complete);
    ASSERT_EQ(manifest.files.size(), 3u);
    EXPECT_EQ(manifest.files.back().slot, 3);
    EXPECT_EQ(manifest.notCovered, (std::vector<std::string>{"0004.fpt", "0005.fpt", "0006.fpt", "0007.fpt",
                                                             "0008.fpt", "0009.fpt", "0010.fpt"}));

    // The command line's restore takes it only with --force, and then the upload's files alone.
    ops::TemplateSet set;
    ops::FileProblem problem;
    EXPECT_FALSE(ops::LoadBackupFolder(WindowSession(), m_dir.Path(), false, &set, &problem));
    EXPECT_EQ(problem.kind, ops::FileProblemKind::NotCovered);
    EXPECT_EQ(problem.path, m_dir / "0004.fpt");
    ASSERT_TRUE(ops::LoadBackupFolder(WindowSession(), m_dir.Path(), true, &set, &problem));
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set.back().slot, 3);
}

TEST_F(BulkTransferTest, DownloadAllClearsThenWritesEachNumberedFile)
{
    ASSERT_TRUE(ConnectSimulator());
    EnrollSlots({9});
    const auto one = Sim().FingerTemplate(41), three = Sim().FingerTemplate(43);
    WriteAll(m_dir / "0001.fpt", one);
    WriteAll(m_dir / "0003.fpt", three);
    WriteAll(m_dir / "notes.txt", {1, 2});

    ASSERT_TRUE(SelectCommand(ROW_DOWNLOAD_ALL));
    Ui().QueueFolder(QString::fromStdString(m_dir.Path()));
    ASSERT_TRUE(Click(IDC_FILE1));
    ASSERT_EQ(Ui().MessageTexts().size(), 1); // the clearing warning comes first
    EXPECT_EQ(Ui().MessageTexts()[0], LoadQString(285));
    PaintRecorder paints(Dlg().GetDlgItem(IDC_RESULT));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker

    EXPECT_EQ(Sim().OccupiedSlots(), (std::vector<int>{1, 3}));
    EXPECT_EQ(Sim().TemplateAt(1), one);
    EXPECT_EQ(Sim().TemplateAt(3), three);
    EXPECT_EQ(Dlg().Result().Text(), Line(1) + Line(3) + LoadQString(286));
    EXPECT_EQ(HostCommands(CMD_CLEAR_ALL_TEMPLATE).size(), 1u);
    EXPECT_TRUE(std::any_of(paints.m_painted.begin(), paints.m_painted.end(),
                            [](const QString& t) { return t == Line(1); }));
    EXPECT_TRUE(IsEnabled(IDC_DISCONNECT));
}

// The backup of a KT41 (812-byte files, manifest template size 810) in a window connected to a
// KT06: refused before the clear, naming both models and sizes. Cut to this module's record, its
// files would go in as broken templates.
TEST_F(BulkTransferTest, DownloadAllRefusesTheBackupOfAnotherModelBeforeClearing)
{
    sim::ModuleOptions kt41;
    kt41.deviceName = "KT41";
    ASSERT_TRUE(ConnectSimulator(kt41));
    EnrollSlots({1, 2, 3});
    Choose(ROW_UPLOAD_ALL, m_dir.Path());
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    ASSERT_EQ(ReadAll(m_dir / "0001.fpt").size(), 812u);
    ASSERT_TRUE(Click(IDC_DISCONNECT));

    ASSERT_TRUE(StartSimulator()); // a KT06
    ASSERT_TRUE(ConnectSimulator());
    EnrollSlots({5, 7});
    const auto five = Sim().TemplateAt(5), seven = Sim().TemplateAt(7);
    Choose(ROW_DOWNLOAD_ALL, m_dir.Path());
    Ui().Clear(); // the clearing warning
    Sim().ClearPacketLog();
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());

    EXPECT_EQ(Ui().MessageTexts(), QStringList{FormatString(IDS_BACKUP_OF_OTHER_MODEL,
                                                            (m_dir / "manifest.json").c_str(), "KT41",
                                                            810, "KT06", 496)});
    EXPECT_TRUE(Sim().ReceivedPackets().empty()) << "nothing is cleared or written";
    EXPECT_EQ(Sim().OccupiedSlots(), (std::vector<int>{5, 7}));
    EXPECT_EQ(Sim().TemplateAt(5), five);
    EXPECT_EQ(Sim().TemplateAt(7), seven);
    EXPECT_FALSE(Dlg().Result().Text().contains(LoadQString(IDS_COMPLETED)));
    EXPECT_TRUE(IsUsable(IDC_SEND));
    EXPECT_TRUE(IsEnabled(IDC_DISCONNECT));
}

// A folder with no template file at all still clears the module, after the clearing warning.
TEST_F(BulkTransferTest, DownloadAllOfAFolderWithoutTemplateFilesClearsTheModule)
{
    ASSERT_TRUE(ConnectSimulator());
    EnrollSlots({5});
    WriteAll(m_dir / "notes.txt", {1, 2});
    ASSERT_TRUE(SelectCommand(ROW_DOWNLOAD_ALL));
    Ui().QueueFolder(QString::fromStdString(m_dir.Path()));
    ASSERT_TRUE(Click(IDC_FILE1));
    EXPECT_EQ(Ui().MessageTexts(), QStringList{LoadQString(285)});
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(HostCommands(CMD_CLEAR_ALL_TEMPLATE).size(), 1u);
    EXPECT_TRUE(Sim().OccupiedSlots().empty());
    EXPECT_EQ(Dlg().Result().Text(), LoadQString(IDS_COMPLETED));
}

TEST_F(BulkTransferTest, DownloadAllWithoutFolderClearsNothing)
{
    ASSERT_TRUE(ConnectSimulator());
    EnrollSlots({5});
    Choose(ROW_DOWNLOAD_ALL, "");
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
    ASSERT_EQ(Ui().MessageTexts().size(), 1);
    EXPECT_EQ(Ui().MessageTexts()[0], LoadQString(114));
    EXPECT_TRUE(HostCommands(CMD_CLEAR_ALL_TEMPLATE).empty());
    EXPECT_EQ(Sim().OccupiedSlots(), std::vector<int>{5});
    EXPECT_TRUE(IsEnabled(IDC_SEND));
}

// A file longer than the buffer stops Download All before the module is cleared: the module
// keeps what it holds, and the file is named.
TEST_F(BulkTransferTest, DownloadAllRefusesAFileLongerThanTheBufferBeforeClearing)
{
    ASSERT_TRUE(ConnectSimulator());
    EnrollSlots({4});
    const auto four = Sim().TemplateAt(4);
    WriteAll(m_dir / "0001.fpt", Sim().FingerTemplate(1));
    WriteAll(m_dir / "0002.fpt", Pattern(20481, 1));
    Choose(ROW_DOWNLOAD_ALL, m_dir.Path());
    Ui().Clear();
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
    EXPECT_EQ(Ui().MessageTexts(),
              QStringList{FormatString(921, (m_dir / "0002.fpt").c_str(), 20481, 498, 20480)});
    EXPECT_TRUE(HostCommands(CMD_CLEAR_ALL_TEMPLATE).empty());
    EXPECT_TRUE(HostCommands(CMD_WRITE_TEMPLATE).empty());
    EXPECT_EQ(Sim().OccupiedSlots(), std::vector<int>{4});
    EXPECT_EQ(Sim().TemplateAt(4), four);
}

// A file that was whole when Download All looked, but cannot be read once the module has been
// cleared (here replaced by a folder while the module clears), is named under "Templates not
// written"; the others go in.
TEST_F(BulkTransferTest, DownloadAllNamesAFileThatFailsAfterTheClear)
{
    sim::ModuleOptions options;
    options.logPackets = true; // the log line of the clear command is the moment to act
    ASSERT_TRUE(StartSimulator(options));
    const std::string second = m_dir / "0002.fpt";
    Sim().SetLogSink([second](const std::string& line) {
        // "host> 55 AA 06 01 ...": the host's Clear All Templates command.
        if (line.rfind("host> 55 AA 06 01", 0) == 0) {
            std::filesystem::remove(second);
            std::filesystem::create_directory(second);
        }
    });
    ASSERT_TRUE(ConnectSimulator());
    const auto one = Sim().FingerTemplate(1), two = Sim().FingerTemplate(2), three = Sim().FingerTemplate(3);
    WriteAll(m_dir / "0001.fpt", one);
    WriteAll(second, two);
    WriteAll(m_dir / "0003.fpt", three);
    Choose(ROW_DOWNLOAD_ALL, m_dir.Path());
    Ui().Clear();
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
    Sim().SetLogSink(nullptr);

    EXPECT_EQ(HostCommands(CMD_CLEAR_ALL_TEMPLATE).size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(second));
    EXPECT_EQ(Sim().OccupiedSlots(), (std::vector<int>{1, 3}));
    EXPECT_EQ(Sim().TemplateAt(1), one);
    EXPECT_EQ(Sim().TemplateAt(3), three);
    EXPECT_EQ(Dlg().Result().Text(), Line(1) + Line(3) + LoadQString(286) + "\r\nTemplates not written : 2");
    EXPECT_TRUE(Ui().MessageTexts().isEmpty());
}

// A module that keeps sending template data until the record would be 20482 bytes (the size
// grows by 2 for every packet that leaves it unfilled): Upload All saves no more than the
// template buffer holds, and never claims a file it did not save. (Under the address sanitizer
// a copy past the buffers would also be reported.)
TEST_F(BulkTransferTest, UploadAllSavesNoRecordLongerThanTheBuffer)
{
    // 5 packets of 4094 template bytes and one of 10: 20480 bytes, while the size announced
    // (20474 - 4) grows by 2 after each of the first five to 20480.
    std::vector<std::uint8_t> sent;
    ScriptedPort port;
    port.Queue(SuccessAnswer(CMD_GET_ENROLL_COUNT, 1));
    port.Queue(SuccessAnswer(CMD_GET_TEMPLATE_STATUS, 1));
    port.Queue(SuccessAnswer(CMD_READ_TEMPLATE, 20474));
    for (std::size_t bytes : {4094u, 4094u, 4094u, 4094u, 4094u, 10u}) {
        const auto data = Pattern(bytes, static_cast<int>(sent.size()));
        sent.insert(sent.end(), data.begin(), data.end());
        std::vector<std::uint8_t> packet(8 + 2 + bytes + 2, 0);
        SetWord(packet.data(), OFF_PREFIX, PREFIX_RCM_DATA);
        SetWord(packet.data(), OFF_CMD, CMD_READ_TEMPLATE);
        SetWord(packet.data(), OFF_LEN, static_cast<std::uint16_t>(bytes + 4));
        SetWord(packet.data(), OFF_RET, 0);
        SetWord(packet.data(), OFF_RESP_DAT, 1);
        std::copy(data.begin(), data.end(), packet.begin() + 10);
        port.Queue(Sealed(packet));
    }
    Dlg().Panel().SetTemplatePath(QString::fromStdString(m_dir.Path()));
    SetWindowSessionPort(&port);
    Dlg().OnUploadAllTemplates();
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
    SetWindowSessionPort(nullptr);

    const std::string file = m_dir / "0001.fpt";
    if (std::filesystem::exists(file)) {
        // Saved: at most the buffer, and only bytes the module sent.
        const auto saved = ReadAll(file);
        ASSERT_LE(saved.size(), TEMPLATE_BUF_SIZE);
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), sent.begin()));
    } else {
        // Not saved: the user is told.
        const QString told = Dlg().Result().Text() + Ui().MessageTexts().join(" ");
        EXPECT_TRUE(told.contains("Templates not saved : 1") || told.contains(FormatString(924, 1)))
            << told.toStdString();
    }
    auto entries = m_dir.Entries();
    std::erase(entries, "manifest.json");
    EXPECT_EQ(entries.size(), std::filesystem::exists(file) ? 1u : 0u) << "no temporary left";
}

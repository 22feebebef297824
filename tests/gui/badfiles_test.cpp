// Bad files, through the dialog and the simulated module: template files that cannot serve as
// a template (empty, short, longer than the buffers, a folder, a pipe nobody writes to, missing),
// and places a file cannot be written to (a folder under a regular file, a full disk, a missing
// folder, a FIFO or a symbolic link at the name). Each gives a clear message, sends nothing it
// should not, leaves the files and the module as they were, and keeps the program usable.
//
// The tests run as root, for whom permission bits do not stop a read or a write: "unreadable"
// is a folder or a FIFO in place of the file, "cannot be written" is a path below a regular file
// (ENOTDIR for everyone), and a device such as /dev/full is refused as no regular file.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "support/CommandFixture.h"
#include "support/DataTestFiles.h"
#include "protocol/Commands.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"

namespace {

using namespace datatest;

constexpr int IDC_FILE1 = 1002;
constexpr int IDC_FILE2 = 1004;
constexpr int IDC_SEND = 1009;
constexpr int IDC_DISCONNECT = 1001;
constexpr int IDC_COMMAND_LIST = 1042;

constexpr int ROW_READ_TEMPLATE = 12;
constexpr int ROW_WRITE_TEMPLATE = 13;
constexpr int ROW_IDENTIFY_DOWNLOADED = 30;
constexpr int ROW_UP_IMAGE = 34;
constexpr int ROW_UPLOAD_ALL = 35;
constexpr int ROW_DOWNLOAD_ALL = 36;

constexpr int IDS_OPEN_FAILED = 136;   // "Fail to open the template file !"
constexpr int IDS_SAVED = 106;         // "Success to save template file"
constexpr int IDS_SAVE_FAILED = 107;   // "Fail to save template file"
constexpr int IDS_IMAGE_RECEIVED = 141;
constexpr int IDS_COMPLETED = 286;     // "Operations Completed!"
constexpr int IDS_IMAGE_SAVE_FAILED = 907; // "Fail to save image file"
constexpr int IDS_CANNOT_READ = 920;   // "The template file %s cannot be read (%s). ..."
constexpr int IDS_BAD_SIZE = 921;      // "The template file %s is %d bytes long; ..."
constexpr int IDS_NOT_REGULAR = 923;   // "not a regular file"
constexpr int IDS_NOT_A_SLOT = 1300;   // "The template file %s is not a template number of this module (1~%d). ..."
constexpr int IDS_OTHER_RECORD = 1304; // "The template file %s is %d bytes long; a template of this module is %d bytes. ..."

const char* const TOO_SHORT_PREFIX = "The template file is too short";
const char* const EMPTY_TEXT = "The template file is empty.";
const char* const TOO_LONG_PREFIX = "The template file is too long";

class BadFileTest : public CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        ASSERT_TRUE(ConnectSimulator());
    }

    std::vector<sim::PacketRecord> HostPackets(std::uint16_t code)
    {
        return Received(code);
    }

    // Opens a FIFO at path for writing after a while, so that a read that blocks on it ends
    // (and the test fails instead of hanging).
    class FifoGuard
    {
    public:
        explicit FifoGuard(std::string path) : m_path(std::move(path))
        {
            ::mkfifo(m_path.c_str(), 0644);
            m_thread = std::thread([this] {
                for (int i = 0; i < 500 && !m_done; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!m_done) {
                    const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
            });
        }
        ~FifoGuard()
        {
            m_done = true;
            m_thread.join();
        }

    private:
        std::string m_path;
        std::atomic<bool> m_done{false};
        std::thread m_thread;
    };

    TempDir m_dir;
};

// --- Template files read by Write Template -------------------------------------------------

struct ReadCase
{
    const char* name;
    std::function<void(const std::string& path)> make; // creates what stands at the path
    const char* messageStart;                            // the message box text starts so
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string OpenFailedText()
{
    return LoadQString(IDS_OPEN_FAILED).toStdString();
}

class TemplateFileReadTest : public BadFileTest, public ::testing::WithParamInterface<ReadCase>
{
};

const ReadCase READ_CASES[] = {
    {"Empty", [](const std::string& p) { WriteAll(p, {}); }, EMPTY_TEXT},
    {"Short", [](const std::string& p) { WriteAll(p, Pattern(100, 1)); }, TOO_SHORT_PREFIX},
    {"OneByteShort", [](const std::string& p) { WriteAll(p, Pattern(497, 1)); }, TOO_SHORT_PREFIX},
    {"LongerThanTheBuffer", [](const std::string& p) { WriteAll(p, Pattern(20481, 1)); }, TOO_LONG_PREFIX},
    {"FolderInPlaceOfTheFile", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, nullptr},
    {"Missing", [](const std::string&) {}, nullptr},
};

std::string CaseName(const ::testing::TestParamInfo<ReadCase>& info)
{
    return info.param.name;
}

TEST_P(TemplateFileReadTest, WriteTemplateRefusesTheFileAndSendsNothing)
{
    const ReadCase& c = GetParam();
    const std::string path = m_dir / "t.fpt";
    c.make(path);
    ASSERT_TRUE(SelectCommand(ROW_WRITE_TEMPLATE));
    Ui().QueueOpenPaths({QString::fromStdString(path)});
    ASSERT_TRUE(Click(IDC_FILE1));
    ASSERT_TRUE(TypeText(1003, "2"));
    ASSERT_TRUE(Click(IDC_SEND));

    ASSERT_EQ(Ui().Messages().size(), 1u) << Ui().MessageTexts().join(" | ").toStdString();
    const std::string text = Ui().Messages()[0].text.toStdString();
    EXPECT_EQ(text.rfind(c.messageStart ? c.messageStart : OpenFailedText(), 0), 0u) << text;
    EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONWARNING);
    EXPECT_TRUE(HostPackets(CMD_WRITE_TEMPLATE).empty());
    EXPECT_TRUE(Sim().TemplateAt(2).empty());
    EXPECT_EQ(WindowSession().nTemplateSize, 496);
    EXPECT_TRUE(IsUsable(IDC_SEND)) << "ready for another file";
    EXPECT_TRUE(WindowPort().IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Files, TemplateFileReadTest, ::testing::ValuesIn(READ_CASES), CaseName);

// A FIFO nobody writes to: opening it for reading would wait for a writer for ever.
TEST_F(BadFileTest, PipeInPlaceOfTheTemplateFileIsRefusedAtOnce)
{
    const std::string path = m_dir / "pipe.fpt";
    FifoGuard fifo(path); // unblocks a hung open after 5 s, so a hang fails instead of hanging
    ASSERT_TRUE(SelectCommand(ROW_WRITE_TEMPLATE));
    Ui().QueueOpenPaths({QString::fromStdString(path)});
    ASSERT_TRUE(Click(IDC_FILE1));
    ASSERT_TRUE(TypeText(1003, "2"));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(Click(IDC_SEND));
    EXPECT_LT(timer.elapsed(), 4000) << "the dialog waited for a writer of the pipe";
    EXPECT_EQ(Ui().MessageTexts(), QStringList{LoadQString(IDS_OPEN_FAILED)});
    EXPECT_TRUE(HostPackets(CMD_WRITE_TEMPLATE).empty());
}

// The second file of Identify Downloaded Feature is checked the same way, before anything goes out.
TEST_F(BadFileTest, ShortSecondTemplateFileIsRefusedBeforeAnythingIsSent)
{
    const std::string first = m_dir / "first.fpt";
    const std::string second = m_dir / "second.fpt";
    WriteAll(first, Sim().FingerTemplate(1));
    WriteAll(second, Pattern(10, 2));
    ASSERT_TRUE(SelectCommand(ROW_IDENTIFY_DOWNLOADED));
    Ui().QueueOpenPaths({QString::fromStdString(first)});
    ASSERT_TRUE(Click(IDC_FILE1));
    Ui().QueueOpenPaths({QString::fromStdString(second)});
    ASSERT_TRUE(Click(IDC_FILE2));
    ASSERT_TRUE(Click(IDC_SEND));

    ASSERT_EQ(Ui().Messages().size(), 1u);
    EXPECT_TRUE(Ui().Messages()[0].text.startsWith(TOO_SHORT_PREFIX)) << Ui().Messages()[0].text.toStdString();
    EXPECT_TRUE(HostPackets(CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP).empty());
    EXPECT_TRUE(IsUsable(IDC_SEND));
}

// --- Files written ---------------------------------------------------------------------------

// A save that fails keeps the received record: the user saves it again elsewhere.
TEST_F(BadFileTest, FailedTemplateSavesLoseNothing)
{
    ASSERT_TRUE(Sim().EnrollFinger(1, 4));
    ASSERT_TRUE(Send(ROW_READ_TEMPLATE, "1"));
    ASSERT_TRUE(WaitForCommandDone());
    WriteAll(m_dir / "plainfile", {1, 2, 3});

    for (const std::string& bad : {m_dir / "plainfile/t.fpt", std::string("/dev/full"),
                                   m_dir / "missing/t.fpt"}) {
        Ui().Clear();
        Ui().QueueSavePath(QString::fromStdString(bad));
        ASSERT_TRUE(Click(IDC_FILE1)) << bad;
        EXPECT_EQ(Ui().MessageTexts(), QStringList{LoadQString(IDS_SAVE_FAILED)}) << bad;
    }
    Ui().Clear();
    Ui().QueueSavePath(QString::fromStdString(m_dir / "good.fpt"));
    ASSERT_TRUE(Click(IDC_FILE1));
    EXPECT_EQ(Ui().MessageTexts(), QStringList{LoadQString(IDS_SAVED)});
    EXPECT_EQ(ReadAll(m_dir / "good.fpt"), Sim().TemplateAt(1));
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"good.fpt", "plainfile"}));
}

// The bitmap of Up Image: a missing folder, a path below a file and a full disk.
TEST_F(BadFileTest, BitmapThatCannotBeWrittenIsReportedAndNoViewerOpens)
{
    Sim().SetImageSize(32, 16);
    WriteAll(m_dir / "plainfile", {1});
    for (const std::string& bad : {m_dir / "missing/finger.bmp", m_dir / "plainfile/finger.bmp",
                                   std::string("/dev/full")}) {
        Ui().Clear();
        Ui().QueueSavePath(QString::fromStdString(bad));
        ASSERT_TRUE(Send(ROW_UP_IMAGE)) << bad;
        ASSERT_TRUE(WaitForCommandDone()) << bad;
        EXPECT_EQ(Result(), LoadQString(IDS_IMAGE_RECEIVED)) << bad;
        ASSERT_EQ(Ui().Messages().size(), 1u) << bad;
        EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONERROR) << bad;
        EXPECT_FALSE(Ui().Messages()[0].text.isEmpty());
        EXPECT_TRUE(Ui().ModalDialogTitles().isEmpty()) << "no viewer for a file that was not written";
        EXPECT_TRUE(IsUsable(IDC_SEND));
    }
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"plainfile"});
}

// Upload All into a folder that cannot hold files: every template is named as not saved, and
// the module keeps them all.
TEST_F(BadFileTest, UploadIntoAFolderThatCannotBeWrittenNamesEveryTemplate)
{
    for (int slot : {2, 5})
        ASSERT_TRUE(Sim().EnrollFinger(slot, slot));
    WriteAll(m_dir / "plainfile", {1});
    ASSERT_TRUE(SelectCommand(ROW_UPLOAD_ALL));
    Ui().QueueFolder(QString::fromStdString(m_dir / "plainfile"));
    ASSERT_TRUE(Click(IDC_FILE1));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker

    EXPECT_TRUE(Result().contains(LoadQString(IDS_COMPLETED))) << Result().toStdString();
    EXPECT_TRUE(Result().endsWith("Templates not saved : 2, 5")) << Result().toStdString();
    EXPECT_EQ(Sim().OccupiedSlots(), (std::vector<int>{2, 5}));
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"plainfile"});
    EXPECT_TRUE(WindowPort().IsOpen());
}

// --- Destinations that are no regular file ----------------------------------------------------

// A FIFO or a symbolic link where Save..., the bitmap save or Upload All is to put a file: the
// file is reported as not saved, nothing is written into the FIFO or through the link (the
// link's target keeps its content), the entry stays, no temporary is left, and the dialog does
// not wait on the FIFO (a writer that did would be let go after 2 s and caught).
struct DestinationCase
{
    const char* name;
    enum Place { SaveTemplate, SaveBitmap, UploadAll } place;
    bool fifo; // else a symbolic link to a regular file
};

void PrintTo(const DestinationCase& c, std::ostream* os)
{
    *os << c.name;
}

class DestinationTest : public BadFileTest, public ::testing::WithParamInterface<DestinationCase>
{
};

const DestinationCase DESTINATION_CASES[] = {
    {"FifoAsSaveTarget", DestinationCase::SaveTemplate, true},
    {"FifoAsBitmapTarget", DestinationCase::SaveBitmap, true},
    {"FifoInUploadFolder", DestinationCase::UploadAll, true},
    {"LinkAsSaveTarget", DestinationCase::SaveTemplate, false},
    {"LinkAsBitmapTarget", DestinationCase::SaveBitmap, false},
    {"LinkInUploadFolder", DestinationCase::UploadAll, false},
};

TEST_P(DestinationTest, IsReportedNotSavedAndLeftAsItWas)
{
    const DestinationCase& c = GetParam();
    for (int slot : {1, 2})
        ASSERT_TRUE(Sim().EnrollFinger(slot, slot));
    const std::string path = m_dir / "0001.fpt";
    const std::string target = m_dir / "target";
    const auto old = Pattern(300, 5);
    std::unique_ptr<FifoCatcher> fifo;
    if (c.fifo) {
        fifo = std::make_unique<FifoCatcher>(path);
        ASSERT_TRUE(fifo->Made());
    } else {
        WriteAll(target, old);
        ASSERT_EQ(::symlink("target", path.c_str()), 0);
    }

    std::vector<std::string> entries{"0001.fpt"};
    switch (c.place) {
    case DestinationCase::SaveTemplate:
        ASSERT_TRUE(Send(ROW_READ_TEMPLATE, "1"));
        ASSERT_TRUE(WaitForCommandDone());
        Ui().Clear();
        Ui().QueueSavePath(QString::fromStdString(path));
        ASSERT_TRUE(Click(IDC_FILE1));
        EXPECT_EQ(Ui().MessageTexts(), QStringList{LoadQString(IDS_SAVE_FAILED)});
        break;
    case DestinationCase::SaveBitmap:
        Sim().SetImageSize(32, 16);
        Ui().QueueSavePath(QString::fromStdString(path));
        ASSERT_TRUE(Send(ROW_UP_IMAGE));
        ASSERT_TRUE(WaitForCommandDone());
        EXPECT_EQ(Ui().MessageTexts(), QStringList{LoadQString(IDS_IMAGE_SAVE_FAILED)});
        EXPECT_TRUE(Ui().ModalDialogTitles().isEmpty()) << "no viewer for a file that was not written";
        break;
    case DestinationCase::UploadAll:
        ASSERT_TRUE(SelectCommand(ROW_UPLOAD_ALL));
        Ui().QueueFolder(QString::fromStdString(m_dir.Path()));
        ASSERT_TRUE(Click(IDC_FILE1));
        ASSERT_TRUE(Click(IDC_SEND));
        ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
        EXPECT_TRUE(Result().endsWith(LoadQString(IDS_COMPLETED) + "\r\nTemplates not saved : 1"))
            << Result().toStdString();
        EXPECT_EQ(ReadAll(m_dir / "0002.fpt"), Sim().TemplateAt(2));
        entries.push_back("0002.fpt");
        entries.push_back("manifest.json"); // every slot was read: the manifest names the gap
        break;
    }

    if (c.fifo) {
        EXPECT_EQ(fifo->BytesWritten(), 0u);
        EXPECT_TRUE(fifo->StillThere());
    } else {
        EXPECT_EQ(LinkTarget(path), "target");
        EXPECT_EQ(ReadAll(target), old);
        entries.push_back("target");
    }
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(m_dir.Entries(), entries);
    EXPECT_TRUE(IsUsable(IDC_COMMAND_LIST)); // (SEND waits for a row after Upload All)
    EXPECT_TRUE(WindowPort().IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Places, DestinationTest, ::testing::ValuesIn(DESTINATION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Download All ----------------------------------------------------------------------------

// Download All looks at every numbered file before it clears the module: one that cannot be
// read or whose size this model cannot take stops it with a message naming the file. Nothing is
// cleared or sent, the module keeps its templates, and no file changes.
struct DownloadCase
{
    const char* name;
    std::function<void(const std::string& path)> make; // what stands at 0002.fpt
    // The message, given the file's path.
    std::function<QString(const std::string& path)> message;
};

void PrintTo(const DownloadCase& c, std::ostream* os)
{
    *os << c.name;
}

class DownloadCheckTest : public BadFileTest, public ::testing::WithParamInterface<DownloadCase>
{
};

QString CannotRead(const std::string& path, const QString& reason)
{
    return FormatString(IDS_CANNOT_READ, path.c_str(), reason.toUtf8().constData());
}

QString BadSize(const std::string& path, int length)
{
    return FormatString(IDS_BAD_SIZE, path.c_str(), length, 498, 20480);
}

// A file the buffers hold but of another record than this module's: cut to fit, it would go in
// as a broken template.
QString OtherRecord(const std::string& path, int length)
{
    return FormatString(IDS_OTHER_RECORD, path.c_str(), length, 498);
}

const DownloadCase DOWNLOAD_CASES[] = {
    {"Empty", [](const std::string& p) { WriteAll(p, {}); },
     [](const std::string& p) { return BadSize(p, 0); }},
    {"OneByteShort", [](const std::string& p) { WriteAll(p, Pattern(497, 2)); },
     [](const std::string& p) { return BadSize(p, 497); }},
    {"LongerThanTheBuffer", [](const std::string& p) { WriteAll(p, Pattern(20481, 3)); },
     [](const std::string& p) { return BadSize(p, 20481); }},
    {"OneByteLong", [](const std::string& p) { WriteAll(p, Pattern(499, 4)); },
     [](const std::string& p) { return OtherRecord(p, 499); }},
    {"AKt41Template", [](const std::string& p) { WriteAll(p, Pattern(812, 5)); },
     [](const std::string& p) { return OtherRecord(p, 812); }},
    {"Folder", [](const std::string& p) { ::mkdir(p.c_str(), 0755); },
     [](const std::string& p) { return CannotRead(p, LoadQString(IDS_NOT_REGULAR)); }},
    {"Fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); },
     [](const std::string& p) { return CannotRead(p, LoadQString(IDS_NOT_REGULAR)); }},
    {"DanglingLink", [](const std::string& p) { ASSERT_EQ(::symlink("gone.fpt", p.c_str()), 0); },
     [](const std::string& p) { return CannotRead(p, QString::fromLocal8Bit(std::strerror(ENOENT))); }},
};

TEST_P(DownloadCheckTest, StopsBeforeClearingAndNamesTheFile)
{
    const DownloadCase& c = GetParam();
    for (int slot : {5, 7})
        ASSERT_TRUE(Sim().EnrollFinger(slot, slot));
    const auto five = Sim().TemplateAt(5), seven = Sim().TemplateAt(7);
    const auto good = Sim().FingerTemplate(6);
    WriteAll(m_dir / "0001.fpt", good);
    WriteAll(m_dir / "0003.fpt", good);
    const std::string path = m_dir / "0002.fpt";
    c.make(path);
    ASSERT_TRUE(SelectCommand(ROW_DOWNLOAD_ALL));
    Ui().QueueFolder(QString::fromStdString(m_dir.Path()));
    ASSERT_TRUE(Click(IDC_FILE1));
    Ui().Clear(); // the clearing warning
    Sim().ClearPacketLog();
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker

    ASSERT_EQ(Ui().Messages().size(), 1u) << Ui().MessageTexts().join(" | ").toStdString();
    EXPECT_EQ(Ui().Messages()[0].text, c.message(path));
    EXPECT_TRUE(Ui().Messages()[0].text.contains(QString::fromStdString(path)));
    EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONWARNING);
    EXPECT_TRUE(Sim().ReceivedPackets().empty()) << "nothing is cleared or written";
    EXPECT_EQ(Sim().OccupiedSlots(), (std::vector<int>{5, 7}));
    EXPECT_EQ(Sim().TemplateAt(5), five);
    EXPECT_EQ(Sim().TemplateAt(7), seven);
    EXPECT_EQ(ReadAll(m_dir / "0001.fpt"), good);
    EXPECT_EQ(ReadAll(m_dir / "0003.fpt"), good);
    EXPECT_TRUE(IsUsable(IDC_SEND));
    EXPECT_TRUE(IsEnabled(IDC_DISCONNECT));
    EXPECT_TRUE(WindowPort().IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Files, DownloadCheckTest, ::testing::ValuesIn(DOWNLOAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A numbered file whose number is no slot of the module (3000 slots here) would be left out
// without a word: Download All names it and clears nothing.
TEST_F(BadFileTest, DownloadRefusesAFileNumberedOutsideTheModuleBeforeClearing)
{
    ASSERT_TRUE(Sim().EnrollFinger(4, 4));
    WriteAll(m_dir / "0001.fpt", Sim().FingerTemplate(1));
    for (const char* name : {"3001.fpt", "0000.fpt"}) {
        SCOPED_TRACE(name);
        const std::string path = m_dir / name;
        WriteAll(path, Sim().FingerTemplate(2));
        ASSERT_TRUE(SelectCommand(ROW_DOWNLOAD_ALL));
        Ui().QueueFolder(QString::fromStdString(m_dir.Path()));
        ASSERT_TRUE(Click(IDC_FILE1));
        Ui().Clear(); // the clearing warning
        Sim().ClearPacketLog();
        ASSERT_TRUE(Click(IDC_SEND));
        ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker

        ASSERT_EQ(Ui().Messages().size(), 1u) << Ui().MessageTexts().join(" | ").toStdString();
        EXPECT_EQ(Ui().Messages()[0].text, FormatString(IDS_NOT_A_SLOT, path.c_str(), 3000));
        EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONWARNING);
        EXPECT_TRUE(Sim().ReceivedPackets().empty()) << "nothing is cleared or written";
        EXPECT_EQ(Sim().OccupiedSlots(), std::vector<int>{4});
        EXPECT_TRUE(IsUsable(IDC_SEND));
        ::unlink(path.c_str());
    }
}

// A folder that cannot be read (here: a regular file, or gone) is no empty folder: Download
// All would clear the module and write nothing.
TEST_F(BadFileTest, DownloadFromAFolderThatCannotBeReadClearsNothing)
{
    ASSERT_TRUE(Sim().EnrollFinger(4, 4));
    WriteAll(m_dir / "plainfile", {1});
    for (const std::string& folder : {m_dir / "plainfile", m_dir / "gone"}) {
        ASSERT_TRUE(SelectCommand(ROW_DOWNLOAD_ALL));
        Ui().QueueFolder(QString::fromStdString(folder));
        ASSERT_TRUE(Click(IDC_FILE1));
        Ui().Clear();
        Sim().ClearPacketLog();
        ASSERT_TRUE(Click(IDC_SEND));
        ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
        ASSERT_EQ(Ui().Messages().size(), 1u) << folder;
        EXPECT_TRUE(Ui().Messages()[0].text.contains(QString::fromStdString(folder)))
            << Ui().Messages()[0].text.toStdString();
        EXPECT_TRUE(Sim().ReceivedPackets().empty()) << folder;
        EXPECT_EQ(Sim().OccupiedSlots(), std::vector<int>{4});
        EXPECT_TRUE(IsUsable(IDC_SEND));
    }
}

} // namespace

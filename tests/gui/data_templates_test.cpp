// Template transfers end to end: the dialog, the real serial port and the simulated module.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/DialogFixture.h"
#include "platform/StringTable.h"
#include "protocol/Commands.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "support/DataTestFiles.h"
#include "support/ScriptedPort.h"
#include "protocol/Exchange.h"

using namespace datatest;

namespace {

// These are control IDs and command list rows in the form the fixture's Click, IsEnabled, TypeText
// and SelectCommand take them.
constexpr int IDC_FILE1 = 1002;
constexpr int IDC_FILE2 = 1004;
constexpr int IDC_PARAM = 1003;
constexpr int IDC_SEND = 1009;
constexpr int IDC_FP_CANCEL = 1005;

constexpr int ROW_GET_ENROLL_COUNT = 9;
constexpr int ROW_READ_TEMPLATE = 12;
constexpr int ROW_WRITE_TEMPLATE = 13;
constexpr int ROW_ENROLL_AND_STORE_IN_RAM = 26;
constexpr int ROW_GET_ENROLL_DATA = 27;
constexpr int ROW_GET_FEATURE_DATA = 28;
constexpr int ROW_VERIFY_DOWNLOADED = 29;
constexpr int ROW_IDENTIFY_DOWNLOADED = 30;

// Only the device name is set and every other option keeps its default. The name alone changes the
// template size the tests below see.
sim::ModuleOptions Model(const std::string& name)
{
    sim::ModuleOptions options;
    options.deviceName = name;
    return options;
}

} // namespace

class TemplateTransferTest : public DialogFixture
{
protected:
    // Packets of one command code and kind the module received from the host.
    std::vector<sim::PacketRecord> HostPackets(std::uint16_t code, std::uint16_t prefix)
    {
        std::vector<sim::PacketRecord> out;
        for (auto& p : Sim().ReceivedPackets())
            if (p.code == code && p.prefix == prefix)
                out.push_back(p);
        return out;
    }

    // The user picks a file with the button beside the first (or second) path box.
    bool ChooseFile(int button, const std::string& path)
    {
        // The path is queued before the click, because the click opens the file dialog, which
        // takes its answer from this queue.
        Ui().QueueOpenPaths({QString::fromStdString(path)});
        return Click(button);
    }

    bool SaveTo(const std::string& path)
    {
        Ui().QueueSavePath(QString::fromStdString(path));
        // The first file button saves once a template has been received, and before that it is
        // disabled.
        return Click(IDC_FILE1);
    }

    std::vector<std::uint8_t> TemplateData(std::size_t count)
    {
        // Copies the first count bytes of the dialog's template buffer, so count must not exceed
        // that buffer.
        return {Dlg().m_TemplateData, Dlg().m_TemplateData + count};
    }

    // Enroll And Store in RAM with the automatic finger, to its final answer.
    void EnrollInRam()
    {
        // A failing ASSERT in this void helper only leaves EnrollInRam, so the calling test goes
        // on.
        ASSERT_TRUE(SelectCommand(ROW_ENROLL_AND_STORE_IN_RAM));
        ASSERT_TRUE(Click(IDC_SEND));
        ASSERT_TRUE(WaitForCommandDone());
        // Get Enroll Data is accepted only while this flag is set.
        ASSERT_TRUE(Dlg().m_bRamEnrolled);
    }

    TempDir m_dir;
};

TEST_F(TemplateTransferTest, ReadTemplateThenSaveWritesTheRecord)
{
    ASSERT_TRUE(ConnectSimulator());
    ASSERT_TRUE(Sim().EnrollFinger(5, 3));
    ASSERT_TRUE(SelectCommand(ROW_READ_TEMPLATE));
    EXPECT_FALSE(IsEnabled(IDC_FILE1)); // nothing to save yet
    ASSERT_TRUE(TypeText(IDC_PARAM, "5"));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());

    EXPECT_EQ(Dlg().Result().Text(), FormatString(139, 5));
    // 496 is the template size for the default model, and the saved record below is two bytes
    // longer.
    EXPECT_EQ(WindowSession().nTemplateSize, 496);
    ASSERT_TRUE(IsEnabled(IDC_FILE1));

    const std::string path = m_dir / "five.fpt";
    // The old file is 2000 bytes, so matching the 498-byte record also proves that it was
    // truncated.
    WriteAll(path, Pattern(2000, 1)); // replaced without a question
    ASSERT_TRUE(SaveTo(path));
    EXPECT_EQ(ReadAll(path), Sim().TemplateAt(5));
    EXPECT_EQ(ReadAll(path).size(), 498u);
    EXPECT_EQ(Dlg().Panel().TemplatePath(), QString::fromStdString(path));
    ASSERT_FALSE(Ui().Messages().empty());
    EXPECT_EQ(Ui().Messages().back().text, LoadQString(106));
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"five.fpt"});
}

// A save that cannot complete says so, and leaves no part-written file behind. Tests run as
// root, for whom a read-only folder is writable: a regular file in the path, a full device and
// a file-size limit make the writes fail instead.
TEST_F(TemplateTransferTest, FailedSaveIsReportedAsFailure)
{
    ASSERT_TRUE(ConnectSimulator());
    ASSERT_TRUE(Sim().EnrollFinger(1, 1));
    ASSERT_TRUE(SelectCommand(ROW_READ_TEMPLATE));
    ASSERT_TRUE(TypeText(IDC_PARAM, "1"));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    ASSERT_TRUE(IsEnabled(IDC_FILE1));

    WriteAll(m_dir / "plainfile", {1, 2, 3});
    const std::string kept = m_dir / "kept.fpt";
    const auto old = Pattern(100, 2);
    WriteAll(kept, old);

    struct Case
    {
        std::string path;
        bool limitFileSize;
    };
    // The cases are a path under a regular file, a full device, and the existing kept.fpt with a
    // 200-byte size limit, which is smaller than a 498-byte record.
    for (const Case& c : {Case{m_dir / "plainfile/t.fpt", false}, Case{"/dev/full", false},
                          Case{kept, true}}) {
        Ui().Clear();
        {
            // The limit is held only inside this block, so it covers this one save and not the
            // checks that follow.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limitFileSize)
                limit = std::make_unique<FileSizeLimit>(200);
            ASSERT_TRUE(SaveTo(c.path));
        }
        ASSERT_EQ(Ui().Messages().size(), 1u) << c.path;
        EXPECT_EQ(Ui().Messages()[0].text, LoadQString(107)) << c.path;
        EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONERROR) << c.path;
    }
    // kept.fpt still holds its old 100 bytes although a write to it failed, and no partial file
    // was added to the folder.
    EXPECT_EQ(ReadAll(kept), old);
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"kept.fpt", "plainfile"}));
}

TEST_F(TemplateTransferTest, WriteTemplateSendsTheFirstRecordOfALongerFile)
{
    ASSERT_TRUE(ConnectSimulator());
    const std::string path = m_dir / "long.fpt";
    const auto content = Pattern(1000, 3);
    WriteAll(path, content);

    ASSERT_TRUE(SelectCommand(ROW_WRITE_TEMPLATE));
    EXPECT_FALSE(IsEnabled(IDC_PARAM)); // enabled once a file is chosen
    ASSERT_TRUE(ChooseFile(IDC_FILE1, path));
    ASSERT_TRUE(TypeText(IDC_PARAM, "7"));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());

    const auto commands = HostPackets(CMD_WRITE_TEMPLATE, PREFIX_CMD);
    ASSERT_EQ(commands.size(), 1u);
    // The file is 1000 bytes, but the command announces 498. The one data packet is 500 long:
    // Word(6) holds target index 7 and the record bytes follow from offset 8.
    EXPECT_EQ(commands[0].Word(6), 498); // the record length, not the file's
    const auto data = HostPackets(CMD_WRITE_TEMPLATE, PREFIX_CMD_DATA);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].len, 500);
    EXPECT_EQ(data[0].Word(6), 7);
    EXPECT_TRUE(std::equal(content.begin(), content.begin() + 498, data[0].bytes.begin() + 8));
    EXPECT_EQ(Sim().TemplateAt(7), std::vector<std::uint8_t>(content.begin(), content.begin() + 498));
    EXPECT_EQ(Dlg().Result().Text(), FormatString(139, 7));
    // The command's data field shows the index as four digits.
    EXPECT_EQ(Dlg().Packets().Command().dat, "0007");
}

TEST_F(TemplateTransferTest, PlxWriteTemplateGoesOutIn498ByteSlices)
{
    ASSERT_TRUE(ConnectSimulator(Model("PLX340T")));
    const std::string path = m_dir / "plx.fpt";
    const auto content = Pattern(19970, 4);
    WriteAll(path, content);

    ASSERT_TRUE(SelectCommand(ROW_WRITE_TEMPLATE));
    ASSERT_TRUE(ChooseFile(IDC_FILE1, path));
    ASSERT_TRUE(TypeText(IDC_PARAM, "3"));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());

    // The template size becomes the file length less two, 19970 - 2 = 19968, while the command
    // still announces the whole 19970.
    EXPECT_EQ(WindowSession().nTemplateSize, 19968);
    const auto commands = HostPackets(CMD_WRITE_TEMPLATE, PREFIX_CMD);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].Word(6), 19970);
    const auto data = HostPackets(CMD_WRITE_TEMPLATE, PREFIX_CMD_DATA);
    // In slices of 498, 40 full slices cover 19920 bytes and the 50 left make a 41st. Every packet
    // is 500 long and carries index 3.
    ASSERT_EQ(data.size(), 41u);
    for (std::size_t i = 0; i < data.size(); ++i) {
        EXPECT_EQ(data[i].len, 500) << i;
        EXPECT_EQ(data[i].Word(6), 3) << i;
        const std::size_t from = i * 498;
        // The last slice is compared only over its n = 50 bytes, which include the file's final
        // two.
        const std::size_t n = std::min<std::size_t>(498, content.size() - from);
        EXPECT_TRUE(std::equal(content.begin() + static_cast<long>(from),
                               content.begin() + static_cast<long>(from + n), data[i].bytes.begin() + 8))
            << "slice " << i;
    }
    // The module keeps the template; the file's last 2 bytes are the host's own.
    EXPECT_EQ(Sim().TemplateAt(3), std::vector<std::uint8_t>(content.begin(), content.begin() + 19968));
    EXPECT_EQ(Dlg().Result().Text(), FormatString(139, 3));
}

struct PlxModel
{
    const char* name;
    int templateSize;
};

class PlxTemplateRoundTripTest : public TemplateTransferTest, public ::testing::WithParamInterface<PlxModel>
{
};

// A template read in several data packets leaves the model's template size in force, so the
// saved file has the model's record size, and writing it back gives the module the same template.
TEST_P(PlxTemplateRoundTripTest, ReadSaveWriteKeepsTheTemplate)
{
    // The template is read as 5, saved, and written back as 6, and each step must keep the model's
    // template size.
    const int size = GetParam().templateSize;
    ASSERT_TRUE(ConnectSimulator(Model(GetParam().name)));
    ASSERT_TRUE(Sim().EnrollFinger(5, 3));
    ASSERT_TRUE(SelectCommand(ROW_READ_TEMPLATE));
    ASSERT_TRUE(TypeText(IDC_PARAM, "5"));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Dlg().Result().Text(), FormatString(139, 5));
    EXPECT_EQ(WindowSession().nTemplateSize, size);

    const std::string path = m_dir / "plx.fpt";
    ASSERT_TRUE(SaveTo(path));
    const auto saved = ReadAll(path);
    // The file is the template plus two bytes, and its first size bytes are the module's template.
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(size) + 2);
    const auto kept = Sim().TemplateAt(5);
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(size));
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), saved.begin()));

    ASSERT_TRUE(SelectCommand(ROW_WRITE_TEMPLATE));
    ASSERT_TRUE(ChooseFile(IDC_FILE1, path));
    ASSERT_TRUE(TypeText(IDC_PARAM, "6"));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Dlg().Result().Text(), FormatString(139, 6));
    EXPECT_EQ(WindowSession().nTemplateSize, size);
    EXPECT_EQ(Sim().TemplateAt(6), kept);
}

INSTANTIATE_TEST_SUITE_P(Models, PlxTemplateRoundTripTest,
                         ::testing::Values(PlxModel{"PLX340T", 19968}, PlxModel{"PLX290", 10080}),
                         [](const ::testing::TestParamInfo<PlxModel>& info) {
                             // Test names come from the model name, so names may use only letters,
                             // digits and underscores, as gtest requires.
                             return std::string(info.param.name);
                         });

// Template files that no buffer can take are refused before anything is sent: longer than the
// 20480-byte buffer, or (on a PLX model) a size whose last slice would be read past it.
TEST_F(TemplateTransferTest, TemplateFilesBeyondTheBuffersAreRefused)
{
    ASSERT_TRUE(ConnectSimulator(Model("PLX340T")));
    const int sizeBefore = WindowSession().nTemplateSize;
    // The template is the file length minus two, cut into 498-byte slices. 20421 leaves 20419 = 41
    // x 498 + 1, so a 42nd slice would read bytes 20418 to 20915, past 20480. 20480 and longer are
    // refused as well.
    for (std::size_t length : {std::size_t{20421}, std::size_t{20480}, std::size_t{20481},
                               std::size_t{40000}}) {
        const std::string path = m_dir / ("t" + std::to_string(length) + ".fpt");
        WriteAll(path, Pattern(length, 5));
        Ui().Clear();
        ASSERT_TRUE(SelectCommand(ROW_WRITE_TEMPLATE));
        ASSERT_TRUE(ChooseFile(IDC_FILE1, path));
        ASSERT_TRUE(TypeText(IDC_PARAM, "1"));
        // Nothing is awaited here, because the refusal is a warning given before any command
        // starts.
        ASSERT_TRUE(Click(IDC_SEND));
        ASSERT_EQ(Ui().Messages().size(), 1u) << length;
        EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONWARNING);
        EXPECT_EQ(WindowSession().nTemplateSize, sizeBefore) << length;
        EXPECT_TRUE(IsEnabled(IDC_SEND)) << length; // ready for the next try
    }
    EXPECT_TRUE(HostPackets(CMD_WRITE_TEMPLATE, PREFIX_CMD).empty());

    // The largest template whose slices stay inside the buffer still goes out: 41 slices.
    const std::string path = m_dir / "edge.fpt";
    // 20420 - 2 = 20418 = 41 x 498 exactly, so the last slice ends at 20418, inside the buffer.
    WriteAll(path, Pattern(20420, 6));
    ASSERT_TRUE(SelectCommand(ROW_WRITE_TEMPLATE));
    ASSERT_TRUE(ChooseFile(IDC_FILE1, path));
    ASSERT_TRUE(TypeText(IDC_PARAM, "1"));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(WindowSession().nTemplateSize, 20418);
    EXPECT_EQ(HostPackets(CMD_WRITE_TEMPLATE, PREFIX_CMD_DATA).size(), 41u);
}

TEST_F(TemplateTransferTest, GetEnrollDataOnlyRightAfterEnrollAndStoreInRam)
{
    ASSERT_TRUE(ConnectSimulator());
    EnrollInRam();

    ASSERT_TRUE(SelectCommand(ROW_GET_ENROLL_DATA));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Dlg().Result().Text(), LoadQString(158));
    // The RAM enrollment's template fills the first 498 bytes of m_TemplateData, matches the
    // simulator's template for finger 1, and saves like a read template.
    EXPECT_EQ(TemplateData(498), Sim().FingerTemplate(1));
    const std::string path = m_dir / "ram.fpt";
    ASSERT_TRUE(SaveTo(path));
    EXPECT_EQ(ReadAll(path), Sim().FingerTemplate(1));

    // It may be repeated; any other command in between withdraws it.
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(HostPackets(CMD_GET_ENROLL_DATA, PREFIX_CMD).size(), 2u);
    ASSERT_TRUE(SelectCommand(ROW_GET_ENROLL_COUNT));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    Ui().Clear();
    ASSERT_TRUE(SelectCommand(ROW_GET_ENROLL_DATA));
    ASSERT_TRUE(Click(IDC_SEND));
    // After Get Enroll Count the request is refused locally with error 179, and no third command
    // packet goes out.
    ASSERT_EQ(Ui().Messages().size(), 1u);
    EXPECT_EQ(Ui().Messages()[0].text, LoadQString(179));
    EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONERROR);
    EXPECT_EQ(HostPackets(CMD_GET_ENROLL_DATA, PREFIX_CMD).size(), 2u);
    EXPECT_TRUE(IsEnabled(IDC_SEND));
}

TEST_F(TemplateTransferTest, GetFeatureDataReceivesItsDataOnTheWorker)
{
    ASSERT_TRUE(ConnectSimulator());
    ASSERT_TRUE(SelectCommand(ROW_GET_FEATURE_DATA));
    ASSERT_TRUE(Click(IDC_SEND));
    // The transfer belongs to the runner until it reports.
    EXPECT_FALSE(Dlg().m_bCmdDone);
    // This is checked before waiting: Click returns while the transfer still runs with 113 shown.
    // Only the finished answer brings 158, the template data and the save button.
    EXPECT_EQ(Dlg().Result().Text(), LoadQString(113));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Dlg().Result().Text(), LoadQString(158));
    EXPECT_EQ(TemplateData(498), Sim().FingerTemplate(1));
    EXPECT_TRUE(IsEnabled(IDC_FILE1));
    EXPECT_FALSE(IsEnabled(IDC_FP_CANCEL));
}

TEST_F(TemplateTransferTest, VerifyDownloadedFeatureSendsTheRecordAlone)
{
    ASSERT_TRUE(ConnectSimulator());
    const std::string path = m_dir / "one.fpt";
    const auto record = Sim().FingerTemplate(1);
    WriteAll(path, record);

    ASSERT_TRUE(SelectCommand(ROW_VERIFY_DOWNLOADED));
    ASSERT_TRUE(ChooseFile(IDC_FILE1, path));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());

    EXPECT_EQ(Dlg().Result().Text(), LoadQString(168));
    const auto commands = HostPackets(CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, PREFIX_CMD);
    ASSERT_EQ(commands.size(), 1u);
    // Unlike Write Template, this data packet carries no index word: it is exactly 498 long and
    // the record starts at offset 6.
    EXPECT_EQ(commands[0].Word(6), 498);
    const auto data = HostPackets(CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, PREFIX_CMD_DATA);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].len, 498);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), data[0].bytes.begin() + 6));
    EXPECT_TRUE(IsEnabled(IDC_FILE1));
}

TEST_F(TemplateTransferTest, IdentifyDownloadedFeatureSendsBothFilesByIndex)
{
    ASSERT_TRUE(ConnectSimulator());
    const std::string first = m_dir / "a.fpt", second = m_dir / "b.fpt";
    WriteAll(first, Sim().FingerTemplate(2));
    WriteAll(second, Sim().FingerTemplate(1));

    ASSERT_TRUE(SelectCommand(ROW_IDENTIFY_DOWNLOADED));
    ASSERT_TRUE(ChooseFile(IDC_FILE1, first));
    ASSERT_TRUE(ChooseFile(IDC_FILE2, second));
    // Finger 1 is placed, and its template is the one in the second file.
    Sim().PlaceFinger(1);
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());

    EXPECT_EQ(Dlg().Result().Text(), LoadQString(170));
    const auto data = HostPackets(CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, PREFIX_CMD_DATA);
    ASSERT_EQ(data.size(), 2u);
    // Each file goes in its own 500-byte packet with its position in Word(6): the first file as 1
    // and the second as 2.
    for (int i = 0; i < 2; ++i) {
        const auto expected = Sim().FingerTemplate(i == 0 ? 2 : 1);
        EXPECT_EQ(data[i].len, 500);
        EXPECT_EQ(data[i].Word(6), i + 1);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data[i].bytes.begin() + 8)) << i;
    }
    EXPECT_TRUE(IsEnabled(IDC_FP_CANCEL));
}

TEST_F(TemplateTransferTest, IdentifyWithoutSecondFileSendsNothing)
{
    ASSERT_TRUE(ConnectSimulator());
    const std::string first = m_dir / "a.fpt";
    WriteAll(first, Sim().FingerTemplate(2));
    ASSERT_TRUE(SelectCommand(ROW_IDENTIFY_DOWNLOADED));
    ASSERT_TRUE(ChooseFile(IDC_FILE1, first));
    ASSERT_TRUE(Click(IDC_SEND));
    // With only the first file chosen, string 138 is shown, no command is sent and Send stays
    // usable.
    ASSERT_EQ(Ui().MessageTexts().size(), 1);
    EXPECT_EQ(Ui().MessageTexts()[0], LoadQString(138));
    EXPECT_TRUE(HostPackets(CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, PREFIX_CMD).empty());
    EXPECT_TRUE(IsEnabled(IDC_SEND));
}

// This runs once for each downloaded-feature row on a PLX290, using a file of 10082 bytes.
class PlxDownloadedFeatureTest : public TemplateTransferTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(PlxDownloadedFeatureTest, RefusedAsUnsupported)
{
    ASSERT_TRUE(ConnectSimulator(Model("PLX290")));
    const std::string path = m_dir / "a.fpt";
    WriteAll(path, Pattern(10082, 7));
    ASSERT_TRUE(SelectCommand(GetParam()));
    ASSERT_TRUE(ChooseFile(IDC_FILE1, path));
    ASSERT_TRUE(Click(IDC_SEND));
    // Both rows are refused on this model with warning 287, before a command packet of either kind
    // goes out.
    ASSERT_EQ(Ui().Messages().size(), 1u);
    EXPECT_EQ(Ui().Messages()[0].text, LoadQString(287));
    EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONWARNING);
    EXPECT_TRUE(HostPackets(CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, PREFIX_CMD).empty());
    EXPECT_TRUE(HostPackets(CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, PREFIX_CMD).empty());
    EXPECT_TRUE(IsEnabled(IDC_SEND));
}

INSTANTIATE_TEST_SUITE_P(Rows, PlxDownloadedFeatureTest,
                         ::testing::Values(ROW_VERIFY_DOWNLOADED, ROW_IDENTIFY_DOWNLOADED));

// A module announcing a template size that is negative or cannot fit the 20480-byte buffers is
// refused as "Invalid Parameter" before its data phase; the data it sends is dropped, and the
// template size in force stays.
TEST_F(TemplateTransferTest, AnnouncedTemplateSizesBeyondTheBuffersAreRefused)
{
    struct Case
    {
        std::uint16_t code;
        std::uint16_t announced;
    };
    // There are two announcements too small and two too large, for each of the commands that
    // receive a template.
    for (const Case& c : {Case{CMD_READ_TEMPLATE, 2}, Case{CMD_READ_TEMPLATE, 20484},
                          Case{CMD_GET_ENROLL_DATA, 1}, Case{CMD_GET_ENROLL_DATA, 20482}}) {
        ScriptedPort port;
        port.Queue(SuccessAnswer(c.code, c.announced));
        port.Queue(DataAnswer(c.code, 1000, 0x11));
        SetWindowSessionPort(&port);
        // The parameter gives Read Template an index, and m_bRamEnrolled is set so that Get Enroll
        // Data is not refused before it reads its answer.
        Dlg().Panel().SetParam("1");
        Dlg().m_bRamEnrolled = true;
        if (c.code == CMD_READ_TEMPLATE)
            Dlg().OnReadTemplate();
        else
            Dlg().OnGetEnrollData();
        // EXPECT rather than ASSERT, so the session is always detached from this loop's port
        // before the port is destroyed.
        EXPECT_TRUE(WaitForCommandDone());
        SetWindowSessionPort(nullptr);

        EXPECT_EQ(Dlg().Result().Text(),
                  LoadQString(140) + QString::fromUtf8(GetErrorMessage(RESULT_INVALID_PARAMETER).c_str()))
            << c.announced;
        // The 1000-byte data answer was drained, the size stays at the default model's 496, and
        // with no template received there is nothing to save.
        EXPECT_EQ(port.Unread(), 0u) << c.announced;
        EXPECT_EQ(WindowSession().nTemplateSize, 496) << c.announced;
        EXPECT_FALSE(IsEnabled(IDC_FILE1)) << c.announced;
    }
}

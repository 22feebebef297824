// Faults of the module during the bulk transfers, through the dialog and the simulated module.
// Upload All Templates meets the fault in the second template it reads; Download All Templates
// in the module's answer to the second template it writes. Both run on the dialog thread: a
// packet that fails the check ends the transfer in a disconnect; Upload All then says where it
// stopped and which templates it saved, Download All which templates it wrote, every one of the
// folder it did not (tried or not), and the one whose answer never came as uncertain. Each case:
// what is in the folder afterwards (the templates read before the fault, whole; an older file of
// the faulted template untouched; no temporary file), what is in the module, and the transfer
// completing once connected again.
#include "support/DataTestFiles.h"
#include "support/FaultFixture.h"

namespace {

using sim::FaultKind;
using sim::FaultPhase;

constexpr int ROW_UPLOAD_ALL = 35;
constexpr int ROW_DOWNLOAD_ALL = 36;
constexpr int IDS_COMPLETED = 286; // "Operations Completed!"
constexpr int IDS_UPLOAD_STOPPED = 924; // "Upload All Templates stopped at template %d: ..."
constexpr int IDS_SAVED_LIST = 925;     // "\r\nTemplates saved : "
constexpr int IDS_DOWNLOAD_STOPPED = 1302; // "Download All Templates stopped at template %d: ..."
constexpr int IDS_WRITTEN_LIST = 1123;     // "\r\nTemplates written : "
constexpr int IDS_NOT_WRITTEN_LIST = 909;  // "\r\nTemplates not written : "
constexpr int IDS_UNCERTAIN = 1308;        // "\r\nTemplate %d: no answer came, so the module may ..."

class BulkFaultTest : public FaultFixture, public ::testing::WithParamInterface<FaultCase>
{
protected:
    // Chooses the folder of the selected bulk row with its button, as the user does.
    void ChooseFolder(int row)
    {
        ASSERT_TRUE(SelectCommand(row));
        Ui().QueueFolder(QString::fromStdString(m_dir.Path()));
        ASSERT_TRUE(Click(1002));
    }

    bool Completed() { return Result().contains(LoadQString(IDS_COMPLETED)); }

    // ExpectOutcome for a transfer that reports where it stopped: the case's messages, then the
    // report as a warning.
    void ExpectOutcomeThenReport(const FaultCase& c, const QString& report)
    {
        QStringList expected;
        for (int id : c.messages)
            expected << LoadQString(id);
        expected << report;
        QStringList shown = Ui().MessageTexts();
        if (c.kind == sim::FaultKind::ClosePty) {
            // The read may or may not meet the hang-up before the half packet times out.
            expected.removeAll(LoadQString(IDS_CHECK_CONNECTION));
            shown.removeAll(LoadQString(IDS_CHECK_CONNECTION));
        }
        EXPECT_EQ(shown, expected);
        if (!Ui().Messages().empty()) {
            EXPECT_EQ(Ui().Messages().back().flags, MB_ICONWARNING);
        }
        EXPECT_EQ(Disconnected(), c.disconnect) << "result box: " << Result().toStdString();
        EXPECT_EQ(Sim().FaultsFired(), 1) << "the fault did not hit the phase under test";
    }

    datatest::TempDir m_dir;
};

using UploadFaultTest = BulkFaultTest;

const FaultCase UPLOAD_CASES[] = {
    {"BadChecksum", FaultKind::BadChecksum, {}, true},
    {"ShortPacket", FaultKind::ShortPacket, {}, true},
    {"OversizedLen", FaultKind::OversizedLen, {}, true},
    {"WrongRcm", FaultKind::WrongRcm, {}, true},
    // In place of the answer to Get Template Status of the second slot.
    {"Unsupported", FaultKind::Unsupported, {}, true},
    // The one slow case here: the template data is awaited for the standard 15 s.
    {"Silence", FaultKind::Silence, {185}, true, STANDARD_WAIT_MS},
    {"PortClosed", FaultKind::ClosePty, {}, true},
};

TEST_P(UploadFaultTest, FilesBeforeTheFaultAreWholeAndAnOlderFileStays)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(ConnectFaultModule());
    for (int slot = 1; slot <= 3; ++slot)
        ASSERT_TRUE(Sim().EnrollFinger(slot, slot));
    const auto older = datatest::Pattern(498, 9);
    datatest::WriteAll(m_dir / "0002.fpt", older);
    ChooseFolder(ROW_UPLOAD_ALL);

    if (c.kind == FaultKind::Unsupported)
        Arm(c.kind, FaultPhase::Response, CMD_GET_TEMPLATE_STATUS, 1);
    else
        Arm(c.kind, FaultPhase::DataPacket, CMD_READ_TEMPLATE, 1);
    ASSERT_TRUE(Click(1009));
    ASSERT_TRUE(WaitSettled(c.waitMs + MARGIN_MS));
    ExpectOutcomeThenReport(c, FormatString(IDS_UPLOAD_STOPPED, 2) + LoadQString(IDS_SAVED_LIST) + "1");
    EXPECT_FALSE(Completed());
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"0001.fpt", "0002.fpt"}));
    EXPECT_EQ(datatest::ReadAll(m_dir / "0001.fpt"), Sim().TemplateAt(1));
    EXPECT_EQ(datatest::ReadAll(m_dir / "0002.fpt"), older);

    ExpectUsableAgain();
    ChooseFolder(ROW_UPLOAD_ALL);
    ASSERT_TRUE(Click(1009));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
    EXPECT_TRUE(Completed()) << Result().toStdString();
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(datatest::ReadAll(m_dir / QString::asprintf("%04d.fpt", slot).toStdString()),
                  Sim().TemplateAt(slot));
}

INSTANTIATE_TEST_SUITE_P(Faults, UploadFaultTest, ::testing::ValuesIn(UPLOAD_CASES), FaultCaseName);

using DownloadFaultTest = BulkFaultTest;

// The module's answer to the data is the 12-byte packet of a single Write Template, whose
// short form (a header alone, then the standard time-out) faults_data_test shows.
const FaultCase DOWNLOAD_CASES[] = {
    {"BadChecksum", FaultKind::BadChecksum, {}, true},
    {"WrongRcm", FaultKind::WrongRcm, {}, true},
    // In place of the answer to the Write Template command of the second file.
    {"Unsupported", FaultKind::Unsupported, {}, true},
    {"PortClosed", FaultKind::ClosePty, {}, true},
};

TEST_P(DownloadFaultTest, TemplatesBeforeTheFaultAreInTheModuleAndTheFilesStay)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(ConnectFaultModule());
    std::vector<std::vector<std::uint8_t>> records;
    for (int n = 1; n <= 3; ++n) {
        records.push_back(Sim().FingerTemplate(n));
        datatest::WriteAll(m_dir / QString::asprintf("%04d.fpt", n).toStdString(), records.back());
    }
    ChooseFolder(ROW_DOWNLOAD_ALL);

    if (c.kind == FaultKind::Unsupported)
        Arm(c.kind, FaultPhase::Response, CMD_WRITE_TEMPLATE, 1);
    else
        Arm(c.kind, FaultPhase::DataPacket, CMD_WRITE_TEMPLATE, 1);
    ASSERT_TRUE(Click(1009));
    ASSERT_TRUE(WaitSettled(c.waitMs + MARGIN_MS));
    // The module that answered "unsupported" did not store template 2. One whose answer never
    // came whole may have: template 2 is named as uncertain, not as not written.
    const bool answered = c.kind == FaultKind::Unsupported;
    const QString notWritten = answered ? LoadQString(IDS_NOT_WRITTEN_LIST) + "2, 3"
                                        : LoadQString(IDS_NOT_WRITTEN_LIST) + "3" + FormatString(IDS_UNCERTAIN, 2);
    ExpectOutcomeThenReport(c, FormatString(IDS_DOWNLOAD_STOPPED, 2) + LoadQString(IDS_WRITTEN_LIST) +
                                   "1" + notWritten);
    EXPECT_FALSE(Completed());
    EXPECT_EQ(Sim().TemplateAt(1), records[0]);
    if (answered)
        EXPECT_TRUE(Sim().TemplateAt(2).empty());
    else
        EXPECT_TRUE(Sim().TemplateAt(2).empty() || Sim().TemplateAt(2) == records[1]);
    EXPECT_TRUE(Sim().TemplateAt(3).empty());
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(datatest::ReadAll(m_dir / QString::asprintf("%04d.fpt", n).toStdString()),
                  records[static_cast<std::size_t>(n - 1)]);

    ExpectUsableAgain();
    ChooseFolder(ROW_DOWNLOAD_ALL);
    ASSERT_TRUE(Click(1009));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
    EXPECT_TRUE(Completed()) << Result().toStdString();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(Sim().TemplateAt(n), records[static_cast<std::size_t>(n - 1)]);
}

INSTANTIATE_TEST_SUITE_P(Faults, DownloadFaultTest, ::testing::ValuesIn(DOWNLOAD_CASES), FaultCaseName);

} // namespace

// Upload All and Download All on a worker: the window goes on answering while they run, the
// progress bar counts the templates, and FP CANCEL stops them between templates, every file
// and every slot it leaves whole.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/StringTable.h"
#include "protocol/Commands.h"
#include "support/DataTestFiles.h"
#include "support/DialogFixture.h"

using namespace datatest;

namespace {

constexpr int IDC_FILE1 = 1002;
constexpr int IDC_SEND = 1009;
constexpr int IDC_FP_CANCEL = 1005;
constexpr int IDC_PROGRESS = 1080;
constexpr int ROW_UPLOAD_ALL = 35;
constexpr int ROW_DOWNLOAD_ALL = 36;
constexpr int TEMPLATES = 40;      // at 115200 baud about 2 s of transfer
constexpr int STOP_AFTER = 5;      // FP CANCEL once this many templates have moved

std::string FileName(int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "%04d.fpt", n);
    return name;
}

struct StopCase
{
    const char* name;
    bool upload;
};

class BulkBackgroundTest : public DialogFixture, public ::testing::WithParamInterface<StopCase>
{
protected:
    QProgressBar* Bar() { return qobject_cast<QProgressBar*>(Dlg().GetDlgItem(IDC_PROGRESS)); }

    std::vector<int> FilesIn(const std::string& folder)
    {
        std::vector<int> numbers;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            numbers.push_back(std::stoi(entry.path().stem().string()));
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    TempDir m_dir;
};

TEST_P(BulkBackgroundTest, TheWindowAnswersMeanwhileAndFpCancelStopsBetweenTemplates)
{
    const StopCase& c = GetParam();
    sim::ModuleOptions options;
    options.pacing = true;
    ASSERT_TRUE(ConnectSimulator(options));
    ASSERT_NE(Bar(), nullptr);
    EXPECT_FALSE(Bar()->isVisible());
    for (int slot = 1; slot <= TEMPLATES; ++slot) {
        if (c.upload)
            ASSERT_TRUE(Sim().EnrollFinger(slot, slot));
        else
            WriteAll(m_dir / FileName(slot), Sim().FingerTemplate(slot));
    }
    ASSERT_TRUE(SelectCommand(c.upload ? ROW_UPLOAD_ALL : ROW_DOWNLOAD_ALL));
    Ui().QueueFolder(QString::fromStdString(m_dir.Path()));
    ASSERT_TRUE(Click(IDC_FILE1));

    // A timer of the window's thread fires while the transfer runs: the thread is free.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!Dlg().m_bCmdDone)
            ++ticks;
    });
    timer.start(10);
    ASSERT_TRUE(Click(IDC_SEND));
    EXPECT_FALSE(Dlg().m_bCmdDone) << "the handler returned before the transfer ended";
    ASSERT_TRUE(WaitUntil([&] { return Bar()->isVisible() && Bar()->value() >= STOP_AFTER; }, 20000));
    EXPECT_EQ(Bar()->maximum(), TEMPLATES);
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(IsEnabled(IDC_FP_CANCEL));
    EXPECT_FALSE(IsEnabled(IDC_SEND));
    ASSERT_TRUE(Click(IDC_FP_CANCEL));
    ASSERT_TRUE(WaitForCommandDone(20000));

    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_FALSE(IsEnabled(IDC_FP_CANCEL));
    const std::vector<sim::PacketRecord> received = Sim().ReceivedPackets();
    EXPECT_TRUE(std::none_of(received.begin(), received.end(),
                             [](const sim::PacketRecord& p) { return p.code == CMD_FP_CANCEL; }))
        << "a stop between templates sends the module nothing";

    // Stopped part-way, and what was moved is whole.
    std::vector<int> moved;
    if (c.upload) {
        moved = FilesIn(m_dir.Path());
        for (int slot : moved)
            EXPECT_EQ(ReadAll(m_dir / FileName(slot)), Sim().TemplateAt(slot)) << slot;
    } else {
        for (int slot = 1; slot <= TEMPLATES; ++slot) {
            if (Sim().TemplateAt(slot).empty())
                continue;
            EXPECT_EQ(Sim().TemplateAt(slot), Sim().FingerTemplate(slot)) << slot;
            moved.push_back(slot);
        }
    }
    ASSERT_GE(moved.size(), static_cast<std::size_t>(STOP_AFTER));
    ASSERT_LT(moved.size(), static_cast<std::size_t>(TEMPLATES));

    // The result box says so and lists what was moved.
    QString list;
    for (int n : moved)
        list += (list.isEmpty() ? "" : ", ") + QString::number(n);
    const QString result = Dlg().Result().Text();
    EXPECT_TRUE(result.contains(FormatString(1122, static_cast<int>(moved.size()), TEMPLATES)))
        << result.toStdString();
    EXPECT_TRUE(result.endsWith(LoadQString(c.upload ? 925 : 1123) + list)) << result.toStdString();
    EXPECT_FALSE(result.contains(LoadQString(286))) << "not reported as completed";

    // The module is usable at once.
    ASSERT_TRUE(SelectCommand(9)); // Get Enroll Count
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Dlg().Packets().Response().ret, "0000");
}

const StopCase STOP_CASES[] = {{"UploadAll", true}, {"DownloadAll", false}};

INSTANTIATE_TEST_SUITE_P(Stop, BulkBackgroundTest, ::testing::ValuesIn(STOP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A transfer's steps on the screen: the window paints them at the screen's pace, yet the result
// box shows every progress line (in order, none replaced unseen), the packet view ends with the
// transfer's last command packet, and the closing text comes after them.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QProgressBar>

#include "app/KelvaneDlg.h"
#include "platform/StringTable.h"
#include "platform/WidgetText.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "support/DataTestFiles.h"
#include "support/DialogFixture.h"

using namespace datatest;

namespace {

constexpr int IDC_FILE1 = 1002;
constexpr int IDC_SEND = 1009;
constexpr int IDC_CMD_PACKET = 1010;
constexpr int IDC_RESULT = 1028;
constexpr int IDC_PROGRESS = 1080;
constexpr int TEMPLATES = 40;

// The result box's text every time it is painted.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget* widget) : m_widget(widget) { m_widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            m_painted << kelvane::WidgetText(m_widget);
        return false;
    }
    QStringList m_painted;

private:
    QWidget* m_widget;
};

struct DirectionCase
{
    const char* name;
    int row;             // Upload All or Download All
    std::uint16_t last;  // the code of the last command packet the view shows; 0: none
};

} // namespace

class TransferDisplayTest : public DialogFixture, public ::testing::WithParamInterface<DirectionCase>
{
};

TEST_P(TransferDisplayTest, EveryLineIsShownInOrderAndTheViewEndsWithTheLastCommand)
{
    const DirectionCase c = GetParam();
    TempDir dir;
    ASSERT_TRUE(ConnectSimulator());
    for (int slot = 1; slot <= TEMPLATES; ++slot)
        ASSERT_TRUE(Sim().EnrollFinger(slot, slot));
    if (c.row == 36) { // Download All takes the files an Upload All left
        for (int slot = 1; slot <= TEMPLATES; ++slot) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d.fpt", slot);
            WriteAll(dir / name, Sim().TemplateAt(slot));
        }
    }
    ASSERT_TRUE(SelectCommand(c.row));
    Ui().QueueFolder(QString::fromStdString(dir.Path()));
    ASSERT_TRUE(Click(IDC_FILE1));
    Ui().Clear();
    PaintRecorder paints(Dlg().GetDlgItem(IDC_RESULT));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone(60000));

    const QString done = LoadQString(286);
    EXPECT_TRUE(Dlg().Result().Text().endsWith(done)) << Dlg().Result().Text().toStdString();
    EXPECT_TRUE(Ui().Messages().empty());
    // Each line was painted before the closing text, and the lines came in order.
    int seen = 0;
    for (const QString& painted : paints.m_painted) {
        if (painted.contains(done))
            break;
        for (int n = seen + 1; n <= TEMPLATES && painted.contains(FormatString(139, n) + "\n"); ++n)
            seen = n;
    }
    EXPECT_EQ(seen, TEMPLATES);
    EXPECT_EQ(Text(IDC_RESULT), Dlg().Result().Text());

    EXPECT_FALSE(Dlg().GetDlgItem(IDC_PROGRESS)->isVisible());
    if (c.last == 0)
        return; // Download All shows no packet of its own
    // The packet view shows the transfer's last command packet, whole.
    std::vector<sim::PacketRecord> commands;
    for (const sim::PacketRecord& p : Sim().ReceivedPackets())
        if (p.code == c.last && (p.prefix == PREFIX_CMD || p.prefix == PREFIX_CMD_DATA))
            commands.push_back(p);
    ASSERT_FALSE(commands.empty());
    const std::vector<std::uint8_t>& last = commands.back().bytes;
    EXPECT_EQ(Text(IDC_CMD_PACKET), CPacketViews::HexDump(last.data(), static_cast<int>(last.size())));
}

INSTANTIATE_TEST_SUITE_P(Directions, TransferDisplayTest,
                         ::testing::Values(DirectionCase{"UploadAll", 35, CMD_READ_TEMPLATE},
                                           DirectionCase{"DownloadAll", 36, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

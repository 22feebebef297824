// The main window resized: at its default size every control stays where the form puts it;
// larger, the result box and the two packet views take the room, every control stays inside its
// group box, and no control covers one it did not cover before.
#include <gtest/gtest.h>

#include <QMap>
#include <QRect>
#include <QSet>
#include <QWidget>

#include "support/DialogFixture.h"

namespace {

constexpr int IDC_CMD_PACKET = 1010;
constexpr int IDC_RESP_PACKET = 1017;
constexpr int IDC_RESULT = 1028;
// The group boxes: communication, send command, result, command packet, response packet.
const QStringList kGroups = {QStringLiteral("groupCommunication"), QStringLiteral("ctl1019"),
                             QStringLiteral("ctl1036"), QStringLiteral("ctl1016"),
                             QStringLiteral("ctl1023")};

using Geometries = QMap<QString, QRect>;

Geometries ControlGeometries(const QWidget& window)
{
    Geometries geometries;
    for (const QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            geometries.insert(child->objectName(), child->geometry());
    return geometries;
}

// "a b" for every two controls that overlap (a group box and a control inside it aside), and
// "in g c" for every control c inside group box g.
QSet<QString> Relations(const Geometries& geometries)
{
    QSet<QString> relations;
    const QStringList names = geometries.keys();
    for (const QString& a : names) {
        for (const QString& b : names) {
            if (a >= b)
                continue;
            const QRect ra = geometries[a], rb = geometries[b];
            const bool aGroup = kGroups.contains(a), bGroup = kGroups.contains(b);
            if (aGroup && !bGroup && ra.contains(rb))
                relations << QStringLiteral("in %1 %2").arg(a, b);
            else if (bGroup && !aGroup && rb.contains(ra))
                relations << QStringLiteral("in %1 %2").arg(b, a);
            else if (ra.intersects(rb))
                relations << QStringLiteral("%1 %2").arg(a, b);
        }
    }
    return relations;
}

} // namespace

class WindowResizeTest : public DialogFixture
{
protected:
    bool ResizeTo(QSize size)
    {
        Dlg().resize(size);
        return WaitUntil([&] { return Dlg().size() == size; }, 5000);
    }
    QRect Geometry(int id) { return Dlg().GetDlgItem(id)->geometry(); }
};

TEST_F(WindowResizeTest, TheDefaultSizeIsTheSmallestAndTheWindowGrows)
{
    EXPECT_EQ(Dlg().minimumSize(), Dlg().size());
    EXPECT_GT(Dlg().maximumWidth(), Dlg().width());
    EXPECT_GT(Dlg().maximumHeight(), Dlg().height());
    EXPECT_TRUE(Dlg().windowFlags() & Qt::WindowMaximizeButtonHint);
}

// Wider and taller, wider only, taller only, and one pixel more (the odd pixel of a split).
TEST_F(WindowResizeTest, LargerTheViewsGrowAndNothingCoversAnything)
{
    const QSize start = Dlg().size();
    const Geometries before = ControlGeometries(Dlg());
    const QSet<QString> relations = Relations(before);
    ASSERT_TRUE(relations.contains(QStringLiteral("in ctl1036 ctl1028"))); // the result box in its group

    for (const QSize extra : {QSize(301, 207), QSize(250, 0), QSize(0, 250), QSize(1, 1)}) {
        ASSERT_TRUE(ResizeTo(start + extra)) << extra.width() << "x" << extra.height();
        const Geometries after = ControlGeometries(Dlg());
        EXPECT_EQ(Relations(after), relations) << extra.width() << "x" << extra.height();
        const QRect inside = Dlg().rect();
        for (auto it = after.begin(); it != after.end(); ++it)
            EXPECT_TRUE(inside.contains(it.value())) << it.key().toStdString();
        for (int id : {IDC_RESULT, IDC_CMD_PACKET, IDC_RESP_PACKET}) {
            const QRect was = before[ControlName(id)], now = Geometry(id);
            // Each of the two columns (rows) takes its half of the room.
            EXPECT_GE(now.width(), was.width() + extra.width() / 2) << id;
            EXPECT_GE(now.height(), was.height() + extra.height() / 2) << id;
        }
        // Back at the default size, every control is where it was.
        ASSERT_TRUE(ResizeTo(start));
        EXPECT_EQ(ControlGeometries(Dlg()), before) << extra.width() << "x" << extra.height();
    }
}

// The window keeps working enlarged: a command's answer fills the views it moved.
TEST_F(WindowResizeTest, EnlargedTheWindowShowsAnswersAsBefore)
{
    ASSERT_TRUE(ResizeTo(Dlg().size() + QSize(200, 160)));
    ASSERT_TRUE(ConnectSimulator());
    ASSERT_TRUE(SelectCommand(9)); // Get Enroll Count
    ASSERT_TRUE(Click(1009));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Text(IDC_RESULT), QStringLiteral("Result : Success\r\nEnroll Count : 0"));
    EXPECT_FALSE(Text(IDC_CMD_PACKET).isEmpty());
    EXPECT_FALSE(Text(IDC_RESP_PACKET).isEmpty());
}

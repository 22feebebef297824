// The port list follows ports that come and go while no port is open, keeping what the user
// chose; while connected it holds still and catches up at the disconnect. Links to
// pseudo-terminals in the extra port folder stand in for adapters plugged and unplugged.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/PortList.h"
#include "support/DialogFixture.h"

namespace {

class PortWatchTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        SetExtraPortFolder(m_folder.path()); // before the dialog and its watcher start
        DialogFixture::SetUp();
        ASSERT_TRUE(StartSimulator());
        m_firstStartText = Dlg().Connection().PortList().GetLBText(Dlg().Connection().PortList().GetCurSel());
    }

    void TearDown() override
    {
        DialogFixture::TearDown();
        SetExtraPortFolder(QString());
    }

    // Plugs an "adapter": a link to the simulated module's pseudo-terminal. Returns its path.
    QString Plug(const QString& name)
    {
        const QString link = m_folder.filePath(name);
        EXPECT_TRUE(QFile::link(QString::fromStdString(Sim().SlavePath()), link)) << link.toStdString();
        return link;
    }
    void Unplug(const QString& link) { EXPECT_TRUE(QFile::remove(link)) << link.toStdString(); }

    QStringList Rows()
    {
        QStringList rows;
        for (int i = 0; i < Dlg().Connection().PortList().GetCount(); ++i)
            rows << Dlg().Connection().PortList().GetLBText(i);
        return rows;
    }
    bool WaitForRows(const std::function<bool(const QStringList&)>& condition)
    {
        return WaitUntil([&] { return condition(Rows()); });
    }
    QString Chosen() // the chosen row's text, empty when text is typed
    {
        const int row = Dlg().Connection().PortList().GetCurSel();
        return row >= 0 ? Dlg().Connection().PortList().GetLBText(row) : QString();
    }
    void ExpectSimulatedRowLast()
    {
        const int sim = Dlg().Connection().SimulatedPortRow();
        EXPECT_EQ(sim, Dlg().Connection().PortList().GetCount() - 1);
        EXPECT_EQ(Dlg().Connection().PortList().GetLBText(sim), QStringLiteral("Simulated module"));
    }

    QTemporaryDir m_folder;
    QString m_firstStartText; // the row a start chooses with no port of ours plugged
};

TEST_F(PortWatchTest, PortsComeAndGoWhileTheChoiceStays)
{
    // The simulated module chosen: a port plugged in beside it leaves it chosen.
    ASSERT_TRUE(ChooseListRow(1040, Dlg().Connection().SimulatedPortRow()));
    const QString second = Plug(QStringLiteral("ttyLINK2"));
    ASSERT_TRUE(WaitForRows([&](const QStringList& rows) { return rows.contains(second); }))
        << Rows().join(" | ").toStdString();
    EXPECT_EQ(Dlg().Connection().PortList().GetCurSel(), Dlg().Connection().SimulatedPortRow());
    ExpectSimulatedRowLast();

    // That port chosen: one plugged in before it in the list moves its row, not the choice.
    ASSERT_TRUE(ChooseListRow(1040, Rows().indexOf(second)));
    const QString first = Plug(QStringLiteral("ttyLINK1"));
    ASSERT_TRUE(WaitForRows([&](const QStringList& rows) { return rows.contains(first); }));
    ASSERT_LT(Rows().indexOf(first), Rows().indexOf(second));
    EXPECT_EQ(Chosen(), second);
    EXPECT_EQ(Dlg().Connection().PortRow(), Rows().indexOf(second));
    ExpectSimulatedRowLast();

    // The chosen port unplugged: gone from the list, the choice back to the start's.
    Unplug(second);
    ASSERT_TRUE(WaitForRows([&](const QStringList& rows) { return !rows.contains(second); }));
    EXPECT_TRUE(Rows().contains(first));
    EXPECT_EQ(Chosen(), m_firstStartText);
    EXPECT_EQ(Dlg().Connection().PortRow(), Dlg().Connection().PortList().GetCurSel());

    // A typed path stays as typed while the list changes under it.
    ASSERT_TRUE(TypeText(1040, QStringLiteral("/dev/ttyTYPED0")));
    Unplug(first);
    ASSERT_TRUE(WaitForRows([&](const QStringList& rows) { return !rows.contains(first); }));
    EXPECT_EQ(Dlg().Connection().PortList().GetCurSel(), -1);
    EXPECT_EQ(Dlg().Connection().PortList().GetWindowText(), QStringLiteral("/dev/ttyTYPED0"));
    ExpectSimulatedRowLast();
}

TEST_F(PortWatchTest, WhileConnectedTheListHoldsStillAndCatchesUpAtDisconnect)
{
    const QString module = Plug(QStringLiteral("ttyMODULE"));
    ASSERT_TRUE(WaitForRows([&](const QStringList& rows) { return rows.contains(module); }));
    ASSERT_TRUE(ChooseListRow(1040, Rows().indexOf(module)));
    ASSERT_TRUE(Click(1000));
    ASSERT_EQ(Dlg().Result().Text(), QStringLiteral("Device was connected."))
        << Ui().MessageTexts().join(" | ").toStdString();

    const QStringList connectedRows = Rows();
    const QString plugged = Plug(QStringLiteral("ttyLATER"));
    // The window has heard of it (and put it off) ...
    ASSERT_TRUE(WaitUntil([&] { return Dlg().Connection().PortsChanged(); }));
    EXPECT_EQ(Rows(), connectedRows);
    EXPECT_EQ(Chosen(), module);
    // ... and the connection goes on undisturbed.
    ASSERT_TRUE(SelectCommand(9)); // Get Enroll Count
    ASSERT_TRUE(Click(1009));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Text(1028), QStringLiteral("Result : Success\r\nEnroll Count : 0"));
    EXPECT_EQ(Rows(), connectedRows);

    ASSERT_TRUE(Click(1001)); // Disconnect
    EXPECT_TRUE(Rows().contains(plugged)) << Rows().join(" | ").toStdString();
    EXPECT_EQ(Chosen(), module);
    ExpectSimulatedRowLast();
}

} // namespace

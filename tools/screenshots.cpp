// kelvane-screenshots OUTDIR: takes the README's pictures from the real window, driven as a user
// would drive it, against the simulated module started inside the program:
//   window.png     connected, Get Enroll Count answered
//   viewer.png     the image viewer with the fingerprint Up Image received
//   transfer.png   Upload All half-way at 115200, with its progress bar
//   window-zh.png  the window in Simplified Chinese, as window.png
// It runs offscreen by default, keeps its settings in a temporary folder (never the user's) and
// answers every question at once, so no box ever waits for a person.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>

#include "app/KelvaneDlg.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"
#include "sim/SimulatedModule.h"

namespace {

constexpr int kTemplates = 60; // enrolled before the pictures; Upload All moves them all

// Answers at once: OK to every message box (kept, to be told when a picture fails), the
// prepared names for the file and folder dialogs. The image viewer is shown, handed to
// onViewer and closed.
class CScriptedUserInterface : public IUserInterface
{
public:
    QString m_strSaveName;
    QString m_strFolder;
    std::function<void(QDialog&)> m_onViewer;
    QStringList m_messages;

    int MessageBox(const QString& text, const QString& caption, unsigned) override
    {
        m_messages << caption + QStringLiteral(": ") + text;
        return IDOK;
    }
    void MessageBeep(unsigned) override {}
    QString GetSaveFileName(const QString&) override { return m_strSaveName; }
    QStringList GetOpenFileNames(const QString&, bool) override { return {}; }
    QString GetExistingFolder() override { return m_strFolder; }
    int RunModal(QDialog& dialog) override
    {
        dialog.show();
        QCoreApplication::processEvents();
        if (m_onViewer)
            m_onViewer(dialog);
        dialog.hide();
        return IDOK;
    }
};

bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    QCoreApplication::processEvents();
    return true;
}

int RowOf(std::uint16_t code)
{
    for (int row = 0; row < COMMAND_LIST_ROWS; ++row) {
        if (g_CommandList[row].wCode == code)
            return row;
    }
    return -1;
}

class CShooter
{
public:
    CShooter(QString outDir, QString workDir) : m_outDir(std::move(outDir)), m_workDir(std::move(workDir))
    {
        SetUserInterface(&m_ui);
    }
    ~CShooter() { SetUserInterface(nullptr); }

    // A new window in the string table's language, connected to the simulated module, which
    // holds kTemplates templates; Get Enroll Count answered.
    bool OpenConnected()
    {
        m_dlg = std::make_unique<CKelvaneDlg>();
        m_dlg->Create();
        QCoreApplication::processEvents();
        m_dlg->Connection().ChoosePortRow(m_dlg->Connection().SimulatedPortRow());
        m_dlg->OnConnect();
        if (!m_dlg->m_pSimModule || m_dlg->Result().Text() != LoadQString(IDS_DEVICE_CONNECTED))
            return Fail("the window does not connect to the simulated module");
        sim::SimulatedModule& module = *m_dlg->m_pSimModule;
        module.WaitUntilIdle(10000);
        module.ClearAll();
        for (int slot = 1; slot <= kTemplates; ++slot)
            module.EnrollFinger(slot, slot);
        return Send(CMD_GET_ENROLL_COUNT, QString());
    }

    void Close()
    {
        if (!m_dlg)
            return;
        m_dlg->EndDialog(IDCANCEL);
        QCoreApplication::processEvents();
        m_dlg.reset();
    }

    bool Save(QWidget& widget, const QString& name)
    {
        QCoreApplication::processEvents();
        const QString path = QDir(m_outDir).filePath(name);
        if (!widget.grab().save(path, "PNG"))
            return Fail("cannot write " + path);
        std::printf("%s\n", qPrintable(path));
        return true;
    }

    bool Window(const QString& name) { return OpenConnected() && Save(*m_dlg, name); }

    // Up Image, saved as a bitmap as the user would save it; the window then opens the viewer.
    bool Viewer(const QString& name)
    {
        bool saved = false;
        m_ui.m_strSaveName = QDir(m_workDir).filePath(QStringLiteral("finger.bmp"));
        m_ui.m_onViewer = [&](QDialog& viewer) { saved = Save(viewer, name); };
        const bool sent = Send(CMD_UP_IMAGE, QString());
        m_ui.m_onViewer = nullptr;
        return sent && (saved || Fail("the image viewer was not opened"));
    }

    // Upload All with the module paced at 115200, caught when about half is done.
    bool Transfer(const QString& name)
    {
        // Short enough for the path box to show it whole.
        QTemporaryDir folderDir(QDir::tempPath() + QStringLiteral("/templates-XXXXXX"));
        if (!folderDir.isValid())
            return Fail("no temporary folder for the templates");
        const QString folder = folderDir.path();
        m_dlg->m_pSimModule->SetPacing(true);
        Select(HOST_UPLOAD_ALL_TEMPLATES);
        m_ui.m_strFolder = folder;
        m_dlg->OnFileButton1();
        m_dlg->OnSend();
        auto* bar = qobject_cast<QProgressBar*>(m_dlg->GetDlgItem(IDC_PROGRESS));
        const bool halfWay = bar && SpinUntil([&] {
            return m_dlg->m_bCmdDone.load() || (bar->isVisible() && bar->value() >= kTemplates / 2);
        });
        const bool shown = halfWay && !m_dlg->m_bCmdDone.load() && Save(*m_dlg, name);
        m_dlg->OnFpCancel();
        SpinUntil([&] { return m_dlg->m_bCmdDone.load(); });
        m_dlg->m_pSimModule->SetPacing(false);
        return shown || Fail("Upload All was not caught half-way");
    }

private:
    void Select(std::uint16_t code)
    {
        m_dlg->Panel().SelectRow(RowOf(code));
        m_dlg->OnSelChangeCommand();
    }

    bool Send(std::uint16_t code, const QString& param)
    {
        Select(code);
        m_dlg->SetDlgItemText(IDC_PARAM, param);
        m_dlg->OnSend();
        if (!SpinUntil([&] { return m_dlg->m_bCmdDone.load(); }))
            return Fail(QString::asprintf("command 0x%X did not finish", code));
        return true;
    }

    bool Fail(const QString& what)
    {
        std::fprintf(stderr, "kelvane-screenshots: %s\n", qPrintable(what));
        for (const QString& message : m_ui.m_messages)
            std::fprintf(stderr, "  message box %s\n", qPrintable(message));
        return false;
    }

    QString m_outDir;
    QString m_workDir;
    CScriptedUserInterface m_ui;
    std::unique_ptr<CKelvaneDlg> m_dlg;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvane-screenshots OUTDIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window remembers its port, rate and folders: here in a folder of this run's own.
    QTemporaryDir settingsHome;
    QTemporaryDir work;
    if (!settingsHome.isValid() || !work.isValid()) {
        std::fprintf(stderr, "kelvane-screenshots: no temporary folder\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome.path()));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) // Qt warns without one
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(work.path()));

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kelvane"));
    QCoreApplication::setApplicationName(QStringLiteral("kelvane"));
    const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "kelvane-screenshots: cannot make %s\n", qPrintable(outDir));
        return 1;
    }
    InstallStringTable(app, QStringLiteral("en"));
    InstallProtocolReporter();

    CShooter shooter(outDir, work.path());
    bool ok = shooter.Window(QStringLiteral("window.png")) && shooter.Viewer(QStringLiteral("viewer.png"))
              && shooter.Transfer(QStringLiteral("transfer.png"));
    shooter.Close();
    if (ok) {
        InstallStringTable(app, QStringLiteral("zh_CN"));
        ok = shooter.Window(QStringLiteral("window-zh.png"));
        shooter.Close();
    }
    return ok ? 0 : 1;
}

#include "support/DialogHarness.h"

#include <QApplication>
#include <QDialog>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/KelvaneDlg.h"
#include "gui/support/GuiTestApp.h"
#include "platform/Trace.h"
#include "platform/UserInterface.h"
#include "protocol/Exchange.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "protocol/Report.h"

namespace fuzzdlg {

namespace {

CKelvaneDlg* g_dlg = nullptr;
FuzzPort* g_port = nullptr;
FuzzUserInterface* g_ui = nullptr;
std::string g_scratch;

// One command can take many answers (Identify Free, a bulk transfer), but each is read from
// memory at once: seconds mean a hang.
constexpr int SETTLE_LIMIT_MS = 20000;

void ProcessEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

int FuzzUserInterface::MessageBox(const QString&, const QString&, unsigned)
{
    ++messages;
    return IDOK;
}

void FuzzUserInterface::MessageBeep(unsigned) {}

QString FuzzUserInterface::GetSaveFileName(const QString&)
{
    return savePath;
}

QStringList FuzzUserInterface::GetOpenFileNames(const QString&, bool)
{
    return openPath.isEmpty() ? QStringList() : QStringList{openPath};
}

QString FuzzUserInterface::GetExistingFolder()
{
    return folder;
}

int FuzzUserInterface::RunModal(QDialog& dialog)
{
    dialog.grab();
    return IDOK;
}

void Init()
{
    if (g_dlg)
        return;
    QLoggingCategory::setFilterRules(QStringLiteral("kelvane.trace=false\nqt.*=false"));
    GuiTestApp();
    UseLanguage(QStringLiteral("en"));
    g_ui = new FuzzUserInterface;
    SetUserInterface(g_ui);
    InstallProtocolReporter();
    g_port = new FuzzPort;
    SetWindowSessionPort(g_port);

    for (const char* base : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(base) + "/kelvane-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            g_scratch = pattern;
            break;
        }
    }

    g_dlg = new CKelvaneDlg;
    g_dlg->Create();
    // Initialised as shown, then hidden: nothing is painted for every input (the image viewer
    // still is, once per saved image).
    g_dlg->hide();
    ProcessEvents();
}

CKelvaneDlg& Dlg()
{
    return *g_dlg;
}

FuzzPort& Port()
{
    return *g_port;
}

FuzzUserInterface& Ui()
{
    return *g_ui;
}

const std::string& ScratchDir()
{
    return g_scratch;
}

void StartInput(const char* model, int fingerTimeOut)
{
    CKelvaneDlg& dlg = *g_dlg;
    CKelvaneDlg::ApplyModelTable(model);
    WindowPort().Close();
    dlg.ResetControls();
    // What a successful connect leaves: the panel usable, Connect off.
    dlg.Panel().EnableCommandList(true);
    dlg.Connection().EnableDisconnect(true);
    dlg.m_btnLed.EnableWindow(true);
    dlg.Connection().EnableConnect(false);
    dlg.SetFingerTimeOut(fingerTimeOut);
    dlg.m_bCmdDone = true;
    dlg.Result().Clear();
    dlg.RefreshWindow();
    g_ui->savePath.clear();
    g_ui->openPath.clear();
    g_ui->folder.clear();
    g_ui->messages = 0;
}

void RunUntilSettled()
{
    CKelvaneDlg& dlg = *g_dlg;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        ProcessEvents();
        // Running: a worker owns the exchange (the command is not done), and neither a
        // disconnect (Connect back) nor an unfinished end (SEND back) has come.
        const bool running = !dlg.m_bCmdDone && !dlg.Connection().ConnectButton().IsWindowEnabled() &&
                             !dlg.m_btnSend.IsWindowEnabled();
        if (!running)
            break;
        if (timer.elapsed() > SETTLE_LIMIT_MS) {
            std::fprintf(stderr, "dialog fuzz: the command did not settle within %d ms\n",
                         SETTLE_LIMIT_MS);
            std::abort();
        }
        QThread::usleep(50);
    }
    // A worker that has posted its end is about to return: wait for it, so the next input
    // starts with no thread of this one left.
    if (dlg.m_hWorkerThread.joinable())
        dlg.m_hWorkerThread.join();
    ProcessEvents();
}

} // namespace fuzzdlg

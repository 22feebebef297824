#include "app/KelvaneApp.h"

#include <QTimer>

#include "app/KelvaneDlg.h"
#include "platform/SingleInstance.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"

namespace {
constexpr int IDS_LOCK_NOT_MADE = 950;
} // namespace

CKelvaneApp theApp;

CKelvaneApp::CKelvaneApp() = default;
CKelvaneApp::~CKelvaneApp() = default;

bool ParseCommandLine(const QStringList& args, KelvaneOptions* options, QString* error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&](QString* target) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                *error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            *target = args[++i];
            return true;
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options->bHelp = true;
        } else if (arg == QLatin1String("--port")) {
            if (!value(&options->strPort))
                return false;
        } else if (arg == QLatin1String("--sim-model")) {
            if (!value(&options->strSimModel))
                return false;
        } else if (arg == QLatin1String("--screenshot")) {
            if (!value(&options->strScreenshot))
                return false;
        } else {
            *error = QStringLiteral("unknown argument: %1").arg(arg);
            return false;
        }
    }
    return true;
}

QString CommandLineHelp()
{
    return QStringLiteral(
        "Usage: kelvane [--port NAME|PATH] [--sim-model NAME] [--screenshot FILE]\n"
        "\n"
        "Host tool for a fingerprint sensor module on a serial port.\n"
        "\n"
        "  --port NAME|PATH   preselect a port: a name from the port list (ttyUSB0),\n"
        "                     a device path (/dev/serial/by-id/...), or \"Simulated module\"\n"
        "  --sim-model NAME   the device name the simulated module reports (default KT06)\n"
        "  --screenshot FILE  save a picture of the dialog as FILE (PNG) and quit\n"
        "  --help             show this text\n"
        "\n"
        "With no module attached, choose \"Simulated module\" in the port list (it is chosen\n"
        "when no serial port is found) and press Connect.\n");
}

bool CKelvaneApp::InitInstance()
{
    m_hMutex = std::make_unique<CSingleInstance>(QStringLiteral("KelvaneProgram"));
    switch (m_hMutex->Acquire()) {
    case CSingleInstance::Acquired:
        break;
    case CSingleInstance::HeldByAnother:
        MessageBoxA(QStringLiteral("Program already is running."), ProgramCaption(),
                    MB_ICONWARNING);
        return false;
    case CSingleInstance::Failed:
        // Without the lock a second copy could not be told apart: stop, and say why.
        MessageBoxA(FormatString(IDS_LOCK_NOT_MADE, m_hMutex->FileName().toUtf8().constData(),
                                 m_hMutex->ErrorString().toUtf8().constData()),
                    ProgramCaption(), MB_ICONERROR);
        return false;
    }

    CKelvaneDlg dlg;
    dlg.SetStartOptions(m_options.strPort, m_options.strSimModel);
    if (!m_options.strScreenshot.isEmpty()) {
        const QString file = m_options.strScreenshot;
        QTimer::singleShot(500, &dlg, [&dlg, file] {
            if (!dlg.grab().save(file))
                qWarning("kelvane: cannot save the screenshot to %s", qPrintable(file));
            dlg.EndDialog(IDCANCEL);
        });
    }
    dlg.DoModal();
    return false;
}

int CKelvaneApp::ExitInstance()
{
    m_hMutex.reset();
    return 1;
}

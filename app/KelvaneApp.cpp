/*
 * Turns the command line into KelvaneOptions and builds its help text, opens the --log file for
 * the window's packet log, and runs the program. InitInstance takes the single-instance lock, then
 * opens the log file, then shows the dialog modally, optionally saving a screenshot of it and
 * closing it. Each way out of InitInstance records an exit code, which ExitInstance returns after
 * releasing the lock.
 */
#include "app/KelvaneApp.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTimer>
#include <string>
#include <utility>

#include "app/KelvaneDlg.h"
#include "app/PacketLogStore.h"
#include "platform/SingleInstance.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"
#include "res/ResourceIds.h"

CKelvaneApp theApp;

CKelvaneApp::CKelvaneApp() = default;
CKelvaneApp::~CKelvaneApp() = default;

namespace {

// The window's options, described once for the parser and the help text.
struct CommandLine
{
    // An ordinary option rather than the parser's built-in help, so parsing only records it in
    // bHelp and the caller decides what to show.
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("show this text")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("preselect a port: a name from the port list (ttyUSB0), a "
                                           "device path (/dev/serial/by-id/...), or \"Simulated "
                                           "module\""),
                            QStringLiteral("NAME|PATH")};
    QCommandLineOption simModel{QStringLiteral("sim-model"),
                                QStringLiteral("the device name the simulated module reports "
                                               "(default KT06)"),
                                QStringLiteral("NAME")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("save a picture of the dialog as FILE (PNG) and quit"),
                                  QStringLiteral("FILE")};
    QCommandLineOption log{QStringLiteral("log"),
                           QStringLiteral("write every packet to FILE as well, from the start, as "
                                          "the packet log window shows it (FILE is replaced)"),
                           QStringLiteral("FILE")};

    CommandLine()
    {
        parser.setApplicationDescription(
            QStringLiteral("Host tool for a fingerprint sensor module on a serial port.\n\n"
                           "With no module attached, choose \"Simulated module\" in the port list "
                           "(it is chosen when no serial port is found) and press Connect."));
        parser.addOptions({help, port, simModel, screenshot, log});
    }
};

} // namespace

bool ParseCommandLine(const QStringList& args, KelvaneOptions* options, QString* error)
{
    CommandLine line;
    // The parser takes the first element as the program name, so one is put in front of args; an
    // unknown option or a missing value makes parse fail with the parser's text.
    if (!line.parser.parse(QStringList{QStringLiteral("kelvane")} + args)) {
        *error = line.parser.errorText();
        return false;
    }
    // Positional arguments are refused; only the first one is named in the error.
    if (!line.parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unknown argument: %1").arg(line.parser.positionalArguments().first());
        return false;
    }
    // Each value option is paired with the field it fills. Options not given leave their field as
    // it was, so strSimModel keeps "KT06". An empty value, as in --log "", is refused under the
    // option's last name, here "log".
    for (const auto& [option, target] :
         {std::pair{&line.port, &options->strPort}, std::pair{&line.simModel, &options->strSimModel},
          std::pair{&line.screenshot, &options->strScreenshot},
          std::pair{&line.log, &options->strLogFile}}) {
        if (!line.parser.isSet(*option))
            continue;
        *target = line.parser.value(*option);
        if (target->isEmpty()) {
            *error = QStringLiteral("--%1 needs a value").arg(option->names().constLast());
            return false;
        }
    }
    // Reached only when every option passed, so an error returns before bHelp is touched.
    options->bHelp = line.parser.isSet(line.help);
    return true;
}

QString CommandLineHelp()
{
    CommandLine line;
    // Without an application object the parser does not know the program's name.
    return line.parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("kelvane"));
}

bool OpenPacketLogFile(const QString& path, QString* message)
{
    std::string error;
    // QFile::encodeName gives the path in the local file-name encoding. On failure, error holds
    // OpenFile's reason, which goes into the message together with the path as typed.
    if (WindowPacketLog().OpenFile(QFile::encodeName(path).toStdString(),
                                   LoadQString(IDS_NOT_REGULAR_FILE).toStdString(), &error))
        return true;
    *message = FormatString(IDS_OPEN_LOG_FAILED, path.toUtf8().constData(), error.c_str());
    return false;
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
        // The code is recorded before returning, because ExitInstance returns whatever m_nExitCode
        // holds.
        m_nExitCode = kExitRefused;
        return false;
    case CSingleInstance::Failed:
        // Without the lock a second copy could not be told apart: stop, and say why.
        MessageBoxA(FormatString(IDS_LOCK_NOT_MADE, m_hMutex->FileName().toUtf8().constData(),
                                 m_hMutex->ErrorString().toUtf8().constData()),
                    ProgramCaption(), MB_ICONERROR);
        m_nExitCode = kExitCannotStart;
        return false;
    }

    QString message;
    // An empty strLogFile means no --log was given. message is filled only when the file cannot be
    // used.
    if (!m_options.strLogFile.isEmpty() && !OpenPacketLogFile(m_options.strLogFile, &message)) {
        MessageBoxA(message, ProgramCaption(), MB_ICONERROR);
        m_nExitCode = kExitCannotStart;
        return false;
    }

    CKelvaneDlg dlg;
    dlg.SetStartOptions(m_options.strPort, m_options.strSimModel);
    if (!m_options.strScreenshot.isEmpty()) {
        const QString file = m_options.strScreenshot;
        // The timer has dlg as its context object, so the lambda does not run once dlg is gone.
        // Capturing dlg by reference holds because DoModal below blocks until the dialog ends. A
        // failed save only warns, and the dialog is still closed, so the program quits either way.
        QTimer::singleShot(500, &dlg, [&dlg, file] {
            if (!dlg.grab().save(file))
                qWarning("kelvane: cannot save the screenshot to %s", qPrintable(file));
            dlg.EndDialog(IDCANCEL);
        });
    }
    dlg.DoModal();
    // Runs after DoModal has returned, so the log file stays open for the dialog's whole life.
    WindowPacketLog().CloseFile();
    m_nExitCode = kExitClosed;
    return false;
}

int CKelvaneApp::ExitInstance()
{
    // The lock is released here, after the dialog and before the process exits.
    m_hMutex.reset();
    return m_nExitCode;
}

// The program's entry point: command line, display check, string table, then the application.
#include <QApplication>

#include <csignal>
#include <cstdio>

#include "app/KelvaneApp.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"

namespace {

// Qt without a display stops with a terse platform-plugin error; say what to do instead.
bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    // A write to a pipe or socket whose reader has gone fails with EPIPE, which the code that
    // writes reports; the default SIGPIPE would end the program instead.
    std::signal(SIGPIPE, SIG_IGN);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    if (!ParseCommandLine(args, &theApp.m_options, &error)) {
        std::fprintf(stderr, "kelvane: %s\n\n%s", qPrintable(error), qPrintable(CommandLineHelp()));
        return 2;
    }
    if (theApp.m_options.bHelp) {
        std::fputs(qPrintable(CommandLineHelp()), stdout);
        return 0;
    }
    if (!HasDisplay()) {
        std::fputs("kelvane: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                   "Start it from a desktop session, or without one on a virtual display:\n"
                   "  xvfb-run -a kelvane            (scripts/run does this by itself)\n"
                   "or with no window at all: QT_QPA_PLATFORM=offscreen kelvane --screenshot FILE\n",
                   stderr);
        return 2;
    }

    QApplication app(argc, argv);
    // The remembered settings live under these names (~/.config/kelvane/kelvane.conf).
    QCoreApplication::setOrganizationName(QStringLiteral("kelvane"));
    QCoreApplication::setApplicationName(QStringLiteral("kelvane"));
    InstallStringTable(app);
    InstallProtocolReporter();

    theApp.InitInstance();
    return theApp.ExitInstance();
}

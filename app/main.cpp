// The program's entry point: command line, display check, string table, then the application.
#include <QApplication>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <cstring>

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

// --version is answered before the window's options are read, as other programs answer it.
bool AsksForVersion(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--version") == 0)
            return true;
    return false;
}

// The window's help with a --version line below the --help line, its text in the same column.
QString HelpWithVersion()
{
    QString help = CommandLineHelp();
    static const QRegularExpression helpLine(QStringLiteral("^( *-h, --help +)\\S.*\\n"),
                                             QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = helpLine.match(help);
    if (!match.hasMatch())
        return help;
    return help.insert(match.capturedEnd(), QStringLiteral("  --version").leftJustified(match.capturedLength(1))
                                                + QStringLiteral("show the version and quit\n"));
}

} // namespace

int main(int argc, char** argv)
{
    // A write to a pipe or socket whose reader has gone fails with EPIPE, which the code that
    // writes reports; the default SIGPIPE would end the program instead.
    std::signal(SIGPIPE, SIG_IGN);

    if (AsksForVersion(argc, argv)) {
        std::printf("kelvane %s\n", KELVANE_VERSION);
        return 0;
    }
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    if (!ParseCommandLine(args, &theApp.m_options, &error)) {
        std::fprintf(stderr, "kelvane: %s\n\n%s", qPrintable(error), qPrintable(HelpWithVersion()));
        return 2;
    }
    if (theApp.m_options.bHelp) {
        std::fputs(qPrintable(HelpWithVersion()), stdout);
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

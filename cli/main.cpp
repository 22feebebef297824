// kelvane-cli: the module's procedures from the shell, one sub-command each.
#include <QCoreApplication>

#include <CLI/CLI.hpp>

#include <signal.h>

#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/PacketLog.h"
#include "cli/Texts.h"
#include "platform/StringTable.h"
#include "res/ResourceIds.h"

namespace {

using namespace cli;

// Whether --json was given, in any form the parser takes (--json, --json=true, ...), for a
// command line the parser refused: only --json is looked at, every other word is let be.
bool JsonAsked(const std::vector<std::string>& args)
{
    CLI::App probe;
    probe.allow_extras();
    probe.set_help_flag();
    bool json = false;
    probe.add_flag("--json", json);
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1); // without the program
    try {
        probe.parse(reversed);
    } catch (const CLI::ParseError&) {
        return false;
    }
    return json;
}

int Dispatch(Context& context)
{
    const std::string& command = context.options.subcommand;
    if (command == "ports")
        return RunPorts(context);
    if (command == "info")
        return RunInfo(context);
    if (command == "backup")
        return RunBackup(context);
    if (command == "restore")
        return RunRestore(context);
    if (command == "copy")
        return RunCopy(context);
    if (command == "image")
        return RunImage(context);
    return RunSend(context); // send, enroll, verify, identify, clear
}

} // namespace

int main(int argc, char** argv)
{
    // A write that fails is reported where it happens instead of ending the program: standard
    // output closed by its reader (SIGPIPE), a file past the file size limit (SIGXFSZ).
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    // Before any thread exists, so that every thread inherits the blocked signals.
    interrupt::Install();

    std::vector<std::string> args = SimAsPort(std::vector<std::string>(argv + 1, argv + argc));
    args.insert(args.begin(), argv[0]);
    std::vector<char*> parserArgv;
    for (std::string& arg : args)
        parserArgv.push_back(arg.data());

    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    InstallStringTable(app);

    Options options;
    CLI::App parser;
    BuildCommandLine(parser, options);
    try {
        parser.parse(static_cast<int>(parserArgv.size()), parserArgv.data());
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) // --help, --version
            return parser.exit(e);
        // The parser's own words, on one line; the JSON object too when it was asked for.
        Output out(JsonAsked(args), 0);
        return Refuse(out, Fail(EXIT_USAGE, e.what()));
    }

    Output out(options.json, options.verbose);
    PacketLog log;
    if (!options.logFile.empty()) {
        std::string error;
        if (!log.Open(options.logFile, &error))
            return Refuse(out, Fail(EXIT_FILE, Format(IDS_OPEN_LOG_FAILED, options.logFile, error)));
        log.OnWriteFailure([&out](const std::string& message) { out.RunFailed(Fail(EXIT_FILE, message)); });
    }
    Context context{options, out, log};
    return out.ExitCode(Dispatch(context));
}

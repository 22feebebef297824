// kelvane-cli: the module's procedures from the shell, one sub-command each (Subcommands.h).
#include <CLI/CLI.hpp>

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/PacketLog.h"
#include "cli/Subcommands.h"
#include "cli/Suggest.h"
#include "cli/Texts.h"
#include "res/ResourceIds.h"

namespace {

using namespace cli;

const char* const kUsage = "Usage: kelvane-cli [OPTIONS] COMMAND [ARGS]...";

// The output a command line the parser refused asks for, in any form the parser takes
// (--json, --json=true, --json-lines, ...): only those two are looked at, every other word is
// let be.
OutputMode ModeAsked(const std::vector<std::string>& args)
{
    CLI::App probe;
    probe.allow_extras();
    probe.set_help_flag();
    bool json = false, jsonLines = false;
    probe.add_flag("--json", json);
    probe.add_flag("--json-lines", jsonLines);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        probe.parse(reversed);
    } catch (const CLI::ParseError&) {
        return OutputMode::Text;
    }
    return jsonLines ? OutputMode::JsonLines : json ? OutputMode::Json : OutputMode::Text;
}

bool AsksForHelp(const std::vector<std::string>& args)
{
    for (const std::string& arg : args)
        if (arg == "-h" || arg == "--help" || arg == "--version")
            return true;
    return false;
}

// Where to read more: the sub-command's own help when it is known.
std::string HelpPointer(const std::string& word)
{
    const Subcommand* command = FindSubcommand(word);
    const std::string name = command ? command->name : IsCommandGroup(word) ? word : "";
    return std::string("Run '") + kProgram + (name.empty() ? "" : " " + name) + " --help' for more.";
}

// The words before the parser: none at all gets the usage; a sub-command that does not exist
// gets the nearest name. Returns the exit code, or -1 to go on.
int CheckCommandWord(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fprintf(stderr, "%s\nRun '%s --help' for more.\n", kUsage, kProgram);
        return EXIT_USAGE;
    }
    const std::string word = FirstCommandWord(args);
    if (word.empty() || FindSubcommand(word) || IsCommandGroup(word) || AsksForHelp(args))
        return -1;
    Output out(ModeAsked(args), 0, false);
    std::string message = "unknown command '" + word + "'";
    const std::string nearest = NearestCommand(word);
    message += nearest.empty() ? "." : "; did you mean '" + nearest + "'?";
    return Refuse(out, Fail(EXIT_USAGE, message + " " + HelpPointer("")));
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

    const std::vector<std::string> args = SimAsPort(std::vector<std::string>(argv + 1, argv + argc));
    UseStringTable();

    if (const int code = CheckCommandWord(args); code >= 0)
        return code;

    Options options;
    CLI::App parser;
    BuildCommandLine(parser, options);
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        parser.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) // --help, --version
            return parser.exit(e);
        // The parser's own words, on one line; the JSON object too when it was asked for.
        Output out(ModeAsked(args), 0, false);
        std::string message = e.what();
        // A sentence ends once: a check's own words (in any language) may end it already.
        const bool ended = !message.empty() && (message.back() == '.' || message.ends_with("\u3002"));
        if (!message.empty() && !ended)
            message += '.';
        return Refuse(out, Fail(EXIT_USAGE, message + " " + HelpPointer(FirstCommandWord(args))));
    }

    if (options.json && options.jsonLines) {
        Output out(OutputMode::Json, 0, false);
        return Refuse(out, Fail(EXIT_USAGE, "--json and --json-lines exclude each other"));
    }
    const OutputMode mode = options.jsonLines ? OutputMode::JsonLines
                            : options.json    ? OutputMode::Json
                                              : OutputMode::Text;
    Output out(mode, options.verbose, options.quiet);
    if (const std::string problem = ApplyBaud(options); !problem.empty())
        return Refuse(out, Fail(EXIT_USAGE, problem));
    PacketLog log;
    if (!options.logFile.empty()) {
        std::string error;
        if (!log.Open(options.logFile, &error))
            return Refuse(out, Fail(EXIT_FILE, Format(IDS_OPEN_LOG_FAILED, options.logFile, error)));
        log.OnWriteFailure([&out](const std::string& message) { out.RunFailed(Fail(EXIT_FILE, message)); });
    }
    Context context{options, out, log};
    return out.ExitCode(options.chosen->run(context));
}

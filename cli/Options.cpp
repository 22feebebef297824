/*
 * Builds the CLI11 parser and the helpers that run around it. SimAsPort rewrites the raw arguments
 * before parsing. BuildCommandLine adds the global options and one sub-command per table row,
 * placing grouped rows under a parent sub-command made on first use. A parsed sub-command's
 * callback records its full name and its row in Options. After parsing, ApplyBaud resolves the
 * rate from --baud or KELVANE_BAUD, and NamedPorts and PortFromEnvironment feed the port choice.
 */
#include "cli/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

#include "cli/HelpFormatter.h"
#include "cli/Subcommands.h"
#include "protocol/Commands.h"

#ifndef KELVANE_VERSION
// Used only in the --version text when the build defines no KELVANE_VERSION.
#define KELVANE_VERSION "0"
#endif

namespace cli {

namespace {

// The main help's footer; each sub-command's help has its examples instead.
const char* const kFooter = R"(Ports:
  A port is a name (ttyUSB0), a device path (/dev/serial/by-id/...), "sim" or
  "sim:MODEL" (a simulated module started inside kelvane-cli). info, backup
  and restore take several ports and work on them in parallel, each backup or
  restore in DIR/<port>/. Without a port the tool takes KELVANE_PORT, else the
  first USB or ACM adapter.

People and the store:
  person, store and module keep people, their fingers (each in one fleet slot,
  the same on every module of its model) and the modules in a store: SQLite on
  one machine (the default), PostgreSQL for stations that share one. enroll
  --person, verify --person and identify answer with the person. Templates are
  sealed with the site's key file before they are stored.

Environment:
  KELVANE_PORT  the port when no -p/--port or --sim is given
  KELVANE_BAUD  the rate (or auto) when no -b/--baud is given
  KELVANE_STORE  the store when no --store is given (default
                 sqlite:~/.local/share/kelvane/store.db)
  KELVANE_STORE_KEY  the site's key file (default ~/.config/kelvane/store.key)
  NO_COLOR      no colour in errors and the progress bar
  LANG, LC_ALL  zh_CN gives the module's texts in Simplified Chinese

Output:
  Results and the module's answers on standard output; prompts, the progress
  bar, packets (-v) and errors on standard error. --json prints one object at
  the end, --json-lines one event a line ({"event":"prompt"|"progress"|"baud"})
  and {"event":"result",...} last.

Exit codes:
  0    success
  1    the module refused (or lacks the command, or does not fit the data)
  2    usage: an unknown option, command or a value out of range; a question
       not answered yes (or not asked: standard input is no terminal and
       --yes not given); a person or module the store does not know, or a
       name it has already
  3    port or communication failure
  4    file failure; also when the packet log or standard output cannot be
       written (the run goes on without the log, stops without the output),
       and the store's: its database or server cannot be reached or used, the
       key file is missing or wrong, a template does not open
  130  interrupted (Ctrl-C, SIGTERM)
With several ports the exit code is the first port's that failed.
Run 'kelvane-cli COMMAND --help' for a command's arguments and examples.)";

// A word counts as a model name only if it contains at least one capital letter and no lower-case
// letter, '/' or '.', and does not start with '-'. Examples: "KT06" yes; "info" no; "06" no, since
// it has no letter; "-v" no; "/dev/ttyUSB0" no.
bool LooksLikeModel(const std::string& word)
{
    if (word.empty() || word[0] == '-')
        return false;
    bool letter = false;
    for (const char c : word) {
        const auto u = static_cast<unsigned char>(c);
        // A lower-case letter rules out sub-command words, and '/' or '.' rules out paths and file
        // names, so --sim never swallows them.
        if (std::islower(u) || c == '/' || c == '.')
            return false;
        letter = letter || std::isupper(u);
    }
    return letter;
}

void AddGlobalOptions(CLI::App& app, Options& o)
{
    // One value per occurrence, so that a sub-command's words after it stay the sub-command's.
    app.add_option("-p,--port", o.ports, "serial port: NAME, PATH, sim or sim:MODEL; repeatable")
        ->type_name("PORT")
        ->allow_extra_args(false);
    // Never seen by the parser (SimAsPort turns it into --port); here for --help.
    app.add_option("--sim", o.unusedSim, "a simulated module in this program (MODEL: KT06)")
        ->expected(0, 1)
        ->type_name("[MODEL]");
    // Repeatable, with the files kept in the order given.
    app.add_option("--sim-state", o.simStates,
                   "keep a simulated module's flash in FILE (one per simulated module)")
        ->type_name("FILE")
        ->allow_extra_args(false);
    // The completions take the rates from this text.
    app.add_option("-b,--baud", o.baudText,
                   "the module's rate, one of " + ModuleBaudRateList(", ") +
                       " (default 115200), or auto to search")
        ->type_name("RATE");
    // --json and --json-lines are separate flags written into separate fields.
    app.add_flag("--json", o.json, "print one JSON object on standard output");
    app.add_flag("--json-lines", o.jsonLines, "print one JSON event a line on standard output");
    app.add_flag("-q,--quiet", o.quiet, "no prompts and no progress; errors still");
    app.add_flag("-v,--verbose", o.verbose, "every packet in hex on standard error");
    // A failure to write the log is exit code 4, but the run goes on without the log.
    app.add_option("--log", o.logFile, "write every packet to FILE (us, port, > or <, hex)")
        ->type_name("FILE");
    app.add_option("--store", o.storeUrl,
                   "the store of people and fingers: sqlite:FILE, postgresql://... or a "
                   "libpq conninfo (default KELVANE_STORE, else the user's SQLite file)")
        ->type_name("URL");
    // Without a terminal on standard input, a question that --yes does not answer counts as
    // refused (exit 2).
    app.add_flag("-y,--yes", o.yes,
                 "clear or replace templates without asking (needed when standard input is "
                 "not a terminal)");
}

} // namespace

// Example: "--sim KT06 info" becomes "--port=sim:KT06 info", "--sim info" becomes "--port=sim
// info", and "--sim=" becomes "--port=sim".
std::vector<std::string> SimAsPort(const std::vector<std::string>& args)
{
    std::vector<std::string> result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Everything from "--" on is copied unchanged, so a value that looks like --sim after it
        // stays a plain word.
        if (arg == "--") {
            result.insert(result.end(), args.begin() + long(i), args.end());
            break;
        }
        // rfind with position 0 matches only a prefix.
        if (arg.rfind("--sim=", 0) == 0) {
            const std::string model = arg.substr(6);
            result.push_back(model.empty() ? "--port=sim" : "--port=sim:" + model);
        } else if (arg == "--sim" && i + 1 < args.size() && LooksLikeModel(args[i + 1])) {
            // ++i consumes the model word, so it is not copied a second time.
            result.push_back("--port=sim:" + args[++i]);
        } else if (arg == "--sim") {
            result.push_back("--port=sim");
        } else {
            result.push_back(arg);
        }
    }
    return result;
}

std::vector<std::string> NamedPorts(const Options& options)
{
    // SimAsPort has already turned --sim into --port entries, so sim ports appear here in
    // command-line order.
    return options.ports;
}

std::string PortFromEnvironment()
{
    const char* port = std::getenv("KELVANE_PORT");
    // A set but empty variable gives "", the same as an unset one.
    return port ? port : "";
}

// --baud wins over KELVANE_BAUD, and an empty KELVANE_BAUD counts as unset. "auto" sets only
// baudAuto and leaves baud at its default. A rate must match a table entry's decimal text exactly:
// "0115200" or "115200 " is refused. The error names the source it came from.
std::string ApplyBaud(Options& o)
{
    std::string text = o.baudText;
    std::string source = "--baud";
    if (text.empty()) {
        const char* env = std::getenv("KELVANE_BAUD");
        if (!env || !*env)
            return {};
        text = env;
        source = "KELVANE_BAUD";
    }
    if (text == "auto") {
        o.baudAuto = true;
        return {};
    }
    // The first table row whose decimal text equals the value sets o.baud.
    for (int row = 0; row < MODULE_BAUD_RATE_COUNT; ++row) {
        if (text == std::to_string(g_BaudRateTable[row])) {
            o.baud = g_BaudRateTable[row];
            return {};
        }
    }
    return source + " " + text + ": not a rate of the module; use " + ModuleBaudRateList(", ") +
           ", or auto";
}

void BuildCommandLine(CLI::App& app, Options& o)
{
    app.name(kProgram);
    app.description("kelvane-cli: drive fingerprint modules on serial ports from the shell.");
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("--version", std::string(kProgram) + " " + KELVANE_VERSION);
    // Options CLI11 does not match inside a sub-command are passed up to the parent, which is how
    // global options after the sub-command are still parsed.
    app.fallthrough(); // global options may follow the sub-command
    // Exactly one sub-command is required, so a bare invocation is a usage error.
    app.require_subcommand(1);
    AddGlobalOptions(app, o);

    // A group's word ("person") where its first row comes, with its rows' examples.
    std::map<std::string, CLI::App*> groups;
    // operator[] inserts a null pointer for a new name, so the first row of each group falls
    // through and creates the parent. Later rows reuse it. The parent's footer joins the examples
    // of every row in that group, one per line.
    const auto groupOf = [&](const std::string& name) {
        if (CLI::App* known = groups[name])
            return known;
        const auto group = std::find_if(CommandGroups().begin(), CommandGroups().end(),
                                        [&](const CommandGroup& g) { return name == g.name; });
        CLI::App* parent = app.add_subcommand(name, group->help);
        // The parent itself needs a sub-command, so "person" alone is a usage error.
        parent->require_subcommand(1);
        std::string examples;
        for (const Subcommand& row : Subcommands())
            if (row.group && name == row.group)
                examples += std::string(examples.empty() ? "" : "\n") + row.examples;
        parent->footer("Examples:\n" + examples);
        return groups[name] = parent;
    };
    for (const Subcommand& row : Subcommands()) {
        CLI::App* parent = row.group ? groupOf(row.group) : &app;
        CLI::App* command = parent->add_subcommand(row.name, row.help);
        for (const char* alias : row.aliases)
            command->alias(alias);
        command->footer(std::string("Examples:\n") + row.examples);
        row.addArguments(*command, o);
        // The callback runs only for the sub-command actually parsed. It records the name with its
        // group, for example "person" and "add" give "person add", and a pointer to its table row.
        command->callback([&o, &row] {
            o.subcommand = row.group ? std::string(row.group) + " " + row.name : row.name;
            o.chosen = &row;
        });
    }
    // After the sub-commands: a sub-command takes its parent's footer when it is made.
    app.footer(kFooter);
}

} // namespace cli

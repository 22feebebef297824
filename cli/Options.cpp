#include "cli/Options.h"

#include <CLI/CLI.hpp>

#include <cctype>

#include "protocol/Globals.h"

#ifndef KELVANE_VERSION
#define KELVANE_VERSION "0"
#endif

namespace cli {

namespace {

const char* const kFooter = R"(Ports:
  --port takes a name (ttyUSB0), a device path (/dev/serial/by-id/...), "sim" or "sim:MODEL"
  (a simulated module started inside kelvane-cli on a pseudo-terminal). info, backup and
  restore take several ports and work on them in parallel, each backup or restore in
  DIR/<port>/; with --json the run then prints {"ports":[...],"exit_code":N}.

Exit codes:
  0    success
  1    the module refused (or lacks the command, or does not fit the data)
  2    usage: an unknown option, command or a value out of range; a question not
       answered yes (or not asked: standard input is no terminal and --yes not given)
  3    port or communication failure
  4    file failure; also when the packet log or standard output cannot be written
       (the run goes on without the log, and stops without standard output)
  130  interrupted (Ctrl-C, SIGTERM)
With several ports the exit code is the first port's that failed.)";

bool LooksLikeModel(const std::string& word)
{
    if (word.empty() || word[0] == '-')
        return false;
    bool letter = false;
    for (const char c : word) {
        const auto u = static_cast<unsigned char>(c);
        if (std::islower(u) || c == '/' || c == '.')
            return false;
        letter = letter || std::isupper(u);
    }
    return letter;
}

std::vector<std::string> BaudRates()
{
    // The rates the window's list offers.
    std::vector<std::string> rates;
    for (int row = 0; row < BAUD_RATE_COUNT - 1; ++row)
        rates.push_back(std::to_string(g_BaudRateTable[row]));
    return rates;
}

} // namespace

std::vector<std::string> SimAsPort(const std::vector<std::string>& args)
{
    std::vector<std::string> result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            result.insert(result.end(), args.begin() + long(i), args.end());
            break;
        }
        if (arg.rfind("--sim=", 0) == 0) {
            const std::string model = arg.substr(6);
            result.push_back(model.empty() ? "--port=sim" : "--port=sim:" + model);
        } else if (arg == "--sim" && i + 1 < args.size() && LooksLikeModel(args[i + 1])) {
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
    return options.ports;
}

void BuildCommandLine(CLI::App& app, Options& o)
{
    app.description("kelvane-cli: drive fingerprint modules on serial ports from the shell.");
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("kelvane-cli ") + KELVANE_VERSION);
    app.fallthrough(); // global options may follow the sub-command
    app.require_subcommand(1);

    // One value per occurrence, so that a sub-command's words after it stay the sub-command's.
    app.add_option("--port", o.ports,
                   "serial port: NAME (ttyUSB0), PATH, sim or sim:MODEL; repeatable")
        ->type_name("PORT")
        ->allow_extra_args(false);
    // Never seen by the parser (SimAsPort turns it into --port); here for --help.
    app.add_option("--sim", o.unusedSim,
                   "a simulated module in this program (MODEL default KT06); same as "
                   "--port sim:MODEL")
        ->expected(0, 1)
        ->type_name("[MODEL]");
    app.add_option("--sim-state", o.simStates,
                   "keep the simulated module's templates and settings in FILE between runs "
                   "(one per simulated module, in order)")
        ->type_name("FILE")
        ->allow_extra_args(false);
    app.add_option("--baud", o.baud, "baud rate (default 115200)")
        ->type_name("RATE")
        ->check(CLI::IsMember(BaudRates()));
    app.add_flag("--json", o.json, "print one JSON object on standard output");
    app.add_option("--log", o.logFile, "write every packet to FILE (µs, port, > or <, hex)")
        ->type_name("FILE");
    app.add_flag("-v,--verbose", o.verbose, "show the packets of send in hex");
    app.add_flag("-y,--yes", o.yes,
                 "clear or replace the module's templates without asking (needed when standard "
                 "input is not a terminal)");

    auto sub = [&](const char* name, const char* help) {
        CLI::App* command = app.add_subcommand(name, help);
        command->callback([&o, name] { o.subcommand = name; });
        return command;
    };

    sub("ports", "list the serial ports, as the window lists them");
    sub("info", "device name, model, firmware, settings and enrolled count of each port");

    CLI::App* send = sub("send", "send one command of the list, by name or code");
    send->add_option("COMMAND", o.command, "name (get-enroll-count) or code (0x128)");
    send->add_option("VALUE", o.values, "its value, or SLOT and FILE for the template commands");
    send->add_flag("--list", o.list, "list the commands with their codes");

    CLI::App* enroll = sub("enroll", "enrol a finger into SLOT");
    enroll->add_option("SLOT", o.command)->required();
    CLI::App* verify = sub("verify", "verify a finger against SLOT");
    verify->add_option("SLOT", o.command)->required();
    sub("identify", "identify a finger among the enrolled templates");
    CLI::App* clear = sub("clear", "clear SLOT, or every slot with --all");
    auto* slot = clear->add_option("SLOT", o.command);
    clear->add_flag("--all", o.all, "clear every template")->excludes(slot);

    CLI::App* backup = sub("backup", "save every template into DIR as NNNN.fpt with manifest.json");
    backup->add_option("DIR", o.path)->required();
    CLI::App* restore = sub("restore", "clear the module and write every template of DIR");
    restore->add_option("DIR", o.path)->required();
    restore->add_flag("--force", o.force, "write templates of another size too");
    restore->add_flag("--verify", o.verify, "read every template back and compare");

    CLI::App* copy = sub("copy", "copy every template of one module onto others");
    copy->add_option("--from", o.from, "the source port")->required()->type_name("PORT");
    copy->add_option("--to", o.to, "a target port; repeatable")
        ->required()
        ->type_name("PORT")
        ->allow_extra_args(false);

    CLI::App* image = sub("image", "capture a finger and save its image (PNG or BMP)");
    image->add_option("FILE", o.path, "FILE.png or FILE.bmp")->required();
}

} // namespace cli

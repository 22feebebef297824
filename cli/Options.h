// The command line: global options, the sub-commands and their arguments, parsed by CLI11.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

struct Options
{
    // Global.
    std::vector<std::string> ports; // --port and --sim ("sim", "sim:MODEL"), in order
    std::string unusedSim;
    std::vector<std::string> simStates;
    std::uint32_t baud = 115200;
    bool json = false;
    std::string logFile;
    int verbose = 0;
    bool yes = false; // -y, --yes: what would be asked is taken as answered yes

    std::string subcommand; // "ports", "info", "send", ...

    // send, enroll, verify, identify, clear
    std::string command;
    std::vector<std::string> values;
    bool list = false; // send --list
    bool all = false;  // clear --all

    // backup, restore, image
    std::string path;
    bool force = false;
    bool verify = false;

    // copy
    std::string from;
    std::vector<std::string> to;
};

// Builds the parser on app, writing into options.
void BuildCommandLine(CLI::App& app, Options& options);

// The ports named with --port and --sim, in the order given.
std::vector<std::string> NamedPorts(const Options& options);

// --sim [MODEL] becomes --port=sim[:MODEL] before the parser sees it: an option whose value
// may be left out cannot be told from the sub-command's words that follow it. --sim takes the
// next word as its model only when it is written like a model name (capitals and digits:
// KT06, PLX340T; --sim=NAME for any other name).
std::vector<std::string> SimAsPort(const std::vector<std::string>& args);

} // namespace cli

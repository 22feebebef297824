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
    std::vector<std::string> ports; // --port, in order
    std::vector<std::string> sims;  // --sim, each a model name or "" (the default)
    std::vector<std::string> simStates;
    std::uint32_t baud = 115200;
    bool json = false;
    std::string logFile;
    int verbose = 0;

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

// The ports named: every --port in order, then every --sim as "sim" or "sim:MODEL".
std::vector<std::string> NamedPorts(const Options& options);

// "--sim" takes the next word as its model only when it is written like a model name
// (capitals and digits: KT06, PLX340T); otherwise it stands alone and means the default.
// Rewrites argv so that the parser sees "--sim=" for a lone one.
std::vector<std::string> TieOptionalSimModel(const std::vector<std::string>& args);

} // namespace cli

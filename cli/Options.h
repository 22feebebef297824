// The command line: global options and the sub-commands' arguments, parsed by CLI11 from the
// one table of sub-commands (Subcommands.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

struct Subcommand;

struct Options
{
    // Global.
    std::vector<std::string> ports; // -p/--port and --sim ("sim", "sim:MODEL"), in order
    std::string unusedSim;
    std::vector<std::string> simStates;
    std::string baudText;           // -b/--baud as written: a rate or "auto" ("": not given)
    std::uint32_t baud = 115200;    // the rate to open the ports at
    bool baudAuto = false;          // --baud auto: the module's rate is searched for
    bool json = false;
    bool jsonLines = false;
    bool quiet = false;             // -q: no progress, no prompts
    std::string logFile;
    int verbose = 0;
    bool yes = false; // -y, --yes: what would be asked is taken as answered yes

    std::string subcommand;              // its name: "ports", "info", "send", ...
    const Subcommand* chosen = nullptr;  // its row of the table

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

    // The store of people and their fingers: --store URL ("": KELVANE_STORE, else the default
    // file).
    std::string storeUrl;
    // enroll, verify: by a person's name instead of a slot
    std::string person;
    std::string finger;
    // person add NAME, rename OLD NEW, remove NAME; module add NAME
    std::vector<std::string> names;
    std::string externalId;       // person add --external-id
    bool externalIdGiven = false;
    std::string namesFile;        // store import --names
    std::string model;            // store export --model
    std::vector<std::string> groups; // module add --group
    // sync
    bool dryRun = false;
    bool prune = false;

    // watch
    std::vector<std::string> onMatch; // --on-match PROGRAM [ARG...]
    int hookTimeoutSeconds = 10;      // --hook-timeout
    std::string mqttUrl;              // --mqtt mqtt://HOST[:PORT] | mqtts://...
    std::string mqttCredentials;      // --mqtt-credentials FILE (user, password; 0600)
    std::string mqttCa;               // --mqtt-ca FILE (mqtts: the authority to trust)
    int mqttQueue = 1000;             // --mqtt-queue: events kept while the broker is away
    bool homeAssistant = false;       // --homeassistant: discovery configurations
};

// The program's name in messages and help.
constexpr const char* kProgram = "kelvane-cli";

// Builds the parser on app, writing into options.
void BuildCommandLine(CLI::App& app, Options& options);

// After a successful parse: the rate from --baud or KELVANE_BAUD ("" when it is a valid one,
// else what is wrong with it).
std::string ApplyBaud(Options& options);

// The ports named with --port and --sim, in the order given.
std::vector<std::string> NamedPorts(const Options& options);

// The port named by KELVANE_PORT ("" when it is not set).
std::string PortFromEnvironment();

// --sim [MODEL] becomes --port=sim[:MODEL] before the parser sees it: an option whose value
// may be left out cannot be told from the sub-command's words that follow it. --sim takes the
// next word as its model only when it is written like a model name (capitals and digits:
// KT06, PLX340T; --sim=NAME for any other name).
std::vector<std::string> SimAsPort(const std::vector<std::string>& args);

} // namespace cli

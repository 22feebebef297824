// Work on several ports at once: one thread per port, each filling a report of its own; the
// reports are printed together once every port is done, in the order the ports were named.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/ExitCode.h"
#include "cli/PortChoice.h"

namespace cli {

class Output;
struct Context;

struct PortReport
{
    std::string port;
    int code = EXIT_OK;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    std::vector<std::string> lines; // results, standard output
    std::string problem;            // what failed, standard error
    bool problemInResults = false;  // the results say it already (not repeated in text mode)
    // The problem says how far an interrupted transfer got: kept, not replaced by "Interrupted."
    bool saysWhereItStopped = false;

    // Records a failure: its exit code, the line for standard error and "error" in the JSON
    // object.
    void Failed(const Failure& failure, bool shownInResults = false);
};

// Runs job for every choice, in parallel threads when there are several.
std::vector<PortReport> ForEachPort(const std::vector<PortChoice>& choices,
                                    const std::function<void(const PortChoice&, int, PortReport&)>& job);

// Prints the reports' lines and problems, "<port>: " before each when there are several, and
// puts each report's exit code into its JSON. Returns the run's exit code: the first port's
// that failed, or 130 after an interrupt.
int PrintReports(Output& out, std::vector<PortReport>& reports);

// PrintReports, then the JSON document: one port's object as it is, several as
// {"ports":[...],"exit_code":N}.
int Publish(Output& out, std::vector<PortReport>& reports);

// The ports of a run: --port and --sim, else KELVANE_PORT, else the window's choice.
Failure ChoosePorts(const Context& context, std::vector<PortChoice>* choices);

// The ports' names, in order.
std::vector<std::string> PortNames(const std::vector<PortChoice>& choices);

// A run that takes one port only.
Failure OnePort(const Context& context, std::vector<PortChoice>* choices);

// Prints a failure that ends the run before any port was worked on; returns its exit code.
int Refuse(Output& out, const Failure& failure);

} // namespace cli

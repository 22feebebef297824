/*
 * Runs one job per chosen port, collects each port's outcome in a PortReport, then prints the
 * reports and returns the run's exit code. ChoosePorts or OnePort picks the ports, ForEachPort
 * runs the job, and Publish hands the reports to PrintReports and then emits the JSON document.
 * When there are several ports, each port gets a thread, and each thread writes only its own
 * report, so the reports need no lock. Refuse covers a failure that comes before any port is used.
 * After an interrupt, the exit code becomes EXIT_INTERRUPTED, and each unfinished port's problem
 * becomes the plain interrupt text.
 */
#include "cli/Jobs.h"

#include <thread>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Output.h"
#include "cli/Texts.h"
#include "res/ResourceIds.h"

namespace cli {

// Overwrites any code, problem and "error" set earlier. The JSON message is flattened to one line,
// while standard error gets the message unchanged.
void PortReport::Failed(const Failure& failure, bool shownInResults)
{
    code = failure.code;
    problem = failure.message;
    problemInResults = shownInResults;
    json["error"] = {{"kind", failure.KindName()}, {"message", OneLine(failure.message)}};
}

std::vector<PortReport> ForEachPort(const std::vector<PortChoice>& choices,
                                    const std::function<void(const PortChoice&, int, PortReport&)>& job)
{
    // The vector is sized once and never resized, so the reports the threads write into stay where
    // they are; thread i touches only reports[i].
    std::vector<PortReport> reports(choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
        reports[i].port = choices[i].name;
        reports[i].json["port"] = choices[i].name;
    }
    // A single port runs on the caller's own thread, with no thread created.
    if (choices.size() == 1) {
        job(choices[0], 0, reports[0]);
    } else {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < choices.size(); ++i)
            threads.emplace_back([&, i] { job(choices[i], static_cast<int>(i), reports[i]); });
        for (std::thread& thread : threads)
            thread.join();
    }
    // Example: after Ctrl-C, port A ended EXIT_OK and port B failed with code 3. A keeps its
    // result, and B's problem and code become the interrupt's. A problem flagged
    // saysWhereItStopped is kept as it is.
    for (PortReport& report : reports)
        if (interrupt::Requested() && report.code != EXIT_OK && !report.saysWhereItStopped)
            report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));
    return reports;
}

int PrintReports(Output& out, std::vector<PortReport>& reports)
{
    const bool several = reports.size() > 1;
    int code = EXIT_OK;
    for (PortReport& report : reports) {
        const std::string prefix = several ? report.port + ": " : std::string();
        for (const std::string& line : report.lines)
            out.Result(prefix + line);
        // In text mode, a problem the result lines already state is not printed again; in JSON
        // mode it always goes to standard error.
        if (!report.problem.empty() && (!report.problemInResults || out.Json()))
            out.Problem(prefix + report.problem);
        // The first non-zero code in port order wins: codes 0, 3, 1 give 3.
        if (code == EXIT_OK)
            code = report.code;
        report.json["exit_code"] = report.code;
    }
    // Overrides even when every port succeeded.
    if (interrupt::Requested())
        code = EXIT_INTERRUPTED;
    return code;
}

int Publish(Output& out, std::vector<PortReport>& reports)
{
    const int code = PrintReports(out, reports);
    if (reports.size() == 1) {
        // The exit_code field was already filled in by PrintReports.
        out.Document(reports.at(0).json);
    } else {
        nlohmann::ordered_json all;
        all["ports"] = nlohmann::ordered_json::array();
        for (PortReport& report : reports)
            all["ports"].push_back(std::move(report.json));
        all["exit_code"] = code;
        out.Document(all);
    }
    return code;
}

Failure ChoosePorts(const Context& context, std::vector<PortChoice>* choices)
{
    std::vector<std::string> texts = NamedPorts(context.options);
    // KELVANE_PORT is read only when no --port or --sim was given; an empty value counts as unset.
    if (texts.empty() && !PortFromEnvironment().empty())
        texts.push_back(PortFromEnvironment());
    if (texts.empty()) {
        std::string text;
        if (Failure failure = DefaultPortText(&text))
            return failure;
        texts.push_back(text);
    }
    context.out.SetSeveralPorts(texts.size() > 1);
    return ResolvePorts(texts, context.options.simStates, choices);
}

std::vector<std::string> PortNames(const std::vector<PortChoice>& choices)
{
    std::vector<std::string> names;
    for (const PortChoice& choice : choices)
        names.push_back(choice.name);
    return names;
}

Failure OnePort(const Context& context, std::vector<PortChoice>* choices)
{
    if (Failure failure = ChoosePorts(context, choices))
        return failure;
    // Example: two --port options give a usage failure that names the sub-command and the count 2.
    if (choices->size() != 1)
        return Fail(EXIT_USAGE, Format(IDS_ONE_PORT_ONLY, context.options.subcommand,
                                       int(choices->size())));
    return {};
}

// Writes the same "error" shape as PortReport::Failed, adding the exit code beside it.
int Refuse(Output& out, const Failure& failure)
{
    out.Problem(failure.message);
    nlohmann::ordered_json doc;
    doc["error"] = {{"kind", failure.KindName()}, {"message", OneLine(failure.message)}};
    doc["exit_code"] = failure.code;
    out.Document(doc);
    return failure.code;
}

} // namespace cli

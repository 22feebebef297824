// copy --from PORT --to PORT...: the source's database read into memory, then written onto
// every target in parallel as restore writes a backup, with a read-back comparison per target.
// Nothing of it touches the disk, so an interrupted copy leaves no file behind.
#include <memory>
#include <thread>

#include "cli/Commands.h"
#include "cli/Database.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "cli/Texts.h"
#include "ops/Bulk.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

template <class Job> void InParallel(std::size_t count, const Job& job)
{
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < count; ++i)
        threads.emplace_back([&job, i] { job(i); });
    for (std::thread& thread : threads)
        thread.join();
}

// The source's every template into *set. The source's report fails unless every template
// the module holds was read.
void ReadSource(ModulePort& port, ProgressBar& bar, ops::TemplateSet* set, PortReport& report)
{
    ModuleSession& session = port.Session();
    std::vector<int> refused;
    ops::BulkHooks hooks;
    hooks.onRefused = [&refused](const ops::Answer&, int n) { refused.push_back(n); };
    const ops::RecordSink toMemory = [set](int n, const std::vector<std::uint8_t>& record, std::string*) {
        set->push_back({n, record});
        return true;
    };
    ops::BulkResult result;
    {
        interrupt::Activity activity(session, false);
        result = ops::ReadAllTemplates(
            session, toMemory,
            [&](const ops::BulkStep& step) { bar.Update(0, ProgressLabel::Reading, step.nDone, step.nTotal, step.nBytes); },
            interrupt::StopFlag(), hooks);
    }
    report.json["device_name"] = port.Info().reportedName;
    report.json["model"] = session.strDeviceName;
    report.json["template_size"] = session.nTemplateSize;
    report.json["read"] = result.moved.size();
    report.json["not_read"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < result.notMoved.size(); ++i) {
        report.json["not_read"].push_back({{"slot", result.notMoved[i]}, {"reason", result.notMovedReason[i]}});
        report.lines.push_back(Format(IDS_TEMPLATE_NOT_SAVED, result.notMoved[i], result.notMovedReason[i]));
    }
    if (result.outcome == ops::Outcome::Stopped || interrupt::Requested())
        report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));
    else if (result.outcome != ops::Outcome::Done)
        report.Failed(AnswerFailure(session, result.answer));
    else if (!result.notMoved.empty())
        report.Failed(NotMovedFailure(result, refused, IDS_TEMPLATE_NOT_SAVED), true);
}

} // namespace

int RunCopy(Context& context)
{
    const Options& o = context.options;
    if (!NamedPorts(o).empty())
        return Refuse(context.out, Fail(EXIT_USAGE, Text(IDS_COPY_PORTS)));
    std::vector<std::string> texts{o.from};
    texts.insert(texts.end(), o.to.begin(), o.to.end());
    // A port named twice (the source as a target too) is refused here, before anything opens.
    std::vector<PortChoice> choices;
    if (Failure failure = ResolvePorts(texts, o.simStates, &choices))
        return Refuse(context.out, failure);
    context.out.SetSeveralPorts(true);

    // Every module connected first, in parallel: a target that cannot take the source's
    // templates is refused before the source is read.
    std::vector<std::unique_ptr<ModulePort>> ports;
    std::vector<PortReport> reports(choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
        ports.push_back(std::make_unique<ModulePort>(choices[i]));
        reports[i].port = choices[i].name;
        reports[i].json["port"] = choices[i].name;
    }
    InParallel(choices.size(), [&](std::size_t i) {
        if (Failure failure = ports[i]->Connect(context))
            reports[i].Failed(failure);
    });
    PortReport& source = reports[0];
    const int sourceSize = ports[0]->Session().nTemplateSize;
    std::vector<std::size_t> targets;
    for (std::size_t i = 1; source.code == EXIT_OK && i < choices.size(); ++i) {
        const int size = ports[i]->Session().nTemplateSize;
        if (reports[i].code != EXIT_OK)
            continue;
        if (size != sourceSize)
            reports[i].Failed(Fail(EXIT_REFUSED, Format(IDS_COPY_SIZE_DIFFERS, size, sourceSize)));
        else
            targets.push_back(i);
    }

    ProgressBar bar(context.out, PortNames(choices));
    ops::TemplateSet set;
    if (!targets.empty())
        ReadSource(*ports[0], bar, &set, source);
    if (source.code == EXIT_OK && !interrupt::Requested()) {
        RestoreChecks checks;
        checks.verify = true;
        InParallel(targets.size(), [&](std::size_t k) {
            const std::size_t i = targets[k];
            const int last = ports[i]->Session().nMaxTemplateNo;
            if (!set.empty() && set.back().slot > last) {
                reports[i].Failed(Fail(EXIT_REFUSED, Format(IDS_COPY_SLOT_BEYOND, set.back().slot, last)));
                return;
            }
            if (Failure failure = ConfirmReplace(*ports[i], set, kCopyTexts, o.yes)) {
                reports[i].Failed(failure);
                return;
            }
            RestoreModule(*ports[i], set, checks, kCopyTexts, choices[0].name, bar,
                          static_cast<int>(i), reports[i]);
        });
    }
    // A target not tried says why: the source's failure, with its exit code.
    for (std::size_t i = 1; i < reports.size(); ++i)
        if (source.code != EXIT_OK && reports[i].code == EXIT_OK)
            reports[i].Failed(Fail(source.code, Format(IDS_NOT_COPIED, choices[0].name,
                                                       OneLine(source.problem))));
    bar.Clear();
    for (PortReport& report : reports)
        if (interrupt::Requested() && report.code != EXIT_OK && !report.saysWhereItStopped)
            report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));

    const int code = PrintReports(context.out, reports);
    nlohmann::ordered_json doc;
    doc["source"] = std::move(reports[0].json);
    doc["targets"] = nlohmann::ordered_json::array();
    for (std::size_t i = 1; i < reports.size(); ++i)
        doc["targets"].push_back(std::move(reports[i].json));
    doc["exit_code"] = code;
    context.out.Document(doc);
    return code;
}

} // namespace cli

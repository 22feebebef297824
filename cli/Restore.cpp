// restore DIR: every check before anything is sent, then the backup's templates written slot by
// slot, read back with --verify, and the module's other templates removed last.
#include <algorithm>

#include "cli/Commands.h"
#include "cli/Confirm.h"
#include "cli/Database.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "cli/Texts.h"
#include "files/TemplateFile.h"
#include "ops/BackupFolder.h"
#include "ops/Command.h"
#include "ops/FileProblemText.h"
#include "ops/Restore.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

const RestoreTexts kRestoreTexts{ops::TemplateSource::Backup, IDS_RESTORE_DONE, IDS_TEMPLATES_REMOVED,
                                 IDS_BACKUP_TEMPLATES};
const RestoreTexts kCopyTexts{ops::TemplateSource::Module, IDS_COPY_DONE, IDS_COPY_REMOVED,
                              IDS_SOURCE_TEMPLATES};

namespace {

// The word of a slot's note: its reason, or that it was not tried.
std::string NoteReason(const ops::SlotNote& note)
{
    return note.reason.empty() ? Text(IDS_NOT_TRIED) : note.reason;
}

// Why a slot was not written: the module's words, or, for a duplicate of a slot the backup could
// not save, which slot that is and how to go on.
std::string NotWrittenLine(const ops::RestoreResult& result, const ops::SlotNote& note)
{
    for (const ops::DuplicateKept& duplicate : result.duplicatesKept)
        if (duplicate.slot == note.slot)
            return ops::DescribeDuplicateKept(duplicate);
    return Format(IDS_TEMPLATE_NOT_WRITTEN, note.slot, NoteReason(note));
}

// The slots written and not, in the JSON result and as lines.
void ReportWrites(const ops::RestoreResult& result, const RestoreChecks& checks, PortReport& report)
{
    nlohmann::ordered_json& json = report.json;
    json["written"] = result.written.size();
    json["written_slots"] = result.written;
    json["not_written"] = nlohmann::ordered_json::array();
    for (const ops::SlotNote& note : result.notWritten)
        json["not_written"].push_back({{"slot", note.slot}, {"reason", NoteReason(note)}});
    json["removed"] = result.removed;
    if (!checks.keep.empty())
        json["kept_not_saved"] = checks.keep;
    for (const ops::SlotNote& note : result.notWritten)
        if (!note.reason.empty())
            report.lines.push_back(NotWrittenLine(result, note));
}

// --verify: each slot read back different or not at all, the count read back equal; the first
// difference fails the port.
void ReportReadBack(const ops::RestoreResult& result, const std::string& source, PortReport& report)
{
    nlohmann::ordered_json mismatched = nlohmann::ordered_json::array();
    std::string first;
    for (const ops::SlotNote& note : result.mismatched) {
        const std::string line = note.reason.empty()
                                     ? Format(IDS_READ_BACK_DIFFERS, note.slot, source)
                                     : Format(IDS_READ_BACK_FAILED, note.slot, note.reason);
        report.lines.push_back(line);
        mismatched.push_back(note.slot);
        if (first.empty())
            first = line;
    }
    if (result.verified || !result.mismatched.empty() || !result.equal.empty()) {
        report.json["verified"] = result.equal.size();
        report.json["mismatched"] = mismatched;
        report.lines.push_back(FormatCount(IDS_READ_BACK_EQUAL, int(result.equal.size()), int(result.equal.size())));
    }
    if (!first.empty())
        report.Failed(Fail(EXIT_REFUSED, first), true);
}

// Why a restore ended early: the module's answer, or the user's interrupt.
Failure WhyItStopped(ModuleSession& session, const ops::RestoreResult& result)
{
    if (result.outcome == ops::Outcome::Stopped || interrupt::Requested())
        return Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED));
    return AnswerFailure(session, result.answer);
}

} // namespace

Failure FolderProblem(const ops::FileProblem& problem)
{
    if (problem.kind == ops::FileProblemKind::None)
        return {};
    return Fail(EXIT_FILE, ops::DescribeFileProblem(problem));
}

Failure ConfirmReplace(ModulePort& port, const ops::TemplateSet& set, const RestoreTexts& texts, bool yes)
{
    return ConfirmWhenModuleHolds(
        port.Session(),
        [&](int count) {
            return FormatCount(IDS_CONFIRM_REPLACE, count, port.Name(), count,
                               FormatCount(texts.setTemplates, int(set.size()), int(set.size())));
        },
        yes);
}

void RestoreModule(ModulePort& port, const ops::TemplateSet& set, const RestoreChecks& checks,
                   const RestoreTexts& texts, const std::string& source, ProgressBar& bar, int part,
                   PortReport& report)
{
    ModuleSession& session = port.Session();
    if (interrupt::Requested()) {
        report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));
        return;
    }
    ops::RestoreOptions options;
    options.verify = checks.verify;
    options.keep = checks.keep;
    ops::RestoreResult result;
    {
        interrupt::Activity activity(session, false);
        result = ops::RestoreTemplates(
            session, set, options,
            [&](const ops::RestoreStep& step) {
                if (step.phase != ops::RestorePhase::Removing)
                    bar.Update(part,
                               step.phase == ops::RestorePhase::Verifying ? ProgressLabel::Verifying
                                                                          : ProgressLabel::Writing,
                               step.nDone, step.nTotal, step.nBytes);
            },
            interrupt::StopFlag());
    }

    ReportWrites(result, checks, report);
    // Cut short: how far it got, what the module holds now, and how to finish.
    auto stopped = [&] {
        const Failure why = WhyItStopped(session, result);
        report.Failed(Fail(why.code, ops::DescribeRestoreStop(result, set.size(), OneLine(why.message),
                                                              texts.source)));
        report.saysWhereItStopped = true;
    };
    if (result.outcome != ops::Outcome::Done && result.phase == ops::RestorePhase::Writing) {
        stopped();
        return;
    }
    const int written = int(result.written.size());
    report.lines.push_back(FormatCount(texts.done, written, written, source));

    if (checks.verify)
        ReportReadBack(result, source, report);
    if (!result.removed.empty())
        report.lines.push_back(FormatCount(texts.removed, int(result.removed.size()),
                                           int(result.removed.size()), ops::SlotRanges(result.removed)));
    if (result.removalSkipped)
        report.lines.push_back(Text(IDS_REMOVAL_SKIPPED));
    if (!checks.keep.empty())
        report.lines.push_back(
            FormatCount(IDS_KEPT_NOT_SAVED, int(checks.keep.size()), ops::SlotList(checks.keep)));
    if (result.outcome != ops::Outcome::Done) {
        // Read-back or removal cut short: every template of the set is written.
        stopped();
        return;
    }
    if (!result.refused.empty() && report.code == EXIT_OK)
        report.Failed(Fail(EXIT_REFUSED, NotWrittenLine(result, result.notWritten[0])), true);
}

int RunRestore(Context& context)
{
    std::vector<PortChoice> choices;
    if (Failure failure = ChoosePorts(context, &choices))
        return Refuse(context.out, failure);
    const bool several = choices.size() > 1;
    RestoreChecks checks;
    checks.force = context.options.force;
    checks.verify = context.options.verify;
    ProgressBar bar(context.out, PortNames(choices));
    std::vector<PortReport> reports =
        ForEachPort(choices, [&](const PortChoice& choice, int part, PortReport& report) {
            const std::string folder = PortFolder(context.options.path, choice, several);
            report.json["folder"] = folder;
            ModulePort port(choice);
            if (Failure failure = port.Connect(context)) {
                report.Failed(failure);
                return;
            }
            // Every file read once and checked against the module before anything is sent;
            // what goes out is exactly what was checked.
            ops::TemplateSet set;
            ops::FileProblem problem;
            ops::Manifest manifest;
            if (!ops::LoadBackupFolder(port.Session(), folder, checks.force, &set, &problem, &manifest)) {
                report.Failed(FolderProblem(problem));
                return;
            }
            if (Failure failure = ConfirmReplace(port, set, kRestoreTexts, context.options.yes)) {
                report.Failed(failure);
                return;
            }
            // What the backup could not save (taken with --force) stays on the module.
            RestoreChecks portChecks = checks;
            for (const ops::ManifestGap& gap : manifest.notSaved)
                portChecks.keep.push_back(gap.slot);
            std::sort(portChecks.keep.begin(), portChecks.keep.end());
            RestoreModule(port, set, portChecks, kRestoreTexts, folder, bar, part, report);
        });
    bar.Clear();
    return Publish(context.out, reports);
}

} // namespace cli

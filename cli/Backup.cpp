// backup DIR: Upload All with a manifest, on one port or several in parallel.

#include <algorithm>
#include <memory>

#include "cli/Commands.h"
#include "cli/Database.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "cli/Texts.h"
#include "ops/Backup.h"
#include "ops/BackupTarget.h"
#include "ops/Bulk.h"
#include "ops/Manifest.h"
#include "ops/TransferText.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

// Starts from the refused code and switches to the file code as soon as one slot not moved is
// missing from refused. For example, notMoved {3, 7} with refused {3} gives exit 4, and with
// refused {3, 7} gives exit 1. The message reads only notMoved[0], so it is called only when
// notMoved is non-empty.
Failure NotMovedFailure(const ops::BulkResult& result, const std::vector<int>& refused, int textId)
{
    int code = EXIT_REFUSED;
    for (const int n : result.notMoved)
        if (std::find(refused.begin(), refused.end(), n) == refused.end())
            code = EXIT_FILE;
    return Fail(code, Format(textId, result.notMoved[0], result.notMovedReason[0]));
}

std::string PortFolder(const std::string& dir, const PortChoice& choice, bool several)
{
    // With several ports, each port's database goes into its own subfolder of dir, named by
    // choice.folder, so parallel backups never share a folder. With one port, dir itself is the
    // target.
    return several ? dir + "/" + choice.folder : dir;
}

Failure PrepareBackupFolder(const std::string& folder)
{
    std::string problem;
    if (ops::PrepareBackupTarget(folder, &problem))
        return {};
    return Fail(EXIT_FILE, problem);
}

void BackupModule(ModulePort& port, const std::string& folder, bool summary,
                  ProgressBar& bar, int part, PortReport& report)
{
    ModuleSession& session = port.Session();
    std::vector<int> refused;
    ops::BulkHooks hooks;
    // Slots the module refused, collected during the transfer so NotMovedFailure can tell a
    // refusal (exit 1) from a file problem (exit 4).
    hooks.onRefused = [&refused](const ops::Answer&, int n) { refused.push_back(n); };
    ops::BackupOptions options;
    options.deviceName = port.Info().reportedName;
    // A second Ctrl-C ends the program at once: the gathered files go with it.
    options.onStage = [stage = std::string()](const std::string& path) mutable {
        // Each staged path replaces the last one in the remove-on-exit list, and an empty path
        // only releases the previous one, so at most one path is registered at a time.
        if (!stage.empty())
            interrupt::KeepOnExit(stage);
        stage = path;
        if (!stage.empty())
            interrupt::RemoveOnExit(stage);
    };
    ops::BackupResult backup;
    {
        // The block ends the activity as soon as the transfer returns, before the report is built.
        interrupt::Activity activity(session, false);
        backup = ops::BackupToFolder(
            session, folder, options,
            [&](const ops::BulkStep& step) { bar.Update(part, ProgressLabel::Reading, step.nDone, step.nTotal, step.nBytes); },
            interrupt::StopFlag(), hooks);
    }
    const ops::BulkResult& result = backup.read;
    nlohmann::ordered_json& json = report.json;
    json["folder"] = folder;
    json["device_name"] = port.Info().reportedName;
    json["model"] = session.strDeviceName;
    json["template_size"] = session.nTemplateSize;
    // Complete only when the folder was published and its manifest says so; saved reports 0 for an
    // unpublished folder, since nothing of it was written.
    json["complete"] = backup.published && backup.manifest.complete;
    json["saved"] = backup.published ? result.moved.size() : 0;
    json["read"] = backup.nRead;
    json["not_saved"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < result.notMoved.size(); ++i) {
        json["not_saved"].push_back({{"slot", result.notMoved[i]}, {"reason", result.notMovedReason[i]}});
        report.lines.push_back(Format(IDS_TEMPLATE_NOT_SAVED, result.notMoved[i], result.notMovedReason[i]));
    }
    // The enrolled count comes from the read's final answer, so it is given only when the read ran
    // to its end.
    if (result.outcome == ops::Outcome::Done) {
        json["enroll_count"] = result.answer.wDat;
        json["enrolled"] = result.answer.wDat; // the earlier name, kept for scripts
    }
    if (!backup.published) {
        // Whole or not at all: say how far it got, and that the folder was not written.
        Failure why = result.outcome == ops::Outcome::Done
                          ? Fail(EXIT_FILE, backup.folderError)
                          : AnswerFailure(session, result.answer);
        // An interruption outranks every other reason. A refusal that left a folder error is
        // reported as that file failure instead of the module's answer.
        if (result.outcome == ops::Outcome::Stopped || interrupt::Requested())
            why = Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED));
        else if (result.outcome == ops::Outcome::Refused && !backup.folderError.empty())
            why = Fail(EXIT_FILE, backup.folderError); // the private folder could not be made
        why.message = ops::DescribeBackupNotWritten(backup, folder, OneLine(why.message));
        report.Failed(why);
        // Marks the message as already telling how far it got, so a later interrupted failure does
        // not replace it.
        report.saysWhereItStopped = true;
        return;
    }
    json["manifest"] = ops::ManifestPath(folder);
    if (summary)
        report.lines.push_back(FormatCount(IDS_BACKUP_DONE, int(result.moved.size()), int(result.moved.size()), folder));
    if (!result.notMoved.empty())
        report.Failed(NotMovedFailure(result, refused, IDS_TEMPLATE_NOT_SAVED), true);
}

int RunBackup(Context& context)
{
    std::vector<PortChoice> choices;
    if (Failure failure = ChoosePorts(context, &choices))
        return Refuse(context.out, failure);
    const bool several = choices.size() > 1;
    ProgressBar bar(context.out, PortNames(choices));
    std::vector<PortReport> reports =
        ForEachPort(choices, [&](const PortChoice& choice, int part, PortReport& report) {
            const std::string folder = PortFolder(context.options.path, choice, several);
            // The folder is checked before the port is opened, so a folder in the way fails
            // without touching the module.
            if (Failure failure = PrepareBackupFolder(folder)) {
                report.Failed(failure);
                return;
            }
            ModulePort port(choice);
            if (Failure failure = port.Connect(context)) {
                report.Failed(failure);
                return;
            }
            BackupModule(port, folder, true, bar, part, report);
        });
    // The progress line is cleared before the results are printed so the two do not mix.
    bar.Clear();
    return Publish(context.out, reports);
}

} // namespace cli

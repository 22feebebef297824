// The whole template database to and from a backup folder, as the command line's backup and
// restore do it: ops::BackupToFolder, ops::LoadBackupFolder and ops::RestoreTemplates.
#include "kelvane/module.hpp"

#include <algorithm>

#include "Call.h"
#include "EnglishTexts.h"
#include "ops/Backup.h"
#include "ops/BackupFolder.h"
#include "ops/BackupTarget.h"
#include "ops/Describe.h"
#include "ops/FileProblemText.h"
#include "ops/Manifest.h"
#include "ops/Restore.h"
#include "ops/TransferText.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace kelvane {

namespace {

using detail::Failure;

Failure Interrupted()
{
    return {ErrorKind::Interrupted, LoadStr(IDS_INTERRUPTED), std::nullopt};
}

// Why a backup was not put in place, and how far it got.
Failure BackupNotWritten(detail::Call& call, const ops::BackupResult& backup, const std::string& folder)
{
    const ops::BulkResult& read = backup.read;
    Failure why = read.outcome == ops::Outcome::Done
                      ? Failure{ErrorKind::File, backup.folderError, std::nullopt}
                      : call.FailureOf(read.answer);
    if (read.outcome == ops::Outcome::Stopped || call.Cancelled())
        why = Interrupted();
    else if (read.outcome == ops::Outcome::Refused && !backup.folderError.empty())
        why = {ErrorKind::File, backup.folderError, std::nullopt}; // the private folder could not be made
    why.message = ops::DescribeBackupNotWritten(backup, folder, detail::OneLine(why.message));
    return why;
}

// A template the module would not give, or whose file could not be kept: the folder holds the
// others with a manifest that says the backup is not whole.
Failure NotSaved(const ops::BulkResult& read, const std::vector<int>& refused, const std::string& folder)
{
    Failure failure{ErrorKind::Refused, {}, std::nullopt};
    for (const int n : read.notMoved)
        if (std::find(refused.begin(), refused.end(), n) == refused.end())
            failure.kind = ErrorKind::File;
    failure.message = ops::FormatStr(IDS_TEMPLATE_NOT_SAVED, read.notMoved[0], read.notMovedReason[0].c_str()) +
                      " " + folder + " holds the other templates; its manifest says the backup is not whole.";
    return failure;
}

// An empty name (an unset variable, say) is no folder: refused before the module is asked.
void RefuseEmptyName(detail::Call& call, const std::string& folder)
{
    if (folder.empty())
        call.Fail(Failure{ErrorKind::Usage, LoadStr(IDS_EMPTY_FOLDER_NAME), std::nullopt});
}

Progress ProgressOf(Phase phase, int slot, int done, int total, std::uint64_t bytes)
{
    Progress progress;
    progress.phase = phase;
    progress.slot = slot;
    progress.done = done;
    progress.total = total;
    progress.bytes = bytes;
    return progress;
}

} // namespace

BackupResult Module::backup(const std::string& folder, const ProgressCallback& progress)
{
    detail::Call call(m_impl.get(), false);
    RefuseEmptyName(call, folder);
    std::string problem;
    if (!ops::PrepareBackupTarget(folder, &problem))
        call.Fail(Failure{ErrorKind::File, problem, std::nullopt});
    std::vector<int> refused;
    ops::BulkHooks hooks;
    hooks.onRefused = [&refused](const ops::Answer&, int n) { refused.push_back(n); };
    ops::BackupOptions options;
    options.deviceName = m_impl->identity.reportedName;
    const ops::BackupResult backup = ops::BackupToFolder(
        call.Session(), folder, options,
        [&](const ops::BulkStep& step) {
            call.Guard([&] {
                if (progress)
                    progress(ProgressOf(Phase::Reading, step.nTemplateNo, step.nDone, step.nTotal, step.nBytes));
            });
        },
        call.StopFlag(), hooks);
    if (!backup.published)
        call.Fail(BackupNotWritten(call, backup, folder));
    if (!backup.read.notMoved.empty())
        call.Fail(NotSaved(backup.read, refused, folder));
    call.Finish();
    return {folder, backup.read.moved, ops::ManifestPath(folder)};
}

namespace {

// A restore that ended before its end, in any phase: how far it got, and how to finish.
Failure RestoreStopped(detail::Call& call, const ops::RestoreResult& result, std::size_t setSize)
{
    Failure why = call.FailureOf(result.answer);
    if (result.outcome == ops::Outcome::Stopped || call.Cancelled())
        why = Interrupted();
    why.message = ops::DescribeRestoreStop(result, setSize, detail::OneLine(why.message),
                                           ops::TemplateSource::Backup);
    return why;
}

// Why a template of the backup was not written: the module's words, or the slot that holds the
// same finger and was kept, with how to go on.
std::string NotWritten(const ops::RestoreResult& result, const ops::SlotNote& note,
                       const std::vector<int>& keep)
{
    for (const ops::DuplicateKept& duplicate : result.duplicatesKept) {
        if (duplicate.slot != note.slot)
            continue;
        if (std::find(keep.begin(), keep.end(), duplicate.heldIn) != keep.end())
            return ops::DescribeDuplicateKept(duplicate);
        return "Template " + std::to_string(note.slot) +
               " not written: the module holds the same finger in slot " + std::to_string(duplicate.heldIn) +
               ", which the backup does not hold and which was kept, as remove_others is false. Restore "
               "with remove_others to replace it, or turn the module's duplication check off.";
    }
    const std::string reason = note.reason.empty() ? LoadStr(IDS_NOT_TRIED) : note.reason;
    return ops::FormatStr(IDS_TEMPLATE_NOT_WRITTEN, note.slot, reason.c_str());
}

// Every template was tried; what the read-back or the module's refusals found.
std::optional<Failure> RestoreProblem(const ops::RestoreResult& result, const std::string& folder,
                                      const std::vector<int>& keep)
{
    if (!result.mismatched.empty()) {
        const ops::SlotNote& note = result.mismatched.front();
        const std::string text = note.reason.empty()
                                     ? ops::FormatStr(IDS_READ_BACK_DIFFERS, note.slot, folder.c_str())
                                     : ops::FormatStr(IDS_READ_BACK_FAILED, note.slot, note.reason.c_str());
        return Failure{ErrorKind::Refused, text, std::nullopt};
    }
    if (!result.notWritten.empty())
        return Failure{ErrorKind::Refused, NotWritten(result, result.notWritten.front(), keep), std::nullopt};
    return std::nullopt;
}

} // namespace

RestoreResult Module::restore(const std::string& folder, const RestoreOptions& options,
                              const ProgressCallback& progress)
{
    detail::Call call(m_impl.get(), false);
    RefuseEmptyName(call, folder);
    // Every file read once and checked against the module before anything is sent; what goes
    // out is exactly what was checked.
    ops::TemplateSet set;
    ops::FileProblem problem;
    ops::Manifest manifest;
    if (!ops::LoadBackupFolder(call.Session(), folder, options.force, &set, &problem, &manifest))
        call.Fail(Failure{ErrorKind::File, ops::DescribeFileProblem(problem), std::nullopt});
    ops::RestoreOptions restoreOptions;
    restoreOptions.verify = options.verify;
    restoreOptions.removeOthers = options.remove_others;
    // What the backup could not save (taken with force) stays on the module.
    for (const ops::ManifestGap& gap : manifest.notSaved)
        restoreOptions.keep.push_back(gap.slot);
    const ops::RestoreResult result = ops::RestoreTemplates(
        call.Session(), set, restoreOptions,
        [&](const ops::RestoreStep& step) {
            static const Phase phases[] = {Phase::Writing, Phase::Verifying, Phase::Removing};
            call.Guard([&] {
                if (progress)
                    progress(ProgressOf(phases[static_cast<int>(step.phase)], step.nTemplateNo,
                                        step.nDone, step.nTotal, step.nBytes));
            });
        },
        call.StopFlag());
    if (result.outcome != ops::Outcome::Done)
        call.Fail(RestoreStopped(call, result, set.size()));
    if (const std::optional<Failure> failure = RestoreProblem(result, folder, restoreOptions.keep))
        call.Fail(*failure);
    call.Finish();
    return {result.written, result.equal, result.removed};
}

} // namespace kelvane

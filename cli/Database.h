// The whole template database of one connected module to and from a folder: the procedures
// behind backup, restore and copy.
#pragma once

#include <string>
#include <vector>

#include "cli/ExitCode.h"
#include "ops/BackupFolder.h"
#include "ops/TransferText.h"

namespace ops {
struct BulkResult;
}

namespace cli {

struct PortChoice;
struct PortReport;
class ModulePort;
class ProgressBar;

// Every template into folder (NNNN.fpt, exactly as the window writes them) with manifest.json,
// whole or not at all (ops::BackupToFolder). summary: add the "saved in" line to the results.
void BackupModule(ModulePort& port, const std::string& folder, bool summary,
                  ProgressBar& bar, int part, PortReport& report);

struct RestoreChecks
{
    bool force = false;  // take a folder without a complete manifest, or of another template size
    bool verify = false; // read every slot written back and compare it with what went out
    std::vector<int> keep; // the slots the backup could not save: never cleared (kept_not_saved)
};

// The words of a restore and of a copy where they name what the templates come from: the
// backup, or the source module.
struct RestoreTexts
{
    ops::TemplateSource source;
    int done;         // "%d templates written from %s" / "copied from"
    int removed;      // "%d templates the backup does not hold were removed (slots %s)"
    int setTemplates; // "the %d templates of the backup", in the question before
};
extern const RestoreTexts kRestoreTexts;
extern const RestoreTexts kCopyTexts;

// A folder's problem found before a restore touched the module, as the failure it ends in.
Failure FolderProblem(const ops::FileProblem& problem);

// Asks before templates of the module are replaced (none: no question); a failure when the
// answer is no, or when it cannot be asked and yes (--yes) was not given.
Failure ConfirmReplace(ModulePort& port, const ops::TemplateSet& set, const RestoreTexts& texts, bool yes);

// Writes set onto the module slot by slot, reads it back with checks.verify, and removes the
// module's other templates last (ops::RestoreTemplates). The summary says texts.done ("%d
// templates written from %s") with source; a run cut short says how far it got, what was
// not done and to run it again.
void RestoreModule(ModulePort& port, const ops::TemplateSet& set, const RestoreChecks& checks,
                   const RestoreTexts& texts, const std::string& source, ProgressBar& bar, int part,
                   PortReport& report);

// Makes folder's parents (readable by the owner only); refuses a folder that already holds
// template files or a manifest, or a name taken by something else. The backup makes the
// folder itself once it is whole.
Failure PrepareBackupFolder(const std::string& folder);

// The failure of templates that were not moved, naming the first with its reason
// (textId: "not saved" or "not written"). Exit code 1 when the module refused every one of
// them (refused: the slots the transfer's onRefused hook named), 4 when a file was in the way.
Failure NotMovedFailure(const ops::BulkResult& result, const std::vector<int>& refused, int textId);

// The folder of one port's database: DIR itself, or DIR/<port name> when several ports run.
std::string PortFolder(const std::string& dir, const PortChoice& choice, bool several);

} // namespace cli

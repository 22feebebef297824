// The whole template database of one connected module to and from a folder: the procedures
// behind backup, restore and copy.
#pragma once

#include <string>
#include <vector>

#include "cli/ExitCode.h"

namespace ops {
struct BulkResult;
}

namespace cli {

struct PortChoice;
struct PortReport;
class ModulePort;
class ProgressBar;

// Upload All into folder (NNNN.fpt, exactly as the window writes them), then manifest.json.
// summary: add the "saved in" line to the report's results.
void BackupModule(ModulePort& port, const std::string& folder, bool summary,
                  ProgressBar& bar, int part, PortReport& report);

struct RestoreChecks
{
    bool force = false;  // write templates of another template size too
    bool verify = false; // read every slot written back and compare it with its file
};

// Checks the folder and its manifest (when there is one) against the module before anything
// is cleared, then Download All, then the read-back comparison. The summary line says
// doneTextId ("%d templates written from %s") with source.
void RestoreModule(ModulePort& port, const std::string& folder,
                   const RestoreChecks& checks, int doneTextId, const std::string& source,
                   ProgressBar& bar, int part, PortReport& report);

// Creates folder (and its parents, readable by the owner only) unless it exists; refuses one
// that already holds template files or a manifest.
Failure PrepareBackupFolder(const std::string& folder);

// The failure of templates that were not moved, naming the first with its reason
// (textId: "not saved" or "not written"). Exit code 1 when the module refused every one of
// them (refused: the slots the transfer's onRefused hook named), 4 when a file was in the way.
Failure NotMovedFailure(const ops::BulkResult& result, const std::vector<int>& refused, int textId);

// The folder of one port's database: DIR itself, or DIR/<port name> when several ports run.
std::string PortFolder(const std::string& dir, const PortChoice& choice, bool several);

} // namespace cli

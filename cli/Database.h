// The whole template database of one connected module to and from a folder: the procedures
// behind backup, restore and copy.
#pragma once

#include <string>
#include <vector>

#include "cli/ExitCode.h"

namespace cli {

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

// The exit code of templates that were not moved: 1 when the module refused every one of them
// (refused: the slots the transfer's onRefused hook named), 4 when a file was in the way.
int NotMovedCode(const std::vector<int>& notMoved, const std::vector<int>& refused);

} // namespace cli

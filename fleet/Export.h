// `store export DIR`: one model's fleet slots as a backup folder that `restore` takes without
// any store: NNNN.fpt of every finger of the model in its slot, manifest.json (version 2,
// complete, each file's size and SHA-256) written last, the whole put in place at once or not at
// all (ops::GatherBackup, as a module's backup is written). Each template is opened and checked
// against its digest on the way out; one that does not open stops the export, and nothing is
// left in DIR.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "ops/Backup.h"
#include "store/Store.h"

namespace fleet {

// The model to export: model when given (it must have a finger in the store), else the one
// model the store's fingers are of. "" with *problem set otherwise (no finger at all, several
// models and none named, none of the model named).
std::string ExportModel(const std::vector<store::FingerEntry>& fingers, const std::string& model,
                        std::string* problem);

struct ExportResult
{
    ops::BackupResult backup; // published: the folder holds the whole export
    std::string model;
    std::vector<int> slots;   // exported, in slot order
};

// Writes the fingers of model into folder (prepared by ops::PrepareBackupTarget). A template
// that does not open (StoreError Integrity or Key) is rethrown after the gathered files are
// removed. onStep after every file handed to the writer; stop between two.
ExportResult ExportBackup(store::Store& store, const std::string& folder, const std::string& model,
                          const ops::BulkCallback& onStep, const std::atomic<bool>* stop);

} // namespace fleet

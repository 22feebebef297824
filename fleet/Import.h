// `store import DIR --names FILE.csv`: a backup folder's templates adopted into the store, each
// as a person's finger in the slot it had in the backup (so the module it came from holds every
// finger in its fleet slot already).
//
// Everything is checked before anything is written: the folder as a restore checks it (every
// numbered file a slot of the backup's model, of its record size, listed in a complete
// manifest with its size and SHA-256), the names file (NamesFile.h), and each row against the
// backup and the store: its slot is in the backup, its name is a person of the store, the
// person's finger and the slot are free in the store. A row whose finger the store holds
// already in that slot with the same template is left as it is, so that an import cut short
// finishes when it is run again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fleet/NamesFile.h"
#include "ops/BackupFolder.h"
#include "ops/Manifest.h"
#include "store/Store.h"

namespace fleet {

// A backup folder read and checked for import: its templates (the bytes checked) and model.
struct ImportFolder
{
    std::string path;
    ops::TemplateSet set;
    ops::Manifest manifest;
    std::string model;     // the model the manifest's device name is (ops/ModelTable)
    int templateSize = 0;
};

// What the store holds that an import is checked against.
struct StoreView
{
    std::vector<store::Person> people;
    std::vector<store::FingerEntry> fingers;
};
StoreView ViewOf(store::Store& store);

struct Adoption
{
    int line = 0; // of the names file
    int slot = 0;
    std::string person;
    int finger = 0;
    const std::vector<std::uint8_t>* record = nullptr; // in the folder's set
};

struct ImportPlan
{
    std::vector<Adoption> adopt;  // in slot order
    std::vector<NameRow> already; // in the store as named, with the same template
    std::vector<int> unnamed;     // the backup's slots no row names: left out
};

// Reads and checks folder; false with the problem in the user's words.
bool LoadImportFolder(const std::string& folder, ImportFolder* loaded, std::string* problem);

// The rows against the folder and the store; false with the first row's problem (naming the
// names file, namesPath, and the line).
bool PlanImport(const ImportFolder& folder, const std::vector<NameRow>& rows, const StoreView& view,
                const std::string& namesPath, ImportPlan* plan, std::string* problem);

// Writes the plan: one finger adopted a transaction (StoreError on a failure; the fingers
// adopted before it stay, and the same import again finishes the rest). Returns them.
std::vector<store::FingerEntry> ApplyImport(store::Store& store, const ImportFolder& folder,
                                            const ImportPlan& plan);

} // namespace fleet

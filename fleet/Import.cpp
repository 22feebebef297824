/*
 * Turns a backup folder and a names file into store fingers in three calls made in order.
 * LoadImportFolder reads the manifest first, gets the module model from its device name and checks
 * the folder against that model. PlanImport then matches each names row against the loaded
 * templates and a snapshot of the store, and ApplyImport adopts the planned fingers.
 * DescribeFolderProblem and ReadManifestFirst turn a folder's problems into the user's words. The
 * plan's adoptions point at records inside the ImportFolder, so the folder must outlive the plan
 * and stay unchanged until ApplyImport.
 */
#include "fleet/Import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "fleet/Digest.h"
#include "fleet/Texts.h"
#include "ops/Describe.h"
#include "ops/Templates.h"
#include "ops/ModelTable.h"
#include "protocol/Session.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace fleet {

namespace {

constexpr std::size_t kManifestLimit = 64u << 20; // as a restore reads it

// What is wrong with a backup folder, in an import's words (a restore's would offer --force).
std::string DescribeFolderProblem(const std::string& folder, const ops::FileProblem& problem,
                                  const ModuleSession& model)
{
    using K = ops::FileProblemKind;
    const char* path = problem.path.c_str();
    const char* name = model.strDeviceName.c_str();
    const auto length = static_cast<unsigned long long>(problem.length);
    std::string why;
    switch (problem.kind) {
    case K::None:
        return {};
    case K::FolderUnreadable: why = ops::FormatStr(IDS_IMPORT_FOLDER_UNREADABLE, problem.reason.c_str()); break;
    case K::NotRegularFile:
        why = ops::FormatStr(IDS_IMPORT_FILE_UNREADABLE, path, LoadStr(IDS_NOT_REGULAR_FILE).c_str());
        break;
    case K::Unreadable: why = ops::FormatStr(IDS_IMPORT_FILE_UNREADABLE, path, problem.reason.c_str()); break;
    case K::WrongSize:
    case K::RecordSize:
        // Both size kinds are worded against the model's record size; length is the size the file
        // was found to have.
        why = ops::FormatStr(IDS_IMPORT_FILE_SIZE, path, length, name, int(ops::RecordSize(model)));
        break;
    case K::OutOfRange: why = ops::FormatStr(IDS_IMPORT_FILE_NOT_A_SLOT, path, name, model.nMaxTemplateNo); break;
    case K::NoTemplateFile: why = ops::FormatStr(IDS_IMPORT_NO_TEMPLATE_FILE); break;
    case K::NoManifest: why = ops::FormatStr(IDS_IMPORT_NO_MANIFEST); break;
    case K::Incomplete: why = ops::FormatStr(IDS_IMPORT_INCOMPLETE); break;
    case K::ManifestUnusable:
        why = ops::FormatStr(IDS_IMPORT_MANIFEST_UNUSABLE, path, problem.reason.c_str());
        break;
    case K::TemplateSize: why = ops::FormatStr(IDS_IMPORT_TEMPLATE_SIZE, length, name, model.nTemplateSize); break;
    case K::NotAsManifest: {
        std::string how;
        switch (problem.mismatch) {
        case ops::ManifestMismatch::Missing: how = LoadStr(IDS_MANIFEST_FILE_MISSING); break;
        case ops::ManifestMismatch::Unlisted: how = LoadStr(IDS_MANIFEST_FILE_UNLISTED); break;
        case ops::ManifestMismatch::SizeDiffers:
            how = ops::FormatStr(IDS_MANIFEST_SIZE_DIFFERS, length, static_cast<unsigned long long>(problem.longest));
            break;
        case ops::ManifestMismatch::HashDiffers:
        // None shares the HashDiffers wording, so every mismatch value gets some text.
        case ops::ManifestMismatch::None: how = LoadStr(IDS_MANIFEST_HASH_DIFFERS); break;
        }
        why = ops::FormatStr(IDS_IMPORT_NOT_AS_MANIFEST, path, how.c_str());
        break;
    }
    }
    // Every kind except None ends up wrapped in the folder-refused message that names the folder.
    return ops::FormatStr(IDS_IMPORT_FOLDER_REFUSED, folder.c_str(), why.c_str());
}

// The manifest of folder, read before the folder's files: its model decides the slot range and
// the record size they are checked against.
bool ReadManifestFirst(const std::string& folder, ops::Manifest* manifest, std::string* problem)
{
    // No model is known before the manifest is read, so problem texts use a default
    // ModuleSession's name and sizes.
    const ModuleSession unknown; // no model yet
    ops::FileProblem file;
    const std::string path = ops::ManifestPath(folder);
    struct stat st{};
    // Only a missing manifest (ENOENT) is reported as NoManifest, against the folder; any other
    // lstat failure falls through to ReadSmallFile, which reports it.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        file.kind = ops::FileProblemKind::NoManifest;
        file.path = folder;
        *problem = DescribeFolderProblem(folder, file, unknown);
        return false;
    }
    std::string text;
    // Every non-Ok status, and a manifest that does not parse, becomes ManifestUnusable on the
    // manifest's path, with a reason: the reader's or parser's, the not-regular-file text, or
    // EFBIG's message for one over 64 MiB.
    switch (ops::ReadSmallFile(path, kManifestLimit, &text, &file.reason)) {
    case ops::SmallFileStatus::Ok:
        if (ops::ParseManifest(text, manifest, &file.reason))
            return true;
        file.kind = ops::FileProblemKind::ManifestUnusable;
        file.path = path;
        break;
    case ops::SmallFileStatus::Unreadable:
        file.kind = ops::FileProblemKind::ManifestUnusable;
        file.path = path;
        break;
    case ops::SmallFileStatus::NotRegularFile:
        file.kind = ops::FileProblemKind::ManifestUnusable;
        file.path = path;
        file.reason = LoadStr(IDS_NOT_REGULAR_FILE);
        break;
    case ops::SmallFileStatus::TooLong:
        file.kind = ops::FileProblemKind::ManifestUnusable;
        file.path = path;
        file.reason = std::strerror(EFBIG);
        break;
    }
    *problem = DescribeFolderProblem(folder, file, unknown);
    return false;
}

} // namespace

StoreView ViewOf(store::Store& store)
{
    return {store.People(), store.Fingers()};
}

bool LoadImportFolder(const std::string& folder, ImportFolder* loaded, std::string* problem)
{
    *loaded = ImportFolder{};
    loaded->path = folder;
    ops::Manifest manifest;
    if (!ReadManifestFirst(folder, &manifest, problem))
        return false;
    // The module the backup came from, as the host knows it by the name it reported.
    ModuleSession model;
    // The session's model is taken from the manifest's device name, and the folder is refused
    // unless that model equals the manifest's own model field, so the slot range and record size
    // checked next are a model the host knows.
    ops::ApplyModel(model, manifest.deviceName);
    if (model.strDeviceName != manifest.model) {
        *problem = ops::FormatStr(IDS_IMPORT_MODEL_DIFFERS, ops::ManifestPath(folder).c_str(),
                                  manifest.model.c_str(), manifest.deviceName.c_str(),
                                  model.strDeviceName.c_str());
        return false;
    }
    ops::FileProblem file;
    // The templates and manifest reach *loaded through this call; model and template size are set
    // only after it succeeds, so a failed load leaves them as reset above.
    if (!ops::LoadBackupFolder(model, folder, false, &loaded->set, &file, &loaded->manifest)) {
        *problem = DescribeFolderProblem(folder, file, model);
        return false;
    }
    loaded->model = model.strDeviceName;
    loaded->templateSize = model.nTemplateSize;
    return true;
}

bool PlanImport(const ImportFolder& folder, const std::vector<NameRow>& rows, const StoreView& view,
                const std::string& namesPath, ImportPlan* plan, std::string* problem)
{
    *plan = ImportPlan{};
    // The backup's slot to template, for looking up each row's slot.
    std::map<int, const ops::StoredTemplate*> backup;
    for (const ops::StoredTemplate& stored : folder.set)
        backup.emplace(stored.slot, &stored);
    std::set<std::string, std::less<>> people;
    for (const store::Person& person : view.people)
        people.insert(person.name);
    std::map<int, const store::FingerEntry*> bySlot;
    std::map<std::pair<std::string, int>, const store::FingerEntry*> byFinger;
    for (const store::FingerEntry& finger : view.fingers) {
        bySlot.emplace(finger.slot, &finger);
        // The store snapshot is indexed by slot and by (person, finger); emplace keeps the first
        // entry if a key appears twice.
        byFinger.emplace(std::make_pair(finger.person, finger.finger), &finger);
    }

    // Any row failure clears the partial plan, so a false return always leaves *plan empty.
    const auto fail = [&](const NameRow& row, const std::string& what) {
        *problem = ops::FormatStr(IDS_NAMES_LINE, namesPath.c_str(), row.line, what.c_str());
        *plan = ImportPlan{};
        return false;
    };
    std::set<int> named;
    for (const NameRow& row : rows) {
        // A row is checked in this order: its slot is in the backup, its person exists, its finger
        // is free or already in place, and its slot is free.
        const auto stored = backup.find(row.slot);
        if (stored == backup.end())
            return fail(row, ops::FormatStr(IDS_IMPORT_SLOT_NOT_IN_BACKUP, row.slot, folder.path.c_str()));
        if (!people.count(row.name))
            return fail(row, ops::FormatStr(IDS_IMPORT_UNKNOWN_PERSON, row.name.c_str()));
        const std::vector<std::uint8_t>& record = stored->second->record;
        const auto held = byFinger.find({row.name, row.finger});
        if (held != byFinger.end()) {
            // A finger already held passes only in the row's slot with the record's digest: Ann's
            // thumb at slot 12 with the same digest goes to already, so a rerun of a cut-short
            // import skips it; with another digest, or at slot 13, the row fails.
            if (held->second->slot == row.slot && held->second->digest == DigestOf(record)) {
                plan->already.push_back(row);
                named.insert(row.slot);
                continue;
            }
            return fail(row, ops::FormatStr(IDS_IMPORT_FINGER_HELD, row.name.c_str(),
                                            FingerText(row.finger).c_str(), held->second->slot));
        }
        // A free finger still needs a free slot; a slot held by anyone fails with that holder's
        // name and finger.
        if (const auto taken = bySlot.find(row.slot); taken != bySlot.end())
            return fail(row, ops::FormatStr(IDS_IMPORT_SLOT_HELD, row.slot, taken->second->person.c_str(),
                                            FingerText(taken->second->finger).c_str()));
        // record points into folder.set.
        plan->adopt.push_back({row.line, row.slot, row.name, row.finger, &record});
        named.insert(row.slot);
    }
    // Rows come in file order; adoptions are sorted by slot for writing.
    std::sort(plan->adopt.begin(), plan->adopt.end(),
              [](const Adoption& a, const Adoption& b) { return a.slot < b.slot; });
    // Backup slots that no row names, in ascending order because the map iterates that way.
    for (const auto& [slot, stored] : backup)
        if (!named.count(slot))
            plan->unnamed.push_back(slot);
    return true;
}

std::vector<store::FingerEntry> ApplyImport(store::Store& store, const ImportFolder& folder,
                                            const ImportPlan& plan)
{
    std::vector<store::FingerEntry> adopted;
    // Adoptions are written in plan order and a throw ends the loop. Each finger gets the folder's
    // model, its template size and the manifest's device name.
    for (const Adoption& adoption : plan.adopt)
        adopted.push_back(store.AdoptFinger(adoption.person, adoption.finger, adoption.slot, folder.model,
                                            folder.templateSize, *adoption.record,
                                            folder.manifest.deviceName));
    return adopted;
}

} // namespace fleet

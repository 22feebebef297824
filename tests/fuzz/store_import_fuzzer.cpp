// Fuzzes what `store import` takes from files, through every check that runs before anything is
// written: the backup folder (fleet::LoadImportFolder: its manifest read first for the model,
// then the restore's checks), the names file (fleet::ParseNames) and the rows against the folder
// and a store's people and fingers (fleet::PlanImport). No database is touched: the store is
// the view the plan is checked against.
//
// Input: model, flags (bit 0: the manifest is the fuzzer's text, bit 1: no manifest, bit 2: the
// manifest names another model than its device name, bit 3: spoil one file after the manifest),
// entry count, per entry a name kind, a number (2) and a size (2); the store: people count (of
// four names), finger count, per finger a person, a finger (bit 7: its template is the backup's
// of its slot) and a slot (2); then the names file's
// length (2) and its bytes; the rest is the manifest's text (bit 0).
//
// Besides the sanitizers' checks: a names file taken has rows a store can take as they are
// (slots 1..65535, fingers 0..9, names without control bytes, no slot or person's finger twice);
// a plan taken adopts only slots of the backup with their checked bytes, for people of the store,
// into slots and fingers it does not hold, and accounts for every slot of the backup once.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fleet/Digest.h"
#include "fleet/Import.h"
#include "fleet/NamesFile.h"
#include "ops/Manifest.h"
#include "ops/ModelTable.h"
#include "platform/StringTableData.h"
#include "protocol/Session.h"
#include "protocol/Strings.h"
#include "support/FuzzInput.h"

namespace {

std::string g_folder;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "store_import_fuzzer: %s\n", what);
        std::abort();
    }
}

void Empty(const std::string& folder)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

std::string EntryName(std::uint8_t kind, std::uint16_t number)
{
    char name[32];
    switch (kind % 4) {
    case 0: std::snprintf(name, sizeof name, "%04u.fpt", number); break;
    case 1: std::snprintf(name, sizeof name, "%05u.fpt", number); break;
    case 2: std::snprintf(name, sizeof name, "%u%u.fpt", number, number); break;
    default: std::snprintf(name, sizeof name, "%04u.txt", number); break;
    }
    return name;
}

const char* const kPeople[] = {"Ada Lovelace", "Grace Hopper", "\xE5\xBC\xA0\xE4\xB8\x89", "Edsger"};

bool PlainBytes(const std::string& text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

void CheckRows(const std::vector<fleet::NameRow>& rows)
{
    Require(!rows.empty(), "a names file taken without a row");
    std::set<int> slots;
    std::set<std::pair<std::string, int>> fingers;
    int line = 0;
    for (const fleet::NameRow& row : rows) {
        Require(row.line > line, "rows out of order");
        line = row.line;
        Require(row.slot >= 1 && row.slot <= 65535, "a slot out of range");
        Require(row.finger >= 0 && row.finger < store::kFingerCount, "a finger out of range");
        Require(!row.name.empty() && PlainBytes(row.name), "a name with a control byte, or empty");
        Require(slots.insert(row.slot).second, "a slot twice");
        Require(fingers.insert({row.name, row.finger}).second, "a person's finger twice");
    }
}

void CheckPlan(const fleet::ImportFolder& folder, const fleet::StoreView& view, const fleet::ImportPlan& plan)
{
    std::map<int, const ops::StoredTemplate*> backup;
    for (const ops::StoredTemplate& stored : folder.set)
        backup[stored.slot] = &stored;
    std::set<std::string> people;
    for (const store::Person& person : view.people)
        people.insert(person.name);
    std::set<int> held;
    std::set<std::pair<std::string, int>> heldFingers;
    for (const store::FingerEntry& finger : view.fingers) {
        held.insert(finger.slot);
        heldFingers.insert({finger.person, finger.finger});
    }
    std::multiset<int> accounted;
    for (const fleet::Adoption& adoption : plan.adopt) {
        const auto stored = backup.find(adoption.slot);
        Require(stored != backup.end(), "a slot adopted that the backup lacks");
        Require(adoption.record == &stored->second->record, "an adoption of other bytes than those checked");
        Require(people.count(adoption.person) == 1, "an adoption for a person the store lacks");
        Require(!held.count(adoption.slot), "an adoption into a slot the store holds");
        Require(!heldFingers.count({adoption.person, adoption.finger}), "an adoption of a finger the store holds");
        accounted.insert(adoption.slot);
    }
    for (const fleet::NameRow& row : plan.already) {
        Require(held.count(row.slot) == 1, "already in the store, but not held");
        accounted.insert(row.slot);
    }
    for (const int slot : plan.unnamed)
        accounted.insert(slot);
    std::multiset<int> slots;
    for (const auto& [slot, stored] : backup)
        slots.insert(slot);
    Require(accounted == slots, "a slot of the backup not accounted for once");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/kelvane-import-fuzz-XXXXXX";
    Require(::mkdtemp(pattern) != nullptr, "no scratch folder");
    g_folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    // The problems are worded from the string table: an empty one would be a lost message.
    SetStringLookup([](int id) { return std::string(texts::TextOrEnglish("en", id)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::string modelName = FUZZ_MODELS[in.Byte() % FUZZ_MODEL_COUNT];
    ModuleSession model;
    ops::ApplyModel(model, modelName);
    const std::uint8_t flags = in.Byte();
    const int entries = in.Byte() % 8;

    Empty(g_folder);
    ops::Manifest manifest;
    manifest.deviceName = modelName;
    manifest.model = (flags & 4) ? "KT41" : model.strDeviceName;
    manifest.templateSize = model.nTemplateSize;
    for (int i = 0; i < entries; ++i) {
        const std::uint8_t kind = in.Byte();
        const std::uint16_t number = in.Word();
        const std::size_t length = in.Word() % (TEMPLATE_BUF_SIZE + 16);
        std::vector<std::uint8_t> bytes(length, static_cast<std::uint8_t>(kind));
        const std::string name = EntryName(kind, number);
        std::ofstream(g_folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
        if (kind % 4 == 0)
            manifest.files.push_back({name, number, length, ops::Sha256Hex(bytes.data(), length)});
    }

    fleet::StoreView view;
    const int people = in.Byte() % 5;
    for (int i = 0; i < people; ++i)
        view.people.push_back({i + 1, kPeople[i], std::nullopt});
    const int fingers = in.Byte() % 4;
    std::vector<bool> sameTemplate; // the store's template is the backup's of its slot
    for (int i = 0; i < fingers && people > 0; ++i) {
        store::FingerEntry finger;
        finger.person = kPeople[in.Byte() % people];
        const std::uint8_t which = in.Byte();
        finger.finger = (which & 0x7F) % store::kFingerCount;
        sameTemplate.push_back(which & 0x80);
        finger.slot = in.Word();
        finger.model = model.strDeviceName;
        view.fingers.push_back(finger);
    }
    const std::size_t namesLength = std::min<std::size_t>(in.Word(), in.RestSize());
    const std::string names(reinterpret_cast<const char*>(in.Rest()), namesLength);
    for (std::size_t i = 0; i < namesLength; ++i)
        in.Byte();

    if (!(flags & 2)) {
        std::string text = ops::ManifestText(manifest);
        if (flags & 1)
            text.assign(reinterpret_cast<const char*>(in.Rest()), in.RestSize());
        std::ofstream(ops::ManifestPath(g_folder), std::ios::binary) << text;
    }
    if ((flags & 8) && !manifest.files.empty())
        std::ofstream(g_folder + "/" + manifest.files[0].name, std::ios::app) << 'x';

    fleet::ImportFolder folder;
    std::string problem;
    const bool folderTaken = fleet::LoadImportFolder(g_folder, &folder, &problem);
    Require(folderTaken || !problem.empty(), "a folder refused without a word");
    for (std::size_t i = 0; i < view.fingers.size(); ++i)
        for (const ops::StoredTemplate& stored : folder.set)
            if (sameTemplate[i] && stored.slot == view.fingers[i].slot)
                view.fingers[i].digest = fleet::DigestOf(stored.record);

    std::vector<fleet::NameRow> rows;
    fleet::NamesProblem namesProblem;
    if (!fleet::ParseNames(names, &rows, &namesProblem)) {
        Require(rows.empty(), "rows kept from a names file refused");
        Require(!fleet::DescribeNamesProblem("names.csv", namesProblem).empty(), "a names file refused without a word");
        return 0;
    }
    CheckRows(rows);
    if (!folderTaken)
        return 0;
    Require(::access(ops::ManifestPath(g_folder).c_str(), F_OK) == 0, "a folder without a manifest taken");

    fleet::ImportPlan plan;
    if (!fleet::PlanImport(folder, rows, view, "names.csv", &plan, &problem)) {
        Require(!problem.empty(), "rows refused without a word");
        Require(plan.adopt.empty() && plan.already.empty() && plan.unnamed.empty(), "a plan kept from rows refused");
        return 0;
    }
    CheckPlan(folder, view, plan);
    return 0;
}

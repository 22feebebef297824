// Backups that are whole or not there, folders checked before a restore touches the module, and
// restores that replace slot by slot and remove last.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "ops/Backup.h"
#include "ops/BackupFolder.h"
#include "ops/Bulk.h"
#include "ops/Manifest.h"
#include "ops/Restore.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "sim/SimulatedModule.h"
#include "support/OpsModule.h"

using namespace opstest;
using ops::Outcome;

namespace {

const std::vector<int> SLOTS = {2, 3, 7, 8, 10};

bool Exists(const std::string& path)
{
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ops::TemplateSet SetOf(const OpsModule& m, const std::vector<int>& slots)
{
    ops::TemplateSet set;
    for (int n : slots) {
        auto record = m.module.TemplateAt(n);
        record.resize(ops::RecordSize(m.session), 0); // as a file holds it
        set.push_back({n, record});
    }
    return set;
}

} // namespace

// A backup that stops or fails part-way leaves neither the folder nor the gathered files; a
// whole one is the folder with every file and its manifest, which a restore takes.
TEST(OpsBackup, WholeOrNotThere)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill(SLOTS);
    TempFolder parent;
    const std::string folder = parent.Path() + "/backup";
    std::vector<std::string> stages;
    ops::BackupOptions options;
    options.onStage = [&](const std::string& path) { stages.push_back(path); };

    std::atomic<bool> stop{false};
    ops::BackupResult stopped = ops::BackupToFolder(
        m.session, folder, options, [&](const ops::BulkStep& s) { stop = s.nDone == 3; }, &stop);
    EXPECT_EQ(stopped.read.outcome, Outcome::Stopped);
    EXPECT_FALSE(stopped.published);
    EXPECT_EQ(stopped.read.moved.size(), 3u);
    EXPECT_TRUE(parent.Entries().empty()) << "no folder, no gathered files";
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_NE(stages[0].find("/.backup.partial-"), std::string::npos) << stages[0];
    EXPECT_EQ(stages[1], "");

    OpsModule faulty("KT06");
    ASSERT_TRUE(faulty.Connect());
    faulty.Fill(SLOTS);
    sim::FaultSpec fault;
    fault.kind = sim::FaultKind::BadChecksum;
    fault.phase = sim::FaultPhase::DataPacket;
    fault.code = CMD_READ_TEMPLATE;
    fault.skip = 2;
    faulty.module.SetFault(fault);
    ops::BackupResult failed = ops::BackupToFolder(faulty.session, folder, options, nullptr, nullptr);
    EXPECT_EQ(failed.read.outcome, Outcome::Communication);
    EXPECT_EQ(failed.read.nEnrolled, 5);
    EXPECT_TRUE(parent.Entries().empty());

    ops::BackupResult whole = ops::BackupToFolder(m.session, folder, options, nullptr, nullptr);
    ASSERT_TRUE(whole.published) << whole.folderError;
    EXPECT_EQ(parent.Entries(), std::vector<std::string>{"backup"});
    ops::Manifest manifest;
    std::string error;
    ASSERT_TRUE(ops::ParseManifest(ReadText(ops::ManifestPath(folder)), &manifest, &error)) << error;
    EXPECT_TRUE(manifest.complete);
    ASSERT_EQ(manifest.files.size(), SLOTS.size());
    EXPECT_EQ(manifest.files[2].name, "0007.fpt");

    ops::TemplateSet set;
    ops::FileProblem problem;
    ASSERT_TRUE(ops::LoadBackupFolder(m.session, folder, false, &set, &problem)) << problem.path;
    ASSERT_EQ(set.size(), SLOTS.size());
    EXPECT_EQ(set[2].slot, 7);
    EXPECT_EQ(set[2].record, ReadFile(folder + "/0007.fpt"));
}

// Into a folder that holds other files, the template files are moved in and the manifest last.
TEST(OpsBackup, IntoAFolderWithOtherFiles)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill({1, 4});
    TempFolder folder;
    WriteFile(folder.Path() + "/notes.txt", {'h', 'i'});
    const ops::BackupResult backup = ops::BackupToFolder(m.session, folder.Path(), {}, nullptr, nullptr);
    ASSERT_TRUE(backup.published) << backup.folderError;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"0001.fpt", "0004.fpt", "manifest.json", "notes.txt"}));
}

// The root of another file system (a memory card's, a USB stick's) can neither be renamed over
// nor reached by a rename from its parent's: the files are gathered inside it and moved in, the
// manifest last, and nothing is written beside it; a stopped backup leaves it as it was. Needs
// the right to mount a tmpfs.
TEST(OpsBackup, IntoTheRootOfAnotherFileSystem)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill(SLOTS);
    TempFolder parent;
    const std::string card = parent.Path() + "/card";
    ASSERT_EQ(::mkdir(card.c_str(), 0700), 0);
    if (::mount("none", card.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount { std::string path; ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); } } unmount{card};
    std::vector<std::string> stages;
    ops::BackupOptions options;
    options.onStage = [&](const std::string& path) { stages.push_back(path); };

    std::atomic<bool> stop{false};
    const ops::BackupResult stopped = ops::BackupToFolder(
        m.session, card, options, [&](const ops::BulkStep& s) { stop = s.nDone == 3; }, &stop);
    EXPECT_FALSE(stopped.published);
    EXPECT_TRUE(std::filesystem::is_empty(card)) << "the gathered files go with the stop";
    stages.clear();

    const ops::BackupResult backup = ops::BackupToFolder(m.session, card, options, nullptr, nullptr);
    ASSERT_TRUE(backup.published) << backup.folderError;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(card))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0002.fpt", "0003.fpt", "0007.fpt", "0008.fpt", "0010.fpt",
                                               "manifest.json"}));
    EXPECT_EQ(parent.Entries(), std::vector<std::string>{"card"});
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(stages[0].rfind(card + "/.partial-", 0), 0u) << stages[0];
    ops::TemplateSet set;
    ops::FileProblem problem;
    EXPECT_TRUE(ops::LoadBackupFolder(m.session, card, false, &set, &problem)) << problem.path;
    EXPECT_EQ(set.size(), SLOTS.size());
}

// The window's Upload All: the manifest is written last and only after every slot was read;
// an older manifest in the folder goes before the first new file.
TEST(OpsBackup, UploadAllWritesTheManifestLast)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill(SLOTS);
    TempFolder folder;
    WriteFile(ops::ManifestPath(folder.Path()), {'{', '}'});
    std::atomic<bool> stop{false};
    ops::UploadAll(m.session, folder.Path(), [&](const ops::BulkStep& s) { stop = s.nDone == 2; }, &stop);
    EXPECT_FALSE(Exists(ops::ManifestPath(folder.Path()))) << "a stopped upload is no whole backup";

    const ops::BulkResult up = ops::UploadAll(m.session, folder.Path(), nullptr, nullptr, {}, "KT06 v2");
    ASSERT_EQ(up.outcome, Outcome::Done);
    EXPECT_TRUE(up.manifestError.empty()) << up.manifestError;
    ops::TemplateSet set;
    ops::FileProblem problem;
    ops::Manifest manifest;
    ASSERT_TRUE(ops::LoadBackupFolder(m.session, folder.Path(), false, &set, &problem, &manifest));
    EXPECT_EQ(manifest.deviceName, "KT06 v2");
    EXPECT_EQ(set.size(), SLOTS.size());
}

// Upload All into a folder that holds an older backup: the older numbered files stay, and the
// manifest names them and is not complete. A restore refuses it; with force it writes the
// upload's own templates only, never the older ones.
TEST(OpsBackup, UploadAllIntoAnOlderBackupIsNoWholeBackup)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill(SLOTS);
    TempFolder folder;
    ASSERT_EQ(ops::UploadAll(m.session, folder.Path(), nullptr, nullptr).outcome, Outcome::Done);
    WriteFile(folder.Path() + "/00005.fpt", {1}); // a numbered name of no slot is named too
    for (int n : {7, 8, 10})
        ASSERT_TRUE(m.module.ClearTemplate(n));

    const ops::BulkResult up = ops::UploadAll(m.session, folder.Path(), nullptr, nullptr);
    ASSERT_EQ(up.outcome, Outcome::Done);
    const std::vector<std::string> older{"00005.fpt", "0007.fpt", "0008.fpt", "0010.fpt"};
    EXPECT_EQ(up.notCovered, older);
    ops::Manifest manifest;
    std::string error;
    ASSERT_TRUE(ops::ParseManifest(ReadText(ops::ManifestPath(folder.Path())), &manifest, &error)) << error;
    EXPECT_FALSE(manifest.complete);
    EXPECT_EQ(manifest.notCovered, older);
    EXPECT_EQ(manifest.files.size(), 2u);

    ::unlink((folder.Path() + "/00005.fpt").c_str()); // a restore refuses a name of no slot first
    ops::TemplateSet set;
    ops::FileProblem problem;
    EXPECT_FALSE(ops::LoadBackupFolder(m.session, folder.Path(), false, &set, &problem));
    EXPECT_EQ(problem.kind, ops::FileProblemKind::NotCovered);
    EXPECT_EQ(problem.path, folder.File(7));
    ASSERT_TRUE(ops::LoadBackupFolder(m.session, folder.Path(), true, &set, &problem)) << problem.path;
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].slot, 2);
    EXPECT_EQ(set[1].slot, 3);

    // Once the folder holds no other numbered file, the next Upload All is a whole backup again.
    for (int n : {7, 8, 10})
        ::unlink(folder.File(n).c_str());
    const ops::BulkResult again = ops::UploadAll(m.session, folder.Path(), nullptr, nullptr);
    EXPECT_TRUE(again.notCovered.empty());
    EXPECT_TRUE(ops::LoadBackupFolder(m.session, folder.Path(), false, &set, &problem)) << problem.path;
}

// A manifest that calls itself complete yet names files it does not cover is no manifest of ours.
TEST(OpsManifest, NotCoveredFilesAreReadBackAndNeverComplete)
{
    ops::Manifest written;
    written.complete = false;
    written.model = written.deviceName = "KT06";
    written.templateSize = 496;
    written.notCovered = {"0004.fpt", "0010.fpt"};
    ops::Manifest read;
    std::string error;
    ASSERT_TRUE(ops::ParseManifest(ops::ManifestText(written), &read, &error)) << error;
    EXPECT_EQ(read.notCovered, written.notCovered);
    EXPECT_FALSE(read.complete);

    written.complete = true;
    EXPECT_FALSE(ops::ParseManifest(ops::ManifestText(written), &read, &error));
    written.complete = false;
    written.notCovered = {"notes.txt"};
    EXPECT_FALSE(ops::ParseManifest(ops::ManifestText(written), &read, &error));
}

// The manifest's digests are SHA-256 as any tool computes them (the published test vectors: empty,
// one block, and a message spanning two blocks).
TEST(OpsManifest, DigestsAreStandardSha256)
{
    const struct { std::string text, hex; } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ops::Sha256Hex(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()), c.hex)
            << '"' << c.text << '"';
}

// What a folder may hold, checked before the module is touched. Each row spoils a whole
// backup of slots 2, 3, 7, 8, 10 on a 100-slot module.
TEST(OpsBackupFolder, RefusesWhatIsNotAWholeBackupOfThisModule)
{
    using Kind = ops::FileProblemKind;
    OpsModule m("PLX290"); // 100 slots
    ASSERT_TRUE(m.Connect());
    m.Fill({1, 2});
    struct Row
    {
        const char* what;
        std::function<void(const std::string&)> spoil;
        bool force;
        Kind kind;
        const char* path; // the file named, relative to the folder ("" for the folder)
    };
    auto copyAs = [](const char* name) {
        return [name](const std::string& f) { WriteFile(f + "/" + name, ReadFile(f + "/0001.fpt")); };
    };
    auto editManifest = [](const std::string& from, const std::string& to) {
        return [from, to](const std::string& f) {
            std::string text = ReadText(ops::ManifestPath(f));
            text.replace(text.find(from), from.size(), to);
            std::ofstream(ops::ManifestPath(f), std::ios::trunc) << text;
        };
    };
    const Row rows[] = {
        {"beyond the last slot", copyAs("0150.fpt"), true, Kind::OutOfRange, "0150.fpt"},
        {"slot 0", copyAs("0000.fpt"), true, Kind::OutOfRange, "0000.fpt"},
        {"far beyond", copyAs("12345678901.fpt"), false, Kind::OutOfRange, "12345678901.fpt"},
        {"not the slot's own name", copyAs("00002.fpt"), false, Kind::OutOfRange, "00002.fpt"},
        {"no manifest", [](const std::string& f) { ::unlink(ops::ManifestPath(f).c_str()); }, false,
         Kind::NoManifest, ""},
        {"incomplete", editManifest("\"complete\": true", "\"complete\": false"), false, Kind::Incomplete, ""},
        {"a slot twice in the manifest", editManifest("\"0002.fpt\",\"slot\":2", "\"0001.fpt\",\"slot\":1"),
         true, Kind::ManifestUnusable, "manifest.json"},
        // Numbers the manifest's reader would otherwise convert: one past any integer (undefined
        // behaviour), a fraction (silently cut to slot 2).
        {"a version past every number", editManifest("\"version\": 2", "\"version\": 1e300"), false,
         Kind::ManifestUnusable, "manifest.json"},
        {"a fraction of a slot", editManifest("\"slot\":2,", "\"slot\":2.5,"), false,
         Kind::ManifestUnusable, "manifest.json"},
        {"manifest a FIFO",
         [](const std::string& f) {
             ::unlink(ops::ManifestPath(f).c_str());
             ::mkfifo(ops::ManifestPath(f).c_str(), 0600);
         },
         false, Kind::ManifestUnusable, "manifest.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder folder;
        ASSERT_EQ(ops::UploadAll(m.session, folder.Path(), nullptr, nullptr).outcome, Outcome::Done);
        row.spoil(folder.Path());
        ops::TemplateSet set;
        ops::FileProblem problem;
        EXPECT_FALSE(ops::LoadBackupFolder(m.session, folder.Path(), row.force, &set, &problem));
        EXPECT_EQ(problem.kind, row.kind);
        EXPECT_EQ(problem.path, *row.path ? folder.Path() + "/" + row.path : folder.Path());
        if (row.kind == Kind::OutOfRange) {
            EXPECT_EQ(problem.longest, 100u);
        }
    }
    // Without the manifest, --force takes what is there.
    TempFolder folder;
    ASSERT_EQ(ops::UploadAll(m.session, folder.Path(), nullptr, nullptr).outcome, Outcome::Done);
    ::unlink(ops::ManifestPath(folder.Path()).c_str());
    ops::TemplateSet set;
    ops::FileProblem problem;
    EXPECT_TRUE(ops::LoadBackupFolder(m.session, folder.Path(), true, &set, &problem));
    EXPECT_EQ(set.size(), 2u);
}

// Download All checks every numbered name too: a file beyond the module's slots stops it
// before the clear.
TEST(OpsBulk, DownloadRefusesAFileBeyondTheLastSlot)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill({1, 4});
    TempFolder folder;
    WriteFile(folder.File(1), std::vector<std::uint8_t>(498, 7));
    WriteFile(folder.Path() + "/3001.fpt", std::vector<std::uint8_t>(498, 7));
    m.module.ClearPacketLog();
    const ops::BulkResult down = ops::DownloadAll(m.session, folder.Path(), true, nullptr, nullptr);
    EXPECT_EQ(down.outcome, Outcome::Refused);
    EXPECT_EQ(down.problem.kind, ops::FileProblemKind::OutOfRange);
    EXPECT_EQ(down.fileProblem, folder.Path() + "/3001.fpt");
    EXPECT_TRUE(m.module.ReceivedPackets().empty());
}

// Slot by slot, remove last: the set's templates replace the module's, the others go at the
// end; a run cut short leaves everything it did not reach, and running it again finishes.
TEST(OpsRestore, ReplacesSlotBySlotAndRemovesLast)
{
    OpsModule source("KT06");
    ASSERT_TRUE(source.Connect());
    source.Fill(SLOTS);
    const ops::TemplateSet set = SetOf(source, SLOTS);

    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill({1, 3, 7, 20}); // 3 and 7 hold other fingers
    const auto kept1 = m.module.TemplateAt(1);
    const auto kept20 = m.module.TemplateAt(20);

    std::atomic<bool> stop{false};
    ops::RestoreOptions options;
    options.verify = true;
    const ops::RestoreResult cut = ops::RestoreTemplates(
        m.session, set, options, [&](const ops::RestoreStep& s) { stop = s.nDone == 2; }, &stop);
    EXPECT_EQ(cut.outcome, Outcome::Stopped);
    EXPECT_EQ(cut.written, (std::vector<int>{2, 3}));
    ASSERT_EQ(cut.notWritten.size(), 3u);
    EXPECT_EQ(cut.notWritten[0].slot, 7);
    EXPECT_EQ(cut.notWritten[0].reason, "") << "not tried";
    EXPECT_TRUE(cut.removed.empty());
    EXPECT_EQ(m.module.OccupiedSlots(), (std::vector<int>{1, 2, 3, 7, 20}));
    EXPECT_EQ(m.module.TemplateAt(1), kept1);
    EXPECT_EQ(m.Received(CMD_CLEAR_ALL_TEMPLATE), 0);

    stop = false;
    const ops::RestoreResult again = ops::RestoreTemplates(m.session, set, options, nullptr, &stop);
    ASSERT_EQ(again.outcome, Outcome::Done) << again.answer.reason;
    EXPECT_EQ(again.written, SLOTS);
    EXPECT_TRUE(again.verified);
    EXPECT_EQ(again.equal, SLOTS);
    EXPECT_EQ(again.removed, (std::vector<int>{1, 20}));
    EXPECT_EQ(m.module.OccupiedSlots(), SLOTS);
    for (int n : SLOTS)
        EXPECT_EQ(m.module.TemplateAt(n), source.module.TemplateAt(n)) << n;
    (void)kept20;
    EXPECT_TRUE(m.LineIsClean());
}

// The port gone part-way: the slot in flight and every later one are not written, the module's
// other templates stay, nothing is removed.
TEST(OpsRestore, APortGonePartWayLeavesTheOthersInPlace)
{
    OpsModule source("KT06");
    ASSERT_TRUE(source.Connect());
    source.Fill(SLOTS);
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill({1, 20});
    sim::FaultSpec fault;
    fault.kind = sim::FaultKind::ClosePty;
    fault.code = CMD_WRITE_TEMPLATE;
    fault.skip = 4; // command and data answers of two templates pass
    m.module.SetFault(fault);
    const ops::RestoreResult result = ops::RestoreTemplates(m.session, SetOf(source, SLOTS), {}, nullptr, nullptr);
    EXPECT_EQ(result.outcome, Outcome::Communication);
    EXPECT_EQ(result.written, (std::vector<int>{2, 3}));
    std::vector<int> notWritten;
    for (const ops::SlotNote& note : result.notWritten)
        notWritten.push_back(note.slot);
    EXPECT_EQ(notWritten, (std::vector<int>{7, 8, 10}));
    EXPECT_TRUE(result.removed.empty());
    const auto slots = m.module.OccupiedSlots();
    EXPECT_TRUE(std::count(slots.begin(), slots.end(), 1) && std::count(slots.begin(), slots.end(), 20));
}

// A finger that moved to another slot is a duplicate of the module's old slot (5): that slot is
// cleared (it would be removed at the end anyway) and the template written. A slot the run may
// not clear (the others are to be kept, or the backup could not save it) keeps its template,
// and the set's template is not written, said as a duplicate kept.
struct DuplicateRow
{
    const char* name;
    bool removeOthers;
    std::vector<int> keep;
    std::vector<int> written, removed, occupied;
};

class OpsRestoreDuplicate : public ::testing::TestWithParam<DuplicateRow>
{
};

TEST_P(OpsRestoreDuplicate, ClearsTheOldSlotOnlyWhereItMay)
{
    const DuplicateRow& row = GetParam();
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill({5, 9});
    const auto finger = m.module.TemplateAt(5);
    ASSERT_TRUE(ops::RunCommand(m.session, CMD_SET_DUPLICATION_CHECK, {1, 0}, nullptr).Ok());
    ops::TemplateSet set{{3, finger}};
    set[0].record.resize(ops::RecordSize(m.session), 0);
    ops::RestoreOptions options;
    options.removeOthers = row.removeOthers;
    options.keep = row.keep;
    const ops::RestoreResult result = ops::RestoreTemplates(m.session, set, options, nullptr, nullptr);
    ASSERT_EQ(result.outcome, Outcome::Done) << result.answer.reason;
    EXPECT_EQ(result.written, row.written);
    EXPECT_EQ(result.removed, row.removed);
    EXPECT_EQ(m.module.OccupiedSlots(), row.occupied);
    EXPECT_EQ(m.module.TemplateAt(5).empty(), row.written == std::vector<int>{3});
    if (row.written.empty()) {
        ASSERT_EQ(result.notWritten.size(), 1u);
        EXPECT_EQ(result.notWritten[0].slot, 3);
        EXPECT_EQ(result.notWritten[0].reason.rfind("Duplicated ID :"), 0u) << result.notWritten[0].reason;
        ASSERT_EQ(result.duplicatesKept.size(), 1u);
        EXPECT_EQ(result.duplicatesKept[0].slot, 3);
        EXPECT_EQ(result.duplicatesKept[0].heldIn, 5);
    } else {
        EXPECT_TRUE(result.notWritten.empty()) << result.notWritten[0].reason;
        EXPECT_TRUE(result.duplicatesKept.empty());
    }
}

const DuplicateRow kDuplicateRows[] = {
    {"others_removed", true, {}, {3}, {5, 9}, {3}},
    {"others_kept", false, {}, {}, {}, {5, 9}},
    {"not_saved_kept", true, {5}, {}, {}, {5, 9}},
};

INSTANTIATE_TEST_SUITE_P(Rows, OpsRestoreDuplicate, ::testing::ValuesIn(kDuplicateRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The slots a backup could not save are never removed: the others are.
TEST(OpsRestore, TheSlotsTheBackupCouldNotSaveAreKept)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill({1, 2, 3, 40, 50});
    const auto kept = m.module.TemplateAt(40);
    ops::RestoreOptions options;
    options.keep = {40};
    const ops::RestoreResult result = ops::RestoreTemplates(m.session, SetOf(m, {1, 2, 3}), options, nullptr, nullptr);
    ASSERT_EQ(result.outcome, Outcome::Done) << result.answer.reason;
    EXPECT_EQ(result.written, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(result.removed, std::vector<int>{50});
    EXPECT_EQ(m.module.OccupiedSlots(), (std::vector<int>{1, 2, 3, 40}));
    EXPECT_EQ(m.module.TemplateAt(40), kept);
}

TEST(OpsRestore, SlotRanges)
{
    EXPECT_EQ(ops::SlotRanges({}), "");
    EXPECT_EQ(ops::SlotRanges({1, 2, 3, 5, 7, 8}), "1-3, 5, 7-8");
}

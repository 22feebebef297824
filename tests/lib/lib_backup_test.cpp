// kelvane::Module's templates: one at a time, and the whole database as a backup that is whole
// or not there, restored slot by slot.
#include <gtest/gtest.h>

#include <kelvane/kelvane.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "support/LibTest.h"

namespace {

using libtest::Entries;
using libtest::SimulatedPort;
using libtest::TempFolder;

// The command code counted by sim.Received, so a test can show that no template write reached the
// module.
constexpr std::uint16_t kWriteTemplate = 0x10B;

// The backup in folder as one whose module would not give slot's template: its file gone, its
// manifest saying so.
void LeaveOut(const std::string& folder, int slot)
{
    // Rewrites the manifest as if slot had not been saved: its entry is dropped from files and its
    // .fpt file deleted, count becomes the number of entries kept (a backup of slots 1, 2, 3 with
    // slot 3 left out gives 2), complete becomes false, and not_saved names the slot. A slot with
    // no entry still leaves the manifest marked incomplete.
    nlohmann::json manifest = nlohmann::json::parse(std::ifstream(folder + "/manifest.json"));
    nlohmann::json files = nlohmann::json::array();
    for (const nlohmann::json& file : manifest["files"])
        if (file["slot"] != slot)
            files.push_back(file);
        else
            std::filesystem::remove(folder + "/" + file["name"].get<std::string>());
    manifest["files"] = files;
    manifest["count"] = files.size();
    manifest["complete"] = false;
    manifest["not_saved"] = nlohmann::json::array({{{"slot", slot}, {"reason", "Invalid Template Data"}}});
    // std::ios::trunc makes the shorter manifest replace the old one whole, with no old bytes left
    // after it.
    std::ofstream(folder + "/manifest.json", std::ios::trunc) << manifest.dump();
}

// The parameter is the model name each SimulatedPort simulates.
class LibTemplateModel : public ::testing::TestWithParam<const char*>
{
};

TEST_P(LibTemplateModel, ATemplateReadFromOneModuleGoesIntoAnother)
{
    // Both ports simulate the same model, so a record read from one has the length the other
    // accepts.
    SimulatedPort source(GetParam()), target(GetParam());
    source.Fill({3});
    kelvane::Module from{source.Path()}, to{target.Path()};
    const std::vector<std::uint8_t> record = from.read_template(3);
    // A record is the template plus two bytes; the same length must be accepted by write_template.
    EXPECT_EQ(record.size(), static_cast<std::size_t>(from.info().template_size + 2));
    to.write_template(7, record);
    // Only slot 7 is filled, so the write goes to the slot asked for, whatever slot the record
    // came from.
    EXPECT_EQ(target.module.OccupiedSlots(), std::vector<int>{7});
    EXPECT_EQ(to.read_template(7), record);
}

INSTANTIATE_TEST_SUITE_P(Models, LibTemplateModel, ::testing::Values("KT06", "PLX340T"));

TEST(LibTemplates, ARecordOfAnotherSizeOrSlotIsRefusedBeforeAnythingIsSent)
{
    SimulatedPort sim;
    kelvane::Module module{sim.Path()};
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{497}, std::size_t{499},
                                     std::size_t{812}}) {
        try {
            module.write_template(1, std::vector<std::uint8_t>(length, 0x5A));
            FAIL() << length << " bytes written";
        } catch (const kelvane::RefusedError& e) {
            // Every wrong length gives the same result code.
            EXPECT_EQ(e.result_code(), 0x70) << e.what();
            // The length is named with the right grammar: 1 gives " is 1 byte long;", 497 gives "
            // is 497 bytes long;".
            const std::string says = " is " + std::to_string(length) + (length == 1 ? " byte long;" : " bytes long;");
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
        }
    }
    // The record has a correct length, so only the out-of-range slot can cause this UsageError;
    // slot 0 is refused the same way for a read.
    EXPECT_THROW(module.write_template(3001, std::vector<std::uint8_t>(498)), kelvane::UsageError);
    EXPECT_THROW(module.read_template(0), kelvane::UsageError);
    // No write command was counted, so every refusal above came before anything was sent.
    EXPECT_EQ(sim.Received(kWriteTemplate), 0);
}

TEST(LibBackup, BackupAndRestoreReplaceTheOtherModulesTemplates)
{
    TempFolder temp;
    SimulatedPort source, target;
    source.Fill({1, 2, 5});
    target.module.EnrollFinger(2, 77); // another finger in a slot of the backup
    target.module.EnrollFinger(9, 78); // a slot the backup lacks
    kelvane::Module from{source.Path()}, to{target.Path()};

    std::vector<int> progress;
    // The callback is called once per template read, each time in the Reading phase with a total
    // of 3, so progress ends up holding the slots in the order they were read.
    const kelvane::BackupResult backup = from.backup(temp / "door/one", [&](const kelvane::Progress& p) {
        EXPECT_EQ(p.phase, kelvane::Phase::Reading);
        EXPECT_EQ(p.total, 3);
        progress.push_back(p.slot);
    });
    EXPECT_EQ(backup.slots, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(progress, backup.slots);
    EXPECT_EQ(Entries(temp / "door/one"),
              (std::vector<std::string>{"0001.fpt", "0002.fpt", "0005.fpt", "manifest.json"}));
    EXPECT_EQ(Entries(temp / "door"), std::vector<std::string>{"one"}); // nothing gathered is left

    kelvane::RestoreOptions options;
    options.verify = true;
    // Only verify is set, yet slot 9 is removed: with the default options the templates outside
    // the backup are removed, and slot 2's other finger is overwritten.
    const kelvane::RestoreResult restored = to.restore(backup.folder, options);
    EXPECT_EQ(restored.written, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(restored.verified, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(restored.removed, std::vector<int>{9});
    for (const int slot : {1, 2, 5})
        EXPECT_EQ(target.module.TemplateAt(slot), source.module.TemplateAt(slot)) << slot;
    EXPECT_EQ(to.slots(), (std::vector<int>{1, 2, 5}));
}

TEST(LibBackup, FoldersThatAreNoPlaceForABackupOrNoWholeBackupAreRefused)
{
    TempFolder temp;
    SimulatedPort sim;
    sim.Fill({4});
    kelvane::Module module{sim.Path()};
    // Clearing the log means the check below sees only packets sent by the two empty-path calls.
    sim.module.ClearPacketLog();
    EXPECT_THROW(module.backup(""), kelvane::UsageError); // an unset variable, say
    EXPECT_THROW(module.restore(""), kelvane::UsageError);
    EXPECT_TRUE(sim.module.ReceivedPackets().empty()) << "the module was asked";
    module.backup(temp / "b");
    // A second backup into the same folder is refused because it already holds one.
    EXPECT_THROW(module.backup(temp / "b"), kelvane::FileError); // holds a backup

    std::filesystem::remove(temp / "b/manifest.json");
    try {
        module.restore(temp / "b");
        FAIL() << "restored a folder without a manifest";
    } catch (const kelvane::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("manifest"), std::string::npos) << e.what();
    }
    kelvane::RestoreOptions force;
    force.force = true;
    // Forced, the restore goes ahead without a manifest and writes the slot whose file is still in
    // the folder.
    EXPECT_EQ(module.restore(temp / "b", force).written, std::vector<int>{4});
}

// What a backup could not save stays on the module: a forced restore removes only the others.
TEST(LibBackup, AForcedRestoreKeepsWhatTheBackupCouldNotSave)
{
    TempFolder temp;
    SimulatedPort sim;
    sim.Fill({1, 2, 3});
    kelvane::Module module{sim.Path()};
    module.backup(temp / "b");
    // Slot 3's file and entry are gone and the manifest lists it as not saved; slot 9 is then
    // enrolled after the backup.
    LeaveOut(temp / "b", 3);
    const std::vector<std::uint8_t> notSaved = sim.module.TemplateAt(3);
    sim.module.EnrollFinger(9, 99);
    kelvane::RestoreOptions force;
    force.force = true;
    const kelvane::RestoreResult result = module.restore(temp / "b", force);
    EXPECT_EQ(result.written, (std::vector<int>{1, 2}));
    EXPECT_EQ(result.removed, std::vector<int>{9});
    EXPECT_EQ(sim.module.OccupiedSlots(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(sim.module.TemplateAt(3), notSaved);
}

// Asked to keep the others, a restore never clears one of them, also where the module's
// duplication check refuses the backup's template: it says which slot holds the finger and
// how to go on.
TEST(LibBackup, KeepingTheOthersNeverClearsOne)
{
    TempFolder temp;
    SimulatedPort source, target;
    source.Fill({3}); // finger 103
    kelvane::Module from{source.Path()}, to{target.Path()};
    from.backup(temp / "b");
    // Slot 50 now holds the same finger as the backup's slot 3.
    target.module.EnrollFinger(50, 103);
    // With the duplication check on, the module refuses to write slot 3's template because its
    // finger is already in slot 50.
    to.send(kelvane::Command::SetDuplicationCheck, 1);
    kelvane::RestoreOptions keep;
    keep.remove_others = false;
    try {
        to.restore(temp / "b", keep);
        FAIL() << "restored";
    } catch (const kelvane::RefusedError& e) {
        const std::string what = e.what();
        // rfind(prefix, 0) == 0 checks that the message starts with the prefix.
        EXPECT_EQ(what.rfind("Template 3 not written: ", 0), 0u) << what;
        for (const char* part : {"slot 50", "remove_others", "duplication check"})
            EXPECT_NE(what.find(part), std::string::npos) << part << ": " << what;
    }
    EXPECT_EQ(target.module.OccupiedSlots(), std::vector<int>{50});
}

// What stops a backup or a restore part-way: cancel(), or a callback that throws.
enum class Stop { Cancel, Throw };

class LibBulkStop : public ::testing::TestWithParam<Stop>
{
protected:
    // Stops the transfer after the first template of phase.
    kelvane::ProgressCallback StopAfterFirst(kelvane::Module& module, kelvane::Phase phase)
    {
        // Captures module by reference, so the module must outlive the callback. It acts only
        // once, when the first template of the given phase is done; other phases pass through.
        return [&module, phase](const kelvane::Progress& p) {
            if (p.phase != phase || p.done != 1)
                return;
            // The exception is not caught by the transfer: ExpectStopped expects it to come out of
            // backup or restore.
            if (GetParam() == Stop::Throw)
                throw std::runtime_error("stop");
            module.cancel();
        };
    }

    // In the Throw case only the callback's exception is checked; in the Cancel case the
    // CancelledError message must start with says.
    template <class Call> void ExpectStopped(Call call, const std::string& says)
    {
        if (GetParam() == Stop::Throw) {
            EXPECT_THROW(call(), std::runtime_error);
            return;
        }
        try {
            call();
            FAIL() << "not stopped";
        } catch (const kelvane::CancelledError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(says, 0), 0u) << e.what();
        }
    }
};

TEST_P(LibBulkStop, ABackupLeavesNothingAndARestoreSaysHowFarItGot)
{
    TempFolder temp;
    SimulatedPort sim;
    sim.Fill({1, 2, 3});
    kelvane::Module module{sim.Path()};
    ExpectStopped([&] { module.backup(temp / "x", StopAfterFirst(module, kelvane::Phase::Reading)); },
                  "Backup incomplete: 1 of 3 templates read; " + (temp / "x") + " was not written");
    // A stopped backup leaves no folder and no partial files behind.
    EXPECT_TRUE(Entries(temp.Path()).empty());

    module.backup(temp / "whole");
    // Emptying the module lets the stopped restore show exactly how far it got: only slot 1 is
    // filled.
    module.clear_all();
    ExpectStopped([&] { module.restore(temp / "whole", {}, StopAfterFirst(module, kelvane::Phase::Writing)); },
                  "Restore stopped after 1 of 3 templates (slot 1 written)");
    EXPECT_EQ(sim.module.OccupiedSlots(), std::vector<int>{1});
    EXPECT_EQ(module.restore(temp / "whole").written, (std::vector<int>{1, 2, 3})); // the same again finishes

    // Stopped in the read-back: every template is written, the module's others are still there.
    sim.module.EnrollFinger(9, 99);
    kelvane::RestoreOptions verify;
    verify.verify = true;
    ExpectStopped([&] { module.restore(temp / "whole", verify, StopAfterFirst(module, kelvane::Phase::Verifying)); },
                  "Restore stopped while reading back after 1 of 3 templates: Interrupted. Every template of "
                  "the backup is written; the module's other templates are not removed yet. Run the same "
                  "restore again to finish.");
    // A stop during the read-back comes after every write but before any removal, so slot 9 is
    // still there.
    EXPECT_EQ(sim.module.OccupiedSlots(), (std::vector<int>{1, 2, 3, 9}));
    // Running the same restore again finishes the job, removing slot 9.
    EXPECT_EQ(module.restore(temp / "whole", verify).removed, std::vector<int>{9});
}

// Each test runs once per way of stopping.
INSTANTIATE_TEST_SUITE_P(Stops, LibBulkStop, ::testing::Values(Stop::Cancel, Stop::Throw));

} // namespace

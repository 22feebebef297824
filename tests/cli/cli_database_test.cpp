// The template database from the shell: backup, clear, restore and backup again give the same
// bytes; restore refuses a spoilt folder before it clears anything; several modules backed up
// at once; one module copied onto others.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "support/Processes.h"

using namespace clitest;

namespace {

using Slots = std::map<int, int>; // slot -> finger

// Drives the CLI's template database commands end to end against simulated modules. It covers a
// backup, clear, restore and second backup compared byte for byte, and a table of spoilt backup
// folders that restore must refuse before touching the module. It also covers partial and forced
// restores, backups of another model, one run backing up several ports, and copy from one module
// onto others. Most tests enroll kEnrolled (slot -> finger) into a SimProcess and back it up with
// the CLI. They then alter the folder or the module, run the CLI again and check the exit code,
// the output, the module's slots and its log.
const Slots kEnrolled{{1, 11}, {5, 15}, {9, 19}};

// A module with templates, reached as a user names it: kelvane-sim in its own process
// (--port LINK), or the simulated module inside kelvane-cli keeping its state in a file
// (--sim --sim-state FILE).
class Module
{
public:
    // An in-process module has its simulator write its flash into module.state, and its own CLI
    // runs then use --sim with that file. An out-of-process module keeps its simulator running and
    // reaches it through the port link.
    Module(const TempFolder& dir, const std::string& model, bool inProcess, const Slots& slots)
        : m_state(dir / "module.state")
    {
        // Both routes start a simulator with the chosen model and a finger delay of 5, so that the
        // slots can be enrolled through Say.
        std::vector<std::string> options{"--model", model, "--finger-delay", "5"};
        if (inProcess) {
            options.insert(options.end(), {"--state", m_state});
            m_args = {"--sim", "--sim-state", m_state};
        }
        m_sim = std::make_unique<SimProcess>(dir.Path(), "ttySIM", options);
        for (const auto& [slot, finger] : slots)
            m_sim->Say("enroll " + std::to_string(slot) + " " + std::to_string(finger));
        if (inProcess) {
            m_sim->Quit(); // the state file now holds the templates
            // A null m_sim is what makes Run use RunCli directly rather than go through the
            // simulator process.
            m_sim.reset();
        } else {
            m_args = {"--port", m_sim->Link()};
        }
    }

    // Places the connection options before the given command, so a caller writes only the command
    // itself, for example {"clear", "--all", "--yes"}.
    CliResult Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = m_args;
        all.insert(all.end(), args.begin(), args.end());
        return m_sim ? m_sim->Run(all) : RunCli(all);
    }

private:
    // Path of the state file; it is used only in in-process mode.
    std::string m_state;
    std::unique_ptr<SimProcess> m_sim;
    // Connection options put in front of every command: either --sim --sim-state FILE or --port
    // LINK.
    std::vector<std::string> m_args;
};

struct ModelRow
{
    const char* model;
    bool inProcess;
    int templateSize;
    std::size_t fileSize;
};

class RoundTripTest : public ::testing::TestWithParam<ModelRow>
{
};

TEST_P(RoundTripTest, BackupClearRestoreBackupGivesTheSameBytes)
{
    const ModelRow& row = GetParam();
    TempFolder dir;
    Module module(dir, row.model, row.inProcess, kEnrolled);

    CliResult result = module.Run({"backup", dir / "a"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "3 templates saved in " + (dir / "a") + "\n");
    // Files are named by slot with four zero-padded digits, so slots 1, 5 and 9 give 0001.fpt,
    // 0005.fpt and 0009.fpt.
    EXPECT_EQ(TemplateFiles(dir / "a"), (std::vector<std::string>{"0001.fpt", "0005.fpt", "0009.fpt"}));
    for (const std::string& name : TemplateFiles(dir / "a"))
        EXPECT_EQ(ReadBytes(dir / "a/" + name).size(), row.fileSize) << name;
    std::ifstream manifestFile(dir / "a/manifest.json");
    // Parsing with exceptions turned off yields a discarded value for malformed JSON instead of
    // throwing.
    const nlohmann::json manifest = nlohmann::json::parse(manifestFile, nullptr, false);
    EXPECT_EQ(manifest["model"], row.model);
    EXPECT_EQ(manifest["template_size"], row.templateSize);
    EXPECT_EQ(manifest["count"], 3);
    ASSERT_EQ(manifest["files"].size(), 3u);
    // Index 1 holds slot 5's entry, which is the middle of the three, so the manifest is expected
    // to list files in slot order.
    EXPECT_EQ(manifest["files"][1]["name"], "0005.fpt");
    EXPECT_EQ(manifest["files"][1]["size"], row.fileSize);
    struct stat st{};
    ASSERT_EQ(stat((dir / "a/manifest.json").c_str(), &st), 0);
    // The manifest must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    result = module.Run({"clear", "--all", "--yes"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("Cleared Template Count : 3"), std::string::npos);

    // The restore goes into a module that was just cleared, and --verify reads every written
    // template back.
    result = module.Run({"restore", dir / "a", "--verify"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "3 templates written from " + (dir / "a") +
                              "\n3 templates read back, equal to their files\n");

    result = module.Run({"--json", "backup", dir / "b"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.Json()["saved"], 3) << result.out;
    // The entry counts of the two folders must match, and each .fpt file must be identical in
    // both; the manifests are compared only through the count.
    auto a = FolderContent(dir / "a"), b = FolderContent(dir / "b");
    ASSERT_EQ(a.size(), b.size());
    for (const std::string& name : TemplateFiles(dir / "a"))
        EXPECT_TRUE(a[name] == b[name]) << name << " differs after the round trip";

    // A second backup into a folder that holds one would mix the two.
    result = module.Run({"backup", dir / "a"});
    // Exit code 4 is the refusal code that the tests in this file expect whenever the CLI declines
    // a folder or a module.
    EXPECT_EQ(result.code, 4);
    EXPECT_NE(result.err.find("already holds a backup"), std::string::npos) << result.err;
}

// One model goes through the CLI's own --sim and the other through a separate simulator process,
// so the round trip covers both routes.
INSTANTIATE_TEST_SUITE_P(Cli, RoundTripTest,
                         ::testing::Values(ModelRow{"KT06", true, 496, 498},
                                           ModelRow{"PLX340T", false, 19968, 19970}),
                         [](const auto& info) { return std::string(info.param.model); });

// As a new user tries it first: a simulated module with nothing enrolled, backed up and
// restored.
TEST(CliNewUser, EmptyModuleBackedUpAndRestored)
{
    // With --sim and no state file the module starts empty. A backup of 0 templates still
    // succeeds, and its restore reports 0 with the plural wording.
    TempFolder dir;
    CliResult result = RunCli({"--sim", "backup", dir / "x"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "0 templates saved in " + (dir / "x") + "\n");
    result = RunCli({"--sim", "restore", dir / "x", "--verify"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "0 templates written from " + (dir / "x") +
                              "\n0 templates read back, equal to their files\n");
}

// ---- restore refuses a spoilt folder before it clears anything

struct BadFolder
{
    // spoil changes the backup folder after the backup is made. options follow the folder on the
    // restore command line, code is the expected exit code, and expected is a substring of output
    // or error.
    const char* name;
    std::function<void(const std::string& folder)> spoil;
    std::vector<std::string> options;
    int code;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const BadFolder& row)
{
    return out << row.name;
}

// The inner block closes the input stream before the same file is reopened for writing. Parsing
// here throws on malformed JSON, so this helper needs a manifest that is still whole.
void EditManifest(const std::string& folder, const std::function<void(nlohmann::json&)>& edit)
{
    nlohmann::json manifest;
    {
        std::ifstream in(folder + "/manifest.json");
        manifest = nlohmann::json::parse(in);
    }
    edit(manifest);
    std::ofstream(folder + "/manifest.json", std::ios::trunc) << manifest.dump();
}

// An older backup's 0002.fpt beside the backup, named by its manifest as no part of it.
void OlderFileBeside(const std::string& folder)
{
    // The copy has the right size and content for this module, so only the manifest's not_covered
    // entry marks it as left over.
    WriteBytes(folder + "/0002.fpt", ReadBytes(folder + "/0001.fpt"));
    EditManifest(folder, [](nlohmann::json& m) {
        m["complete"] = false;
        m["not_covered"] = {"0002.fpt"};
    });
}

// The refusal rows expect exit code 4, and most end with "Nothing was cleared". --force does not
// lift the slot-number check: 3001 lies outside 1-3000 and is refused even when forced. In
// other_template_size_forced the manifest claims 810 bytes while the files still hold 498, so a
// forced restore writes all three.
const BadFolder kBadFolders[] = {
    {"folder_in_place",
     [](const std::string& f) {
         unlink((f + "/0005.fpt").c_str());
         // The file is replaced by a directory of the same name, so the name is listed but the
         // entry is not a regular file.
         mkdir((f + "/0005.fpt").c_str(), 0700);
     },
     {}, 4, "0005.fpt cannot be read (not a regular file). Nothing was cleared."},
    {"fifo_in_place",
     [](const std::string& f) {
         unlink((f + "/0005.fpt").c_str());
         // Opening a FIFO for reading waits for a writer, so the restore must reject the entry by
         // its type.
         mkfifo((f + "/0005.fpt").c_str(), 0600);
     },
     {}, 4, "0005.fpt cannot be read (not a regular file). Nothing was cleared."},
    {"file_too_short",
     [](const std::string& f) { truncate((f + "/0005.fpt").c_str(), 100); },
     {}, 4, "0005.fpt is 100 bytes long"},
    {"byte_changed",
     [](const std::string& f) {
         auto bytes = ReadBytes(f + "/0005.fpt");
         // Flipping one bit at byte 100 keeps the length, so only the manifest's SHA-256 can
         // reveal the change.
         bytes[100] ^= 0x01;
         WriteBytes(f + "/0005.fpt", bytes);
     },
     {}, 4, "0005.fpt does not match the manifest: its SHA-256 differs. Nothing was cleared."},
    {"file_missing", [](const std::string& f) { unlink((f + "/0005.fpt").c_str()); },
     {}, 4, "0005.fpt does not match the manifest: it is missing."},
    {"file_unlisted",
     [](const std::string& f) { WriteBytes(f + "/0002.fpt", ReadBytes(f + "/0001.fpt")); },
     {}, 4, "0002.fpt does not match the manifest: the manifest does not list it."},
    {"manifest_broken",
     [](const std::string& f) { std::ofstream(f + "/manifest.json", std::ios::trunc) << "{"; },
     {}, 4, "manifest.json cannot be used"},
    {"other_template_size",
     [](const std::string& f) { EditManifest(f, [](nlohmann::json& m) { m["template_size"] = 810; }); },
     {}, 4, "whose templates are 810 bytes; this module, a KT06, takes templates of 496 bytes"},
    {"other_template_size_forced",
     [](const std::string& f) { EditManifest(f, [](nlohmann::json& m) { m["template_size"] = 810; }); },
     {"--force", "--yes"}, 0, "3 templates written from"},
    {"files_of_another_model",
     [](const std::string& f) {
         // With the manifest gone, only file length tells the model. The files become 812 bytes
         // against this module's 498, so the first file, 0001.fpt, is the one named.
         unlink((f + "/manifest.json").c_str());
         for (const char* name : {"/0001.fpt", "/0005.fpt", "/0009.fpt"}) {
             auto bytes = ReadBytes(f + name);
             bytes.resize(812);
             WriteBytes(f + name, bytes);
         }
     },
     {}, 4, "0001.fpt is 812 bytes long; a template of this module is 498 bytes"},
    {"no_template_file",
     [](const std::string& f) {
         for (const char* name : {"/0001.fpt", "/0005.fpt", "/0009.fpt", "/manifest.json"})
             unlink((f + name).c_str());
     },
     {}, 4, "holds no template file (NNNN.fpt). Nothing was cleared."},
    {"no_folder", [](const std::string& f) { std::filesystem::remove_all(f); },
     {}, 4, "cannot be read (No such file or directory). Nothing was cleared."},
    {"beyond_the_last_slot",
     [](const std::string& f) { WriteBytes(f + "/3001.fpt", ReadBytes(f + "/0001.fpt")); },
     {"--force"}, 4, "3001.fpt is not a template number of this module (1-3000). Nothing was written."},
    {"slot_zero", [](const std::string& f) { WriteBytes(f + "/0000.fpt", ReadBytes(f + "/0001.fpt")); },
     {}, 4, "0000.fpt is not a template number of this module"},
    {"no_manifest", [](const std::string& f) { unlink((f + "/manifest.json").c_str()); },
     {}, 4, "has no manifest.json, so it is not known to be a whole backup"},
    {"manifest_says_incomplete",
     [](const std::string& f) { EditManifest(f, [](nlohmann::json& m) { m["complete"] = false; }); },
     {}, 4, "holds an incomplete backup"},
    // The window's Upload All into a folder of an older backup names the older files it left.
    {"older_file_beside_the_backup", OlderFileBeside, {}, 4,
     "0002.fpt is no part of the backup in its folder"},
    {"older_file_beside_the_backup_forced", OlderFileBeside, {"--force", "--yes"}, 0,
     "3 templates written from"}, // and slot 2 stays empty
};

class RestoreRefusalTest : public ::testing::TestWithParam<BadFolder>
{
};

TEST_P(RestoreRefusalTest, NothingIsClearedBeforeEveryFileIsChecked)
{
    const BadFolder& row = GetParam();
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM");
    for (const auto& [slot, finger] : kEnrolled)
        sim.Say("enroll " + std::to_string(slot) + " " + std::to_string(finger));
    ASSERT_EQ(sim.Run({"--port", sim.Link(), "backup", dir / "a"}).code, 0);
    sim.Say("clear 9"); // the restore must bring it back, or leave the module as it is
    // The folder is spoilt after slot 9 was cleared, so a refused restore leaves slots 1 and 5,
    // while a completed one brings slot 9 back.
    row.spoil(dir / "a");

    std::vector<std::string> args{"--port", sim.Link(), "restore", dir / "a"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const CliResult result = sim.Run(args);
    EXPECT_EQ(result.code, row.code) << result.out << result.err;
    EXPECT_NE((result.out + result.err).find(row.expected), std::string::npos)
        << result.out << result.err;
    // On refusal, the log must hold none of the three host frames that the messages name, and the
    // slots must be exactly as they were before the restore. The rows that succeed are the forced
    // ones, after which the module matches kEnrolled.
    if (row.code != 0) {
        EXPECT_EQ(sim.CountInLog("host> 55 AA 06 01"), 0) << "Clear All was sent";
        EXPECT_EQ(sim.CountInLog("host> 55 AA 05 01"), 0) << "a slot was cleared";
        EXPECT_EQ(sim.CountInLog("host> 55 AA 0B 01"), 0) << "a template was written";
        EXPECT_EQ(sim.Slots(), (Slots{{1, 11}, {5, 15}}));
    } else {
        EXPECT_EQ(sim.Slots(), kEnrolled);
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, RestoreRefusalTest, ::testing::ValuesIn(kBadFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// A template the module refuses is named, the others are written, and the run says the module
// refused.
TEST(CliRestore, NamesEverySlotNotWritten)
{
    TempFolder dir;
    const std::vector<std::string> module{"--sim", "--sim-state", dir / "module.state"};
    // Every run gets the same --sim-state file, so enrolling, reading, setting and restoring all
    // act on one persisted module.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), module.begin(), module.end());
        return RunCli(args);
    };
    std::filesystem::create_directory(dir / "in");
    ASSERT_EQ(run({"enroll", "1"}).code, 0);
    ASSERT_EQ(run({"send", "read-template", "1", dir / "in/0001.fpt"}).code, 0);
    // Slots 3 and 4 get byte copies of slot 1's template. With the duplication check on, the
    // module refuses both as duplicates, so written is 1 and the run exits with 1.
    for (const char* copy : {"in/0003.fpt", "in/0004.fpt"})
        WriteBytes(dir / copy, ReadBytes(dir / "in/0001.fpt"));
    ASSERT_EQ(run({"send", "set-duplication-check", "1"}).code, 0);

    // A folder of files without a manifest: taken with --force.
    const CliResult result = run({"--json", "--yes", "restore", "--force", dir / "in"});
    EXPECT_EQ(result.code, 1) << result.err;
    const nlohmann::json doc = result.Json();
    EXPECT_EQ(doc["written"], 1) << result.out;
    ASSERT_EQ(doc["not_written"].size(), 2u);
    EXPECT_EQ(doc["not_written"][0]["slot"], 3);
    EXPECT_EQ(doc["not_written"][1]["slot"], 4);
    // The reason is checked on the second entry, and the text on stderr for slot 3, so both
    // refusals must carry the module's reason.
    EXPECT_NE(doc["not_written"][1]["reason"].get<std::string>().find("Duplicated ID"), std::string::npos);
    EXPECT_NE(result.err.find("Template 3 not written: Duplicated ID"), std::string::npos) << result.err;
}

// ---- a backup that is not whole, restored with --force

// The backup in folder as one whose module would not give slot's template: its file gone, its
// manifest saying so.
void LeaveOut(const std::string& folder, int slot)
{
    // Example: slot 9 deletes 0009.fpt and drops the entry whose slot is 9 from files. count
    // becomes the number of entries left, complete becomes false, and not_saved names slot 9 with
    // a reason.
    char name[16];
    std::snprintf(name, sizeof name, "%04d.fpt", slot);
    std::filesystem::remove(folder + "/" + name);
    EditManifest(folder, [slot](nlohmann::json& m) {
        nlohmann::json files = nlohmann::json::array();
        for (const nlohmann::json& file : m["files"])
            if (file["slot"] != slot)
                files.push_back(file);
        m["files"] = files;
        m["count"] = files.size();
        m["complete"] = false;
        m["not_saved"] = nlohmann::json::array({{{"slot", slot}, {"reason", "Invalid Template Data"}}});
    });
}

// The slots the backup could not save are kept (said, and in kept_not_saved); the module's
// other templates are removed.
TEST(CliRestore, ForcedIncompleteBackupKeepsTheSlotsItCouldNotSave)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM");
    for (const auto& [slot, finger] : kEnrolled)
        sim.Say("enroll " + std::to_string(slot) + " " + std::to_string(finger));
    ASSERT_EQ(sim.Run({"--port", sim.Link(), "backup", dir / "a"}).code, 0);
    LeaveOut(dir / "a", 9);
    // Slot 40 is neither in the backup nor in not_saved, so it is the template that a forced
    // restore must remove.
    sim.Say("enroll 40 40");

    const CliResult result = sim.Run({"--port", sim.Link(), "--yes", "--json", "restore", "--force", dir / "a"});
    ASSERT_EQ(result.code, 0) << result.out << result.err;
    const nlohmann::json doc = result.Json();
    EXPECT_EQ(doc["written"], 2) << result.out;
    EXPECT_EQ(doc["removed"], std::vector<int>{40});
    // Slots 1 and 5 are written from their files, 40 is removed and 9 is kept untouched, which
    // leaves exactly kEnrolled.
    EXPECT_EQ(doc["kept_not_saved"], std::vector<int>{9});
    EXPECT_EQ(sim.Slots(), kEnrolled);

    // A second forced restore of the same folder must also succeed and state in its text that slot
    // 9 was left as it was.
    const CliResult again = sim.Run({"--port", sim.Link(), "--yes", "restore", "--force", dir / "a"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("\nThe backup could not save slot 9: it was left as it was.\n"), std::string::npos)
        << again.out;
    EXPECT_EQ(sim.Slots(), kEnrolled);
}

// A template of the backup the module refuses as a duplicate of a slot the backup could not
// save: that slot is kept, and the run says why the template was not written and how to go on.
TEST(CliRestore, ADuplicateInASlotTheBackupCouldNotSaveIsKept)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM");
    for (const auto& [slot, finger] : kEnrolled)
        sim.Say("enroll " + std::to_string(slot) + " " + std::to_string(finger));
    ASSERT_EQ(sim.Run({"--port", sim.Link(), "backup", dir / "a"}).code, 0);
    LeaveOut(dir / "a", 9);
    sim.Say("clear 9");
    // Slot 9 now holds the finger of the backup's slot 5. With the duplication check on, writing
    // slot 5 is refused because of slot 9, which the restore keeps since the backup could not save
    // it.
    sim.Say("enroll 9 15"); // the finger of the backup's slot 5
    ASSERT_EQ(sim.Run({"--port", sim.Link(), "send", "set-duplication-check", "1"}).code, 0);

    const CliResult result = sim.Run({"--port", sim.Link(), "--yes", "restore", "--force", dir / "a"});
    EXPECT_EQ(result.code, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("Template 5 not written: the module holds the same finger in slot 9, which the "
                              "backup could not save and which is kept. Clear slot 9 or turn the module's "
                              "duplication check off, then run the same restore again."),
              std::string::npos)
        << result.out << result.err;
    // Slot 9 keeps finger 15, and the run exits with 1 because one template was not written.
    EXPECT_EQ(sim.Slots().at(9), 15);
}

// ---- another model's backup

struct ModelPairRow
{
    const char* name;
    const char* from;
    const char* to;
    std::vector<std::string> options;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const ModelPairRow& row)
{
    return out << row.name;
}

class AnotherModelTest : public ::testing::TestWithParam<ModelPairRow>
{
};

// Refused before anything is sent, naming both models and both template sizes.
TEST_P(AnotherModelTest, RefusedNamingBothModels)
{
    const ModelPairRow& row = GetParam();
    TempFolder dir;
    // Each simulator gets its own link name in the shared folder. The target's slot 7 must survive
    // any refusal.
    SimProcess from(dir.Path(), "from", {"--model", row.from}), to(dir.Path(), "to", {"--model", row.to});
    from.Say("enroll 1 11");
    to.Say("enroll 7 77");
    ASSERT_EQ(from.Run({"--port", from.Link(), "backup", dir / "a"}).code, 0);
    std::vector<std::string> args{"--port", to.Link(), "--yes", "restore", dir / "a"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const CliResult result = to.Run(args);
    EXPECT_EQ(result.code, 4) << result.out << result.err;
    EXPECT_NE(result.err.find(row.expected), std::string::npos) << result.err;
    // A refusal must come before any template write, and the target must keep only slot 7.
    EXPECT_EQ(to.CountInLog("host> 55 AA 0B 01"), 0) << "a template was written";
    EXPECT_EQ(to.Slots(), (Slots{{7, 77}}));
}

// Between KT06 (496-byte templates) and KT41 (810), files that are too short are refused even with
// --force. Files that are too long are refused without it, and the message then points to --force.
const ModelPairRow kModelPairs[] = {
    {"shorter_templates", "KT06", "KT41", {},
     "The backup is of a KT06, whose templates are 496 bytes; this module, a KT41, takes templates of 810 "
     "bytes: the backup's files are too short to be written, also with --force. Nothing was cleared."},
    {"shorter_templates_forced", "KT06", "KT41", {"--force"},
     "The backup is of a KT06, whose templates are 496 bytes; this module, a KT41, takes templates of 810 bytes"},
    {"longer_templates", "KT41", "KT06", {},
     "The backup is of a KT41, whose templates are 810 bytes; this module, a KT06, takes templates of 496 "
     "bytes (--force writes them anyway). Nothing was cleared."},
};

INSTANTIATE_TEST_SUITE_P(Cli, AnotherModelTest, ::testing::ValuesIn(kModelPairs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- several modules at once

// Waits until a module has seen its port closed by every run that opened it.
void AfterRuns(SimProcess& module)
{
    // Counts the port openings logged so far and waits until as many closings are logged, so a
    // module's slots are read only after every run has released the port.
    ASSERT_TRUE(module.WaitForLog("host closed the port", module.CountInLog("host opened the port")));
}

TEST(CliParallel, FourModulesBackedUpAtOnceAndAFailingPortStopsNoOther)
{
    TempFolder dir;
    std::vector<std::unique_ptr<SimProcess>> modules;
    std::vector<std::string> args{"--json"};
    // Module k enrolls slots k and 10+k with fingers 100+slot, so module 3 holds slots 3 and 13
    // with fingers 103 and 113.
    for (int k = 1; k <= 4; ++k) {
        modules.push_back(std::make_unique<SimProcess>(dir.Path(), "m" + std::to_string(k)));
        for (int slot : {k, 10 + k})
            modules.back()->Say("enroll " + std::to_string(slot) + " " + std::to_string(100 + slot));
        args.insert(args.end(), {"--port", modules.back()->Link()});
    }
    // The fifth port names a path that does not exist, and it stands last so that the four working
    // ports come before it.
    args.insert(args.end(), {"--port", dir / "ttyNONE", "backup", dir / "all"});

    const CliResult result = RunCli(args);
    // The overall exit code is the failing port's 3, even though the four other ports succeed.
    EXPECT_EQ(result.code, 3) << result.err; // the missing port's
    const nlohmann::json doc = result.Json();
    ASSERT_EQ(doc["ports"].size(), 5u) << result.out;
    EXPECT_EQ(doc["exit_code"], 3);
    for (int k = 1; k <= 4; ++k) {
        const nlohmann::json& port = doc["ports"][k - 1];
        // Each port gets its own subfolder of the common folder, named after its link, for example
        // all/m2.
        const std::string folder = dir / ("all/m" + std::to_string(k));
        EXPECT_EQ(port["exit_code"], 0) << port;
        EXPECT_EQ(port["saved"], 2) << port;
        EXPECT_EQ(port["folder"], folder);
        char first[16], second[16];
        std::snprintf(first, sizeof first, "%04d.fpt", k);
        std::snprintf(second, sizeof second, "%04d.fpt", 10 + k);
        EXPECT_EQ(TemplateFiles(folder), (std::vector<std::string>{first, second}));
        EXPECT_TRUE(std::filesystem::exists(folder + "/manifest.json"));
    }
    // The ports array follows command-line order, so the missing port is entry 4.
    EXPECT_EQ(doc["ports"][4]["error"]["kind"], "port");
    EXPECT_NE(result.err.find("ttyNONE: Failed to open"), std::string::npos) << result.err;
}

TEST(CliCopy, OneModuleOntoTwoThenATargetOfAnotherTemplateSizeIsRefused)
{
    // tmp becomes TMPDIR for the copy runs, so the test can check that copy leaves nothing in it.
    TempFolder dir, tmp;
    SimProcess source(dir.Path(), "src"), first(dir.Path(), "t1"), second(dir.Path(), "t2"),
        plx(dir.Path(), "t3", {"--model", "PLX340T"});
    source.Say("enroll 2 21");
    source.Say("enroll 4 24");
    first.Say("enroll 7 77"); // removed by the copy
    plx.Say("enroll 1 5");
    const Slots copied{{2, 21}, {4, 24}};

    CliResult result = RunCli({"--yes", "copy", "--from", source.Link(), "--to", first.Link(), "--to",
                               second.Link()},
                              {"TMPDIR=" + tmp.Path()});
    // Slots are read only once each module has seen all its port openings closed.
    for (SimProcess* module : {&source, &first, &second})
        AfterRuns(*module);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find(first.Link() + ": 2 templates copied from " + source.Link()), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(second.Link() + ": 2 templates read back, equal to their files"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(first.Link() + ": 1 template the source module does not hold was removed (slot 7)"),
              std::string::npos)
        << result.out;
    // The copy's messages must not contain the word backup anywhere.
    EXPECT_EQ(result.out.find("backup"), std::string::npos) << "a copy's words are its own\n" << result.out;
    EXPECT_EQ(first.Slots(), copied);
    EXPECT_EQ(second.Slots(), copied);
    EXPECT_TRUE(FolderContent(tmp.Path()).empty()) << "the private folder was left behind";

    // The first target is emptied again, so the second run must write to it anew.
    first.Say("clear");
    result = RunCli({"--json", "copy", "--from", source.Link(), "--to", first.Link(), "--to", plx.Link()},
                    {"TMPDIR=" + tmp.Path()});
    for (SimProcess* module : {&source, &first, &plx})
        AfterRuns(*module);
    EXPECT_EQ(result.code, 1) << result.err;
    const nlohmann::json doc = result.Json();
    EXPECT_EQ(doc["targets"][0]["exit_code"], 0) << result.out;
    EXPECT_EQ(doc["targets"][1]["exit_code"], 1);
    // The PLX340T target's 19968-byte templates differ from the source's 496. That target is
    // refused before any write, while the other target still succeeds and the overall code is 1.
    EXPECT_EQ(doc["targets"][1]["error"]["message"],
              "The template size 19968 bytes differs from the source's 496 bytes. Nothing was written.");
    EXPECT_EQ(first.Slots(), copied);
    EXPECT_EQ(plx.Slots(), (Slots{{1, 5}}));
    // The refused target's log must show no frame of the kind the restore tests treat as Clear
    // All, and its slot 1 stays as it was.
    EXPECT_EQ(plx.CountInLog("host> 55 AA 06 01"), 0);
    EXPECT_TRUE(FolderContent(tmp.Path()).empty());
}

} // namespace

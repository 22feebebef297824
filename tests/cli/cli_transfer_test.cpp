// Transfers that cannot lie: a backup is whole or not there, a restore writes the bytes it
// checked, a restore cut short says what the module holds and the same run finishes it, and a
// copy whose source failed reports every target as not copied.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "support/Processes.h"
#include "support/Tmpfs.h"

using namespace clitest;

namespace {

using Slots = std::map<int, int>;

// Slots 1 .. count holding fingers 1 .. count.
Slots Enrol(SimProcess& sim, int count)
{
    Slots slots;
    for (int n = 1; n <= count; ++n) {
        sim.Say("enroll " + std::to_string(n) + " " + std::to_string(n));
        slots[n] = n;
    }
    return slots;
}

void AfterRuns(SimProcess& module)
{
    ASSERT_TRUE(module.WaitForLog("host closed the port", module.CountInLog("host opened the port")));
}

constexpr const char* kWriteTemplate = "host> 55 AA 0B 01";
constexpr const char* kReadTemplate = "host> 55 AA 0A 01";
constexpr const char* kClearTemplate = "host> 55 AA 05 01";

} // namespace

// A module that goes away half-way through a backup: nothing is left that a restore would take.
TEST(CliBackup, AModuleLostHalfWayLeavesNoFolder)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--pace"});
    Enrol(sim, 40);
    Process cli(BuildProgram("kelvane-cli"), {"--port", sim.Link(), "backup", dir / "b"}, {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog("host> 55 AA 0A 01", 4)) << sim.Log();
    sim.Say("fault close");
    EXPECT_EQ(cli.Wait(30000), 3) << cli.Out() << cli.Err();
    EXPECT_NE(cli.Err().find("Backup incomplete: "), std::string::npos) << cli.Err();
    EXPECT_NE(cli.Err().find(" of 40 templates read; " + (dir / "b") + " was not written"), std::string::npos)
        << cli.Err();
    for (const auto& [name, bytes] : FolderContent(dir.Path()))
        EXPECT_EQ(name.rfind("ttySIM", 0), 0u) << name << " was left";
}

// A second Ctrl-C while the module is silent ends the program at once, and the backup's
// gathered files go with it.
TEST(CliBackup, ASecondCtrlCStillRemovesTheGatheredFiles)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--pace"});
    Enrol(sim, 12);
    Process cli(BuildProgram("kelvane-cli"), {"--port", sim.Link(), "backup", dir / "b"}, {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog("host> 55 AA 0A 01", 3)) << sim.Log();
    sim.Say("fault silence any 0x10A");
    ASSERT_TRUE(sim.WaitForLog("fault silence on this packet")) << sim.Log();
    // Ctrl-C again and again until it ends: signals sent at once may merge into one.
    int code = -1;
    for (int i = 0; i < 200 && code < 0; ++i) {
        cli.Signal(SIGINT);
        code = cli.Wait(100);
    }
    EXPECT_EQ(code, 130) << cli.Out() << cli.Err();
    // Ended by the second signal, not by the end of the stopped backup, which would say so.
    EXPECT_EQ(cli.Err().find("Backup incomplete"), std::string::npos) << cli.Err();
    for (const auto& [name, bytes] : FolderContent(dir.Path()))
        EXPECT_EQ(name.rfind("ttySIM", 0), 0u) << name << " was left";
}

// Ctrl-C during a restore: the slots written are named, the module keeps what the backup does
// not replace, and the same restore again finishes it, removing what the backup does not hold.
TEST(CliRestore, StoppedPartWayThenFinishedByTheSameRun)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--pace"});
    const Slots backedUp = Enrol(sim, 50);
    ASSERT_EQ(sim.Run({"--port", sim.Link(), "backup", dir / "b"}).code, 0);
    sim.Say("clear");
    sim.Say("enroll 5 105");
    sim.Say("enroll 60 160");
    sim.Say("enroll 61 161");

    const std::vector<std::string> restore{"--port", sim.Link(), "--yes", "restore", dir / "b"};
    {
        Process cli(BuildProgram("kelvane-cli"), restore, {"LANG=C"});
        ASSERT_TRUE(sim.WaitForLog(kWriteTemplate, 6)) << sim.Log();
        cli.Signal(SIGINT);
        EXPECT_EQ(cli.Wait(20000), 130) << cli.Out() << cli.Err();
        EXPECT_NE(cli.Err().find("Restore stopped after "), std::string::npos) << cli.Err();
        EXPECT_NE(cli.Err().find(" of 50 templates (slots 1-"), std::string::npos) << cli.Err();
        EXPECT_NE(cli.Err().find("run the same restore again to finish."), std::string::npos) << cli.Err();
        AfterRuns(sim);
    }
    const Slots between = sim.Slots();
    EXPECT_EQ(between.at(60), 160) << "a template the backup does not hold was removed early";
    EXPECT_EQ(between.at(61), 161);
    EXPECT_LT(between.size(), 52u);

    const CliResult again = sim.Run({"--port", sim.Link(), "--yes", "--json", "restore", "--verify", dir / "b"});
    ASSERT_EQ(again.code, 0) << again.err;
    const nlohmann::json doc = again.Json();
    EXPECT_EQ(doc["written"], 50);
    EXPECT_EQ(doc["removed"], (std::vector<int>{60, 61}));
    EXPECT_EQ(doc["verified"], 50);
    EXPECT_EQ(sim.Slots(), backedUp);
}

// The module goes silent part-way: every slot not written is listed, tried or not, and the
// module's other templates stay.
TEST(CliRestore, AFailurePartWayListsEverySlotNotWritten)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--pace"});
    Enrol(sim, 20);
    ASSERT_EQ(sim.Run({"--port", sim.Link(), "backup", dir / "b"}).code, 0);
    sim.Say("enroll 50 150");

    Process cli(BuildProgram("kelvane-cli"), {"--port", sim.Link(), "--yes", "--json", "restore", dir / "b"},
                {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog(kWriteTemplate, 4)) << sim.Log();
    sim.Say("fault close");
    EXPECT_EQ(cli.Wait(30000), 3) << cli.Out() << cli.Err();
    const nlohmann::json doc = nlohmann::json::parse(cli.Out());
    const int written = doc["written"];
    EXPECT_GE(written, 1) << cli.Out() << cli.Err(); // each slot held one: cleared, then written
    EXPECT_EQ(written + static_cast<int>(doc["not_written"].size()), 20) << cli.Out();
    EXPECT_EQ(doc["removed"].size(), 0u);
    EXPECT_NE(doc["error"]["message"].get<std::string>().find("Restore stopped after"), std::string::npos);
    EXPECT_EQ(sim.Slots().at(50), 150);
}

// A file replaced while the restore runs changes nothing: what goes out, and what the read-back
// is compared with, are the bytes that were checked.
TEST(CliRestore, WritesTheBytesItChecked)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--pace"});
    const Slots backedUp = Enrol(sim, 12);
    ASSERT_EQ(sim.Run({"--port", sim.Link(), "backup", dir / "b"}).code, 0);
    sim.Say("clear");

    Process cli(BuildProgram("kelvane-cli"), {"--port", sim.Link(), "restore", "--verify", dir / "b"},
                {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog(kWriteTemplate, 1)) << sim.Log();
    WriteBytes(dir / "b/0012.fpt", ReadBytes(dir / "b/0001.fpt"));
    EXPECT_EQ(cli.Wait(30000), 0) << cli.Out() << cli.Err();
    EXPECT_NE(cli.Out().find("12 templates read back, equal"), std::string::npos) << cli.Out();
    AfterRuns(sim);
    EXPECT_EQ(sim.Slots(), backedUp);
}

// A copy whose source cannot be read: no target reports success.
TEST(CliCopy, ATargetNotTriedSaysTheSourceFailed)
{
    TempFolder dir;
    SimProcess target(dir.Path(), "t1");
    target.Say("enroll 3 33");
    const CliResult result =
        RunCli({"--json", "--yes", "copy", "--from", dir / "nothing-here", "--to", target.Link()});
    EXPECT_EQ(result.code, 3) << result.err;
    const nlohmann::json doc = result.Json();
    EXPECT_EQ(doc["source"]["exit_code"], 3) << result.out;
    EXPECT_EQ(doc["targets"][0]["exit_code"], 3);
    EXPECT_NE(doc["targets"][0]["error"]["message"].get<std::string>().find("not copied: the source"),
              std::string::npos)
        << result.out;
    AfterRuns(target);
    EXPECT_EQ(target.Slots(), (Slots{{3, 33}}));
}

// ---- a restore or a copy stopped in its writing or its read-back

struct StopRow
{
    const char* name;
    bool copy;                 // copy from a second module, else restore --verify from a backup
    bool moved;                // the target holds finger 1 in slot 61, duplication check on
    const char* waitFor;       // the packet of the phase to stop in, seen this often on the target
    int count;
    std::vector<std::string> expected; // in standard error
    const char* notExpected;
};

std::ostream& operator<<(std::ostream& out, const StopRow& row)
{
    return out << row.name;
}

class StopTest : public ::testing::TestWithParam<StopRow>
{
};

// Ctrl-C: the run says it is unfinished, what it did, and to run it again; the target keeps
// the templates the source does not hold; the same run again finishes the job.
TEST_P(StopTest, SaysWhatIsUnfinishedAndTheSameRunFinishes)
{
    const StopRow& row = GetParam();
    TempFolder dir;
    SimProcess source(dir.Path(), "src"), target(dir.Path(), "ttySIM", {"--pace"});
    const Slots copied = Enrol(source, 30);
    for (const int slot : {60, 61, 62})
        target.Say("enroll " + std::to_string(slot) + " " + std::to_string(row.moved && slot == 61 ? 1 : 100 + slot));
    if (row.moved) {
        ASSERT_EQ(target.Run({"--port", target.Link(), "send", "set-duplication-check", "1"}).code, 0);
    }
    std::vector<std::string> run{"--yes", "copy", "--from", source.Link(), "--to", target.Link()};
    if (!row.copy) {
        ASSERT_EQ(source.Run({"--port", source.Link(), "backup", dir / "b"}).code, 0);
        run = {"--port", target.Link(), "--yes", "restore", "--verify", dir / "b"};
    }
    {
        Process cli(BuildProgram("kelvane-cli"), run, {"LANG=C"});
        ASSERT_TRUE(target.WaitForLog(row.waitFor, row.count, 30000)) << target.Log();
        cli.Signal(SIGINT);
        EXPECT_EQ(cli.Wait(30000), 130) << cli.Out() << cli.Err();
        for (const std::string& expected : row.expected)
            EXPECT_NE(cli.Err().find(expected), std::string::npos) << expected << "\n" << cli.Err();
        EXPECT_EQ(cli.Err().find(row.notExpected), std::string::npos) << cli.Err();
        EXPECT_EQ(cli.Out().find(row.notExpected), std::string::npos) << cli.Out();
        AfterRuns(target);
        AfterRuns(source);
    }
    const Slots between = target.Slots();
    EXPECT_EQ(between.at(60), 160) << "a template the source does not hold was removed early";
    EXPECT_EQ(between.at(62), 162);
    EXPECT_EQ(between.count(61), row.moved ? 0u : 1u);

    const CliResult again = target.Run(run);
    AfterRuns(source);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(target.Slots(), copied);
}

const StopRow kStopRows[] = {
    // A finger that moved: its old slot is cleared for it, and said so.
    {"restore_writing_moved_finger", false, true, kClearTemplate, 1,
     {"Restore stopped after ", " of 30 templates (slot", "Interrupted. The module's other templates are untouched; "
      "run the same restore again to finish. The same finger as a template written was in slot 61, which was "
      "cleared.\n"},
     "copy"},
    {"restore_reading_back", false, false, kReadTemplate, 3,
     {"Restore stopped while reading back after ", " of 30 templates: Interrupted. ",
      "Every template of the backup is written; the module's other templates are not removed yet. "
      "Run the same restore again to finish."},
     "copy"},
    {"copy_writing", true, false, kWriteTemplate, 4,
     {"Copy stopped after ", " of 30 templates (slot", "Interrupted. The module's other templates are untouched; "
      "run the same copy again to finish."},
     "restore"},
    {"copy_reading_back", true, false, kReadTemplate, 3,
     {"Copy stopped while reading back after ", " of 30 templates: Interrupted. ",
      "Every template of the source module is written; this module's other templates are not removed yet. "
      "Run the same copy again to finish."},
     "restore"},
};

INSTANTIATE_TEST_SUITE_P(Cli, StopTest, ::testing::ValuesIn(kStopRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a disk that fills or takes nothing

struct DiskRow
{
    const char* name;
    const char* options; // the tmpfs's, mounted on disk/
    const char* target;  // the backup's folder
    const char* expected; // a pattern of standard error ({DIR} the backup's folder)
    bool moduleAsked;
};

std::ostream& operator<<(std::ostream& out, const DiskRow& row)
{
    return out << row.name;
}

class DiskTest : public ::testing::TestWithParam<DiskRow>
{
};

// The backup says what the disk did: how many templates were read and saved and which file it
// refused first, or, where nothing can be written, that before the module is asked. Nothing is
// left on the disk.
TEST_P(DiskTest, SaysWhatTheDiskDid)
{
    const DiskRow& row = GetParam();
    TempFolder dir;
    ASSERT_EQ(::mkdir((dir / "disk").c_str(), 0700), 0);
    Tmpfs disk(dir / "disk", row.options);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Error();
    SimProcess sim(dir.Path(), "ttySIM");
    Enrol(sim, 40);
    const int opened = sim.CountInLog("host opened the port");
    const CliResult result = sim.Run({"--port", sim.Link(), "backup", dir / row.target});
    EXPECT_EQ(result.code, 4) << result.out << result.err;
    std::string pattern = row.expected;
    pattern.replace(pattern.find("{DIR}"), 5, dir / row.target);
    std::smatch match;
    EXPECT_TRUE(std::regex_search(result.err, match, std::regex(pattern))) << result.err;
    if (match.size() == 3) { // as many saved as come before the file refused
        EXPECT_EQ(std::stoi(match[1]) + 1, std::stoi(match[2])) << result.err;
    }
    EXPECT_EQ(sim.CountInLog("host opened the port") > opened, row.moduleAsked) << sim.Log();
    EXPECT_TRUE(std::filesystem::is_empty(dir / "disk"));
}

const DiskRow kDiskRows[] = {
    {"full", "size=64k", "disk/b",
     "Backup incomplete: 40 of 40 templates read, ([0-9]+) saved before the disk refused 00([0-9]+)\\.fpt: "
     "No space left on device; {DIR} was not written\\n",
     true},
    {"read_only", "ro", "disk/b", "Cannot create the folder {DIR}: Read-only file system\\n", false},
    // The root of a read-only file system (a write-protected memory card): written inside, so
    // looked at itself.
    {"read_only_root", "ro", "disk", "Cannot create the folder {DIR}: Read-only file system\\n", false},
};

INSTANTIATE_TEST_SUITE_P(Cli, DiskTest, ::testing::ValuesIn(kDiskRows),
                         [](const auto& info) { return std::string(info.param.name); });

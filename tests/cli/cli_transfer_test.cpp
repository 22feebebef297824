// Transfers that cannot lie: a backup is whole or not there, a restore writes the bytes it
// checked, a restore cut short says what the module holds and the same run finishes it, and a
// copy whose source failed reports every target as not copied.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "support/Processes.h"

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

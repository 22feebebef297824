// kelvane-cli watch as a service runs it: fingers placed on simulated modules in processes of
// their own become events with the store's names; a pulled cable is reported and waited out;
// SIGTERM ends the watch with FP CANCEL to every module; hooks run per match and may hang or fail
// without stopping it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/Processes.h"

using namespace clitest;

namespace {

constexpr const char* kIdentify = "host> 55 AA 02 01";
constexpr const char* kCancel = "host> 55 AA 30 01";

// The next JSON line of the watch whose "event" is name (others are skipped); null when none
// comes in time.
nlohmann::json NextEvent(Process& watch, const std::string& name, int timeoutMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const std::string line = watch.ReadLine(500);
        if (line.empty())
            continue;
        const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(event.is_discarded()) << "not JSON: " << line;
        if (!event.is_discarded() && event.value("event", "") == name)
            return event;
    }
    return nullptr;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A store of its own for each test, in the folder: the file and its key file.
std::vector<std::string> StoreEnvironment(const TempFolder& dir)
{
    return {"LANG=C", "KELVANE_STORE=sqlite:" + (dir / "people.db"), "KELVANE_STORE_KEY=" + (dir / "store.key")};
}

TEST(CliWatch, MatchesByNameOnTwoModulesAndStopsWithCancelOnEach)
{
    TempFolder dir;
    SimProcess door(dir.Path(), "ttyDOOR", {"--finger-delay", "off"});
    SimProcess gate(dir.Path(), "ttyGATE", {"--finger-delay", "off"});
    const std::vector<std::string> env = StoreEnvironment(dir);
    // Ada's right index into the store (and so onto the door's module) with finger 7 arriving
    // by itself; a slot the store does not know on the gate's.
    ASSERT_EQ(RunCli({"person", "add", "Ada Lovelace"}, env).code, 0);
    door.Say("auto 50 7");
    const CliResult enrolled =
        RunCli({"--port", door.Link(), "--json", "enroll", "--person", "Ada Lovelace", "--finger", "right-index"}, env);
    ASSERT_EQ(enrolled.code, 0) << enrolled.out << enrolled.err;
    ASSERT_TRUE(door.WaitForLog("host closed the port", door.CountInLog("host opened the port")));
    door.Say("auto off");
    gate.Say("enroll 5 8");

    Process watch(BuildProgram("kelvane-cli"), {"-p", door.Link(), "-p", gate.Link(), "--json-lines", "watch"}, env);
    ASSERT_TRUE(door.WaitForLog(kIdentify)) << door.Log();
    ASSERT_TRUE(gate.WaitForLog(kIdentify)) << gate.Log();

    door.Say("finger 7");
    const nlohmann::json ada = NextEvent(watch, "match");
    ASSERT_TRUE(ada.is_object()) << watch.Out() << watch.Err();
    EXPECT_EQ(ada["port"], door.Link());
    EXPECT_EQ(ada["person"]["name"], "Ada Lovelace");
    EXPECT_EQ(ada["finger"], "right-index");
    EXPECT_TRUE(ada["slot"].is_number());
    EXPECT_TRUE(ada["time"].is_string());

    gate.Say("finger 8");
    const nlohmann::json unnamed = NextEvent(watch, "match");
    ASSERT_TRUE(unnamed.is_object()) << watch.Out() << watch.Err();
    EXPECT_EQ(unnamed["port"], gate.Link());
    EXPECT_EQ(unnamed["slot"], 5);
    EXPECT_TRUE(unnamed["person"].is_null());

    gate.Say("unknown");
    const nlohmann::json stranger = NextEvent(watch, "no_match");
    ASSERT_TRUE(stranger.is_object()) << watch.Out() << watch.Err();
    EXPECT_EQ(stranger["port"], gate.Link());

    // Both wait again; a stop reaches both.
    ASSERT_TRUE(door.WaitForLog(kIdentify, 2)) << door.Log();
    ASSERT_TRUE(gate.WaitForLog(kIdentify, 3)) << gate.Log();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(20000), 0) << watch.Out() << watch.Err();
    EXPECT_TRUE(door.WaitForLog(kCancel)) << door.Log();
    EXPECT_TRUE(gate.WaitForLog(kCancel)) << gate.Log();
}

// The cable pulled during a wait (the module's port closes half-way through its answer), and a
// module not there yet when the watch starts: each is reported lost once, waited for, and back.
TEST(CliWatch, PulledCableIsLostThenBackAndWatchedAgain)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    sim.Say("enroll 3 7");
    Process watch(BuildProgram("kelvane-cli"), {"-p", sim.Link(), "--json-lines", "watch"}, {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog(kIdentify)) << sim.Log();
    sim.Say("fault close");
    sim.Say("finger 7");
    const nlohmann::json lost = NextEvent(watch, "module_lost");
    ASSERT_TRUE(lost.is_object()) << watch.Out() << watch.Err();
    EXPECT_FALSE(lost.value("message", "").empty());
    ASSERT_TRUE(NextEvent(watch, "module_back").is_object()) << watch.Out() << watch.Err();
    ASSERT_TRUE(sim.WaitForLog(kIdentify, 2)) << sim.Log();
    sim.Say("finger 7");
    const nlohmann::json match = NextEvent(watch, "match");
    ASSERT_TRUE(match.is_object()) << watch.Out() << watch.Err();
    EXPECT_EQ(match["slot"], 3);
    watch.Signal(SIGINT);
    EXPECT_EQ(watch.Wait(20000), 0) << watch.Err();
}

TEST(CliWatch, AModuleNotThereYetIsWaitedForWithoutSpinning)
{
    TempFolder dir;
    Process watch(BuildProgram("kelvane-cli"), {"-p", dir / "ttyLATE", "--json-lines", "watch"}, {"LANG=C"});
    ASSERT_TRUE(NextEvent(watch, "module_lost").is_object()) << watch.Out() << watch.Err();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    SimProcess sim(dir.Path(), "ttyLATE", {"--finger-delay", "off"});
    sim.Say("enroll 4 9");
    ASSERT_TRUE(NextEvent(watch, "module_back").is_object()) << watch.Out() << watch.Err();
    ASSERT_TRUE(sim.WaitForLog(kIdentify)) << sim.Log();
    sim.Say("finger 9");
    EXPECT_EQ(NextEvent(watch, "match")["slot"], 4) << watch.Out();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(20000), 0) << watch.Err();
    // One lost event for the whole absence, however many tries it took.
    std::size_t lostCount = 0;
    for (std::size_t at = watch.Out().find("module_lost"); at != std::string::npos;
         at = watch.Out().find("module_lost", at + 1))
        ++lostCount;
    EXPECT_EQ(lostCount, 1u) << watch.Out();
}

TEST(CliWatch, TextLinesByDefault)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    sim.Say("enroll 2 6");
    Process watch(BuildProgram("kelvane-cli"), {"-p", sim.Link(), "watch"}, {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog(kIdentify)) << sim.Log();
    sim.Say("finger 6");
    const std::string line = watch.ReadLine(20000);
    EXPECT_NE(line.find(sim.Link() + "  match  Slot 2"), std::string::npos) << line << watch.Err();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(20000), 0) << watch.Err();
}

// ---- hooks

struct HookRow
{
    const char* name;
    const char* script;   // the hook's body; $1 is the output file
    const char* expected; // in the output file ("" for none)
    const char* problem;  // on the watch's standard error ("" for none)
};

std::ostream& operator<<(std::ostream& out, const HookRow& row)
{
    return out << row.name;
}

class WatchHookTest : public ::testing::TestWithParam<HookRow>
{
};

// Each hook runs for the first match; whatever it does, the second match is still reported and
// its hook run too.
TEST_P(WatchHookTest, RunsPerMatchAndNeverStopsTheWatch)
{
    const HookRow& row = GetParam();
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    sim.Say("enroll 3 7");
    const std::string hook = dir / "hook";
    {
        std::ofstream script(hook);
        script << "#!/bin/sh\necho run >> \"$1\".runs\n" << row.script << "\n";
    }
    ::chmod(hook.c_str(), 0755);
    const std::string output = dir / "out";
    Process watch(BuildProgram("kelvane-cli"),
                  {"-p", sim.Link(), "--json-lines", "watch", "--hook-timeout", "1", "--on-match", hook, output},
                  {"LANG=C", "KELVANE_PERSON=inherited"});
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(sim.WaitForLog(kIdentify, round)) << sim.Log();
        sim.Say("finger 7");
        ASSERT_TRUE(NextEvent(watch, "match").is_object()) << round << watch.Out() << watch.Err();
    }
    // The second hook has started once its run is written down; give it its time-out to end.
    for (int i = 0; i < 100 && ReadText(output + ".runs") != "run\nrun\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadText(output + ".runs"), "run\nrun\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_NE(ReadText(output).find(row.expected), std::string::npos) << ReadText(output);
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(20000), 0) << watch.Err();
    if (*row.problem)
        EXPECT_NE(watch.Err().find(row.problem), std::string::npos) << watch.Err();
    else
        EXPECT_EQ(watch.Err().find("hook"), std::string::npos) << watch.Err();
}

const HookRow kHookRows[] = {
    {"reads_facts", "env | grep '^KELVANE_' | sort >> \"$1\"; cat >> \"$1\"",
     "KELVANE_PERSON=\nKELVANE_PORT=", ""},
    {"reads_json_stdin", "cat >> \"$1\"", "{\"event\":\"match\",\"time\":", ""},
    {"fails", "exit 3", "", "exited with 3"},
    {"hangs", "sleep 30", "", "was killed after its time-out of 1 s"},
    {"ignores_stdin_and_signals", "trap '' TERM INT; exec sleep 30", "", "was killed after"},
};

INSTANTIATE_TEST_SUITE_P(Cli, WatchHookTest, ::testing::ValuesIn(kHookRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliWatch, AHookThatCannotStartIsSaidAndTheWatchGoesOn)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    sim.Say("enroll 3 7");
    Process watch(BuildProgram("kelvane-cli"),
                  {"-p", sim.Link(), "--json-lines", "watch", "--on-match", dir / "no-such-hook"}, {"LANG=C"});
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(sim.WaitForLog(kIdentify, round)) << sim.Log();
        sim.Say("finger 7");
        ASSERT_TRUE(NextEvent(watch, "match").is_object()) << watch.Out() << watch.Err();
    }
    // The hook runs beside the watch: its failure is told once it has been tried.
    const char* said = "could not be started: No such file or directory";
    for (int wait = 0; wait < 100 && watch.Err().find(said) == std::string::npos; ++wait)
        watch.ReadLine(100);
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(20000), 0) << watch.Err();
    EXPECT_NE(watch.Err().find(said), std::string::npos) << watch.Err();
}

} // namespace

// kelvane-cli sync, status, groups and a swapped module, end to end: two simulated modules
// that keep their flash in state files across runs, on each engine.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/Processes.h"
#include "support/StoreTestEnv.h"

using namespace storetest;
using clitest::CliResult;

namespace {

// Runs the CLI end to end for each store engine: groups, people, enrollment, sync, status,
// adopting a swapped module and pruning. Each test gets a fresh store, and its modules are
// simulated ones whose flash lives in state files inside the store's folder, so one module keeps
// its templates across separate CLI runs. Run adds the store URL and the key-file environment to
// every command. On turns a list of module names into --sim and --sim-state options before calling
// Run. The PostgreSQL engine is skipped when no cluster is available.
class FleetCli : public testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestEngine::Postgres && !PostgresCluster::Get())
            GTEST_SKIP() << "no PostgreSQL cluster: run through ctest (the fixture store_postgres starts one)";
        fresh = std::make_unique<FreshStore>(GetParam());
    }

    // Puts every module's state file in the fresh store's folder, so the file lives only as long
    // as that store.
    std::string State(const std::string& name) const { return fresh->folder() + "/" + name + ".state"; }

    CliResult Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--store", fresh->url()});
        return clitest::RunCli(args, {"KELVANE_STORE_KEY=" + fresh->keyFile()});
    }

    // Runs a command on the simulated modules of the named state files.
    CliResult On(const std::vector<std::string>& modules, std::vector<std::string> args)
    {
        // All --sim flags come first, then one --sim-state per module in the same order. For
        // example, {"door1","door2"} gives --sim --sim --sim-state F1 --sim-state F2.
        std::vector<std::string> all;
        for (std::size_t i = 0; i < modules.size(); ++i)
            all.push_back("--sim");
        for (const std::string& module : modules) {
            all.push_back("--sim-state");
            all.push_back(State(module));
        }
        all.insert(all.end(), args.begin(), args.end());
        return Run(all);
    }

    std::unique_ptr<FreshStore> fresh;
};

// Prints both output streams when the exit code differs, so a failing run shows what the CLI said.
#define EXPECT_RUN(result, expected) \
    EXPECT_EQ((result).code, expected) << "out: " << (result).out << "\nerr: " << (result).err

TEST_P(FleetCli, TwoDoorsFollowTheStoreAndASwappedModuleWaitsForAdopt)
{
    EXPECT_RUN(Run({"group", "add", "staff"}), 0);
    EXPECT_RUN(On({"door1"}, {"module", "add", "door-1", "--group", "staff"}), 0);
    EXPECT_RUN(On({"door2"}, {"module", "add", "door-2", "--group", "staff"}), 0);
    EXPECT_RUN(Run({"person", "add", "Ada"}), 0);
    EXPECT_RUN(Run({"person", "add", "Bob"}), 0);
    EXPECT_RUN(On({"desk"}, {"enroll", "--person", "Ada", "--finger", "right-index"}), 0);
    EXPECT_RUN(On({"desk"}, {"enroll", "--person", "Bob", "--finger", "left-index"}), 0);
    EXPECT_RUN(Run({"person", "grant", "Ada", "staff"}), 0);
    // Granting a person who was never added exits with 2.
    EXPECT_RUN(Run({"person", "grant", "Nobody", "staff"}), 2);

    CliResult sync = On({"door1", "door2"}, {"--json", "sync"});
    EXPECT_RUN(sync, 0);
    nlohmann::json doc = nlohmann::json::parse(sync.out);
    ASSERT_EQ(doc["ports"].size(), 2u);
    for (const auto& port : doc["ports"]) {
        // Only the first person is granted staff, so each door gets template 1 and is then in step
        // with the store.
        EXPECT_EQ(port["written"], nlohmann::json::array({1})); // Ada's; Bob is not granted staff
        EXPECT_EQ(port["in_step"], true);
    }

    CliResult status = Run({"--json", "status"});
    EXPECT_RUN(status, 0);
    const nlohmann::json parsed1 = nlohmann::json::parse(status.out); // kept alive for the loop
    for (const auto& module : parsed1["modules"])
        EXPECT_EQ(module["behind"], 0) << module;
    EXPECT_RUN(Run({"person", "grant", "Bob", "staff"}), 0);
    status = Run({"--json", "status"});
    const nlohmann::json parsed2 = nlohmann::json::parse(status.out); // kept alive for the loop
    for (const auto& module : parsed2["modules"])
        EXPECT_EQ(module["behind"], 1) << module;

    // Dry run: the plan, and the next status still one behind.
    CliResult dry = On({"door1"}, {"--json", "sync", "--dry-run"});
    EXPECT_RUN(dry, 0);
    // A dry run reports the plan of writing template 2 and keeping template 1.
    EXPECT_EQ(nlohmann::json::parse(dry.out)["written"], nlohmann::json::array({2}));
    EXPECT_EQ(nlohmann::json::parse(dry.out)["unchanged"], nlohmann::json::array({1}));

    // door-2's module replaced by one with another device ID: not written.
    std::filesystem::remove(State("door2"));
    EXPECT_RUN(On({"door2"}, {"send", "set-device-id", "7"}), 0);
    CliResult swapped = On({"door1", "door2"}, {"sync"});
    EXPECT_RUN(swapped, 4);
    EXPECT_NE(swapped.err.find("holds a module that is not door-2 (device ID 7, expected 1)"), std::string::npos)
        << swapped.err;
    EXPECT_NE(swapped.out.find("door-1: 1 written"), std::string::npos) << swapped.out; // the rest done

    CliResult adopt = On({"door2"}, {"--json", "module", "adopt", "door-2"});
    EXPECT_RUN(adopt, 0);
    // Adopting writes both templates onto the new module, and a sync with --verify then succeeds.
    EXPECT_EQ(nlohmann::json::parse(adopt.out)["written"], nlohmann::json::array({1, 2}));
    EXPECT_RUN(On({"door2"}, {"sync", "--verify"}), 0);

    // Revoked: cleared from both.
    EXPECT_RUN(Run({"person", "revoke", "Ada", "staff"}), 0);
    sync = On({"door1", "door2"}, {"--json", "sync"});
    EXPECT_RUN(sync, 0);
    const nlohmann::json parsed3 = nlohmann::json::parse(sync.out); // kept alive for the loop
    for (const auto& port : parsed3["ports"])
        EXPECT_EQ(port["cleared"], nlohmann::json::array({1}));
}

TEST_P(FleetCli, PruneAsksAndUnknownTemplatesAreKeptWithoutIt)
{
    EXPECT_RUN(On({"door1"}, {"module", "add", "door-1"}), 0);
    EXPECT_RUN(On({"door1"}, {"enroll", "9"}), 0); // at the door, not into the store
    CliResult kept = On({"door1"}, {"sync"});
    EXPECT_RUN(kept, 0);
    // Without --prune, a template enrolled at the door but unknown to the store is only reported
    // and is kept.
    EXPECT_NE(kept.out.find("Slots 9 hold templates the store does not know"), std::string::npos) << kept.out;
    // --prune asks before removing anything, and with nobody to answer, the run exits with 2
    // unless --yes is given.
    EXPECT_RUN(On({"door1"}, {"sync", "--prune"}), 2); // nobody to ask: --yes needed
    CliResult pruned = On({"door1"}, {"--json", "sync", "--prune", "--yes"});
    EXPECT_RUN(pruned, 0);
    EXPECT_EQ(nlohmann::json::parse(pruned.out)["pruned"], nlohmann::json::array({9}));
    // After pruning, a further sync finds no unknown template.
    EXPECT_EQ(nlohmann::json::parse(On({"door1"}, {"--json", "sync"}).out)["unknown"], nlohmann::json::array());
}

std::string EngineParamName(const testing::TestParamInfo<TestEngine>& info)
{
    return EngineName(info.param);
}

} // namespace

// Each engine in kEngines becomes a named instance of both fleet tests.
INSTANTIATE_TEST_SUITE_P(Engines, FleetCli, testing::ValuesIn(kEngines), EngineParamName);

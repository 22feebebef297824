// People and the store from the command line, on each engine (SQLite, and PostgreSQL on the
// cluster of the fixture store_postgres): a user's run from person add to a restore elsewhere,
// the names file's refusals, two models, a module failing between the enrolment and the
// read-back, and the store's failures with their exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/Processes.h"
#include "support/StoreTestEnv.h"

using namespace clitest;
using storetest::TestEngine;

namespace {

// Runs kelvane-cli against a people store on each engine in storetest::kEngines, skipping
// PostgreSQL when no cluster is running. The CliStore fixture gives every test a fresh store and
// key file, plus data and config folders inside its own scratch folder, all passed through the
// environment, so no run reaches the caller's store. Cli runs the program with that environment,
// On adds the link of a simulated module process and waits until the module has seen the port
// closed, and People reads the store back as JSON. The tests outside the fixture build their own
// environment: one with no store at all, one with an SQLite store in the scratch folder.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// lstat does not follow links, so a dangling link counts as existing too; any kind of entry makes
// this true.
bool Exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// kelvane-cli with a store of its own: no store, key or data folder of the caller's.
class CliStore : public testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        // The skip comes before FreshStore is made, so a skipped PostgreSQL case leaves no store
        // behind.
        if (GetParam() == TestEngine::Postgres && !storetest::PostgresCluster::Get())
            GTEST_SKIP() << "no PostgreSQL cluster (the fixture store_postgres starts one)";
        fresh = std::make_unique<storetest::FreshStore>(GetParam());
        // XDG_DATA_HOME and XDG_CONFIG_HOME point into the scratch folder but are not created
        // here, so a program that falls back to its default store or key places writes only there.
        env = {"KELVANE_STORE=" + fresh->url(), "KELVANE_STORE_KEY=" + fresh->keyFile(),
               "XDG_DATA_HOME=" + (dir / "data"), "XDG_CONFIG_HOME=" + (dir / "config")};
    }

    CliResult Cli(const std::vector<std::string>& args, std::vector<std::string> extra = {})
    {
        // The fixture's store variables go first and the test's extra entries after them; RunCli
        // receives both lists as one.
        std::vector<std::string> all = env;
        all.insert(all.end(), extra.begin(), extra.end());
        return RunCli(args, all);
    }

    // A run on a module of its own process; returns when the module has seen the port closed
    // (closing: the run ends with the port open, and the module sees it closed).
    CliResult On(SimProcess& sim, std::vector<std::string> args, bool closing = true)
    {
        // The count is taken before the run, so the wait is for one more close than the log
        // already holds: with 2 closes logged, it returns at the 3rd.
        const int closed = sim.CountInLog("host closed the port");
        args.insert(args.begin(), {"--port", sim.Link()});
        CliResult result = Cli(args);
        // Tests pass false when the module drops the port itself in the middle of the run, since
        // no close by the host is then guaranteed to be logged.
        if (closing)
            sim.WaitForLog("host closed the port", closed + 1);
        return result;
    }

    nlohmann::json People()
    {
        // Runs without a port: person list needs the store only, and a failing list fails the
        // calling test through the EXPECT.
        const CliResult list = Cli({"--json", "person", "list"});
        EXPECT_EQ(list.code, 0) << list.err;
        return list.Json()["people"];
    }

    // One scratch folder per test: the module state files, exports, backups and XDG folders all
    // live here.
    TempFolder dir;
    // Kept for the whole test so that its store URL and key file stay valid for every run.
    std::unique_ptr<storetest::FreshStore> fresh;
    // Built once in SetUp and reused by each Cli call.
    std::vector<std::string> env;
};

TEST_P(CliStore, AUsersRunFromPersonAddToARestoreElsewhere)
{
    // Two state files stand for two separate simulated modules, so a restore onto door2 starts
    // from a module that holds nothing.
    const std::string door1 = dir / "door1.state", door2 = dir / "door2.state";
    CliResult r = Cli({"person", "add", "Ada Lovelace", "--external-id", "E-1001"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Added Ada Lovelace (E-1001) to the store.\n");

    // door1 is empty, so the enrolment takes slot 1, the slot the identify and the export below
    // expect.
    r = Cli({"--sim", "--sim-state", door1, "enroll", "--person", "Ada Lovelace", "--finger", "right-index"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Ada Lovelace's right index is enrolled in slot 1.\n")) << r.out;

    r = Cli({"--sim", "--sim-state", door1, "identify"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Slot 1: Ada Lovelace (right index)\n")) << r.out;
    r = Cli({"--sim", "--sim-state", door1, "--json", "identify"});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json identified = r.Json();
    EXPECT_EQ(identified["person"], (nlohmann::json{{"name", "Ada Lovelace"}, {"external_id", "E-1001"}}));
    EXPECT_EQ(identified["finger"], "right-index");
    EXPECT_EQ(identified["template_no"], 1);

    const nlohmann::json people = People();
    ASSERT_EQ(people.size(), 1u);
    ASSERT_EQ(people[0]["fingers"].size(), 1u);
    EXPECT_EQ(people[0]["fingers"][0]["slot"], 1);
    EXPECT_EQ(people[0]["fingers"][0]["finger"], "right-index");
    EXPECT_EQ(people[0]["fingers"][0]["model"], "KT06");

    // The export is the module's own template, in a folder restore takes.
    r = Cli({"--json", "store", "export", dir / "fleet"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.Json()["slots"], nlohmann::json::array({1}));
    const nlohmann::json manifest = nlohmann::json::parse(ReadBytes(dir / "fleet/manifest.json"));
    EXPECT_EQ(manifest["version"], 2);
    EXPECT_EQ(manifest["complete"], true);
    EXPECT_EQ(manifest["model"], "KT06");
    // Reading slot 1 straight from the module gives the bytes that fleet/0001.fpt must equal: the
    // export is named by the four-digit slot number.
    r = Cli({"--sim", "--sim-state", door1, "send", "read-template", "1", dir / "read.fpt"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "fleet/0001.fpt"), ReadBytes(dir / "read.fpt"));

    // Another station with no store at all restores it onto another module...
    const std::vector<std::string> noStore{"KELVANE_STORE=", "KELVANE_STORE_KEY=", "XDG_DATA_HOME=" + (dir / "elsewhere"),
                                           "XDG_CONFIG_HOME=" + (dir / "elsewhere")};
    r = RunCli({"--sim", "--sim-state", door2, "--yes", "restore", dir / "fleet", "--verify"}, noStore);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(Exists(dir / "elsewhere")) << "a restore made a store";
    // ... where the same finger is the same person.
    r = Cli({"--sim", "--sim-state", door2, "identify"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Slot 1: Ada Lovelace (right index)\n")) << r.out;
}

TEST_P(CliStore, TheNamesFileIsRefusedByLineAndNothingIsWritten)
{
    const std::string state = dir / "door.state";
    // A plain enrolment with no person, then a backup of it: the store has Ada without a finger,
    // and the backup holds slot 1 only.
    ASSERT_EQ(Cli({"--sim", "--sim-state", state, "enroll", "1"}).code, 0);
    ASSERT_EQ(Cli({"--sim", "--sim-state", state, "backup", dir / "b"}).code, 0);
    ASSERT_EQ(Cli({"person", "add", "Ada Lovelace"}).code, 0);
    struct Case
    {
        const char* why;
        std::string csv;
        std::string says;
    };
    const Case cases[] = {
        {"a slot the backup lacks", "1,Ada Lovelace,right-index\n2,Ada Lovelace,left-thumb\n",
         ", line 2: slot 2 is not in the backup"},
        {"a name the store lacks", "slot,name,finger\n1,Grace Hopper,right-index\n",
         ", line 2: no person is named Grace Hopper in the store"},
        {"no such finger", "1,Ada Lovelace,right-pinky\n", ", line 1: 'right-pinky' is no finger"},
        {"a control byte", "1,Ada\x1b[2JLovelace,right-index\n", ", line 1: a control byte (0x1b)"},
    };
    for (const Case& c : cases) {
        WriteBytes(dir / "names.csv", std::vector<std::uint8_t>(c.csv.begin(), c.csv.end()));
        const CliResult r = Cli({"--json", "store", "import", dir / "b", "--names", dir / "names.csv"});
        EXPECT_EQ(r.code, 4) << c.why << ": " << r.err;
        // The message names the CSV file, followed by the line number and the reason.
        EXPECT_TRUE(Has(r.err, dir / "names.csv" + c.says)) << c.why << ": " << r.err;
        EXPECT_EQ(r.Json()["error"]["kind"], "file") << c.why;
    }
    // After four refused imports Ada still has no finger: a refused file adopts none of its rows,
    // even the good first row of the first case.
    EXPECT_TRUE(People()[0]["fingers"].empty());

    const std::string good = "1,Ada Lovelace,right-index\n";
    WriteBytes(dir / "names.csv", std::vector<std::uint8_t>(good.begin(), good.end()));
    const CliResult r = Cli({"store", "import", dir / "b", "--names", dir / "names.csv"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Slot 1: Ada Lovelace (right index) adopted")) << r.out;
    // identify on the same module now names the person, since the import tied slot 1 to her.
    EXPECT_TRUE(Has(Cli({"--sim", "--sim-state", state, "identify"}).out, "Slot 1: Ada Lovelace (right index)"));
}

TEST_P(CliStore, AFingerOfAnotherModelIsRefusedWithBothModelsNamed)
{
    ASSERT_EQ(Cli({"person", "add", "Ada Lovelace"}).code, 0);
    CliResult r = Cli({"--sim", "--sim-state", dir / "kt06.state", "enroll", "--person", "Ada Lovelace", "--finger",
                       "right-index"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A KT41 simulation with no state file: the store's template is from a KT06, so the run is
    // refused before the module is asked anything, and the JSON carries no "outcome".
    r = Cli({"--sim", "KT41", "--json", "verify", "--person", "Ada Lovelace"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "a template of a KT06")) << r.err;
    EXPECT_TRUE(Has(r.err, "this module is a KT41")) << r.err;
    EXPECT_FALSE(r.Json().contains("outcome")) << "the module was asked to verify";

    // Filtering the export by a model the store has no finger of is a usage error (2), and no
    // folder is made.
    r = Cli({"store", "export", dir / "x", "--model", "KT41"});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_TRUE(Has(r.err, "no finger of a KT41; it holds fingers of KT06")) << r.err;
    EXPECT_FALSE(Exists(dir / "x"));
}

TEST_P(CliStore, AModuleFailingBeforeTheReadBackLeavesNoFingerAndNamesTheSlotToClear)
{
    SimProcess sim(dir.Path(), "ttySIM");
    ASSERT_EQ(Cli({"person", "add", "Ada Lovelace"}).code, 0);
    // The armed fault closes the port while the module answers command 0x10A, the read-back of the
    // freshly enrolled template.
    ASSERT_TRUE(Has(sim.Say("fault close response 0x10A"), "armed"));
    // The module goes away in the middle of the read-back's answer, and comes back on a new port.
    CliResult r = On(sim, {"enroll", "--person", "Ada Lovelace", "--finger", "right-index"}, false);
    ASSERT_TRUE(sim.WaitForLog("the module is back on"));
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_TRUE(Has(r.err, "could not be read back")) << r.err;
    EXPECT_TRUE(Has(r.err, "may still hold a template in slot 1")) << r.err;
    EXPECT_TRUE(Has(r.err, "-p " + sim.Link() + " clear 1")) << r.err;
    // The store adopts a finger only after a read-back succeeds, so it stays empty while the
    // module still holds slot 1.
    EXPECT_TRUE(People()[0]["fingers"].empty());
    EXPECT_EQ(sim.Slots().count(1), 1u);

    // Cleared as told, the same enrolment takes slot 1 again.
    ASSERT_EQ(On(sim, {"clear", "1"}).code, 0);
    r = On(sim, {"enroll", "--person", "Ada Lovelace", "--finger", "right-index"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(People()[0]["fingers"][0]["slot"], 1);
}

TEST_P(CliStore, PersonRemoveClearsTheModuleOnThePortAtOnce)
{
    const std::string state = dir / "door.state";
    ASSERT_EQ(Cli({"person", "add", "Ada Lovelace"}).code, 0);
    ASSERT_EQ(Cli({"--sim", "--sim-state", state, "enroll", "--person", "Ada Lovelace", "--finger", "left-thumb"}).code, 0);
    // Standard input is no terminal: not asked, refused.
    CliResult r = Cli({"--sim", "--sim-state", state, "person", "remove", "Ada Lovelace"});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(People().size(), 1u);

    r = Cli({"--sim", "--sim-state", state, "--json", "--yes", "person", "remove", "Ada Lovelace"});
    ASSERT_EQ(r.code, 0) << r.err;
    // With --yes the person's slot on the module on the port is cleared in the same run and listed
    // under "cleared".
    EXPECT_EQ(r.Json()["cleared"], nlohmann::json::array({1}));
    EXPECT_EQ(r.Json()["removed"][0]["finger"], "left-thumb");
    EXPECT_TRUE(People().empty());
    // An enroll count of 0 shows the slot was cleared on the module itself, not only removed from
    // the store.
    r = Cli({"--sim", "--sim-state", state, "--json", "send", "get-enroll-count"});
    EXPECT_EQ(r.Json()["enroll_count"], 0) << r.out;
}

// Test names carry the engine's name, so each engine's run is reported on its own.
INSTANTIATE_TEST_SUITE_P(Engines, CliStore, testing::ValuesIn(storetest::kEngines),
                         [](const auto& info) { return storetest::EngineName(info.param); });

// Without a store named or made, identify answers as it always has, and makes none.
TEST(CliStoreless, APlainIdentifyMakesNoStoreAndNamesNoOne)
{
    TempFolder dir;
    // Empty store variables and XDG folders that do not exist yet: the checks at the end catch any
    // store or key this run makes.
    const std::vector<std::string> env{"KELVANE_STORE=", "KELVANE_STORE_KEY=", "XDG_DATA_HOME=" + (dir / "data"),
                                       "XDG_CONFIG_HOME=" + (dir / "config")};
    const std::string state = dir / "door.state";
    ASSERT_EQ(RunCli({"--sim", "--sim-state", state, "enroll", "1"}, env).code, 0);
    CliResult r = RunCli({"--sim", "--sim-state", state, "--json", "identify"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.Json()["template_no"], 1);
    // With no store there is no "person" key at all, unlike the null person of a store that lacks
    // the slot.
    EXPECT_FALSE(r.Json().contains("person"));
    r = RunCli({"--sim", "--sim-state", state, "identify"}, env);
    EXPECT_FALSE(Has(r.out, "Slot 1")) << r.out;
    EXPECT_FALSE(Exists(dir / "data")) << "identify made a store";
    EXPECT_FALSE(Exists(dir / "config")) << "identify made a key";
}

// The store's failures, each ended before a port is opened, with the exit code the README gives.
TEST(CliStoreFailures, EndInTheirExitCodesBeforeAnyPortIsOpened)
{
    TempFolder dir;
    const std::string notAStore = dir / "notes.txt";
    const std::string text = "this is no database, but it is a file\n";
    WriteBytes(notAStore, std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::string shortKey = dir / "short.key";
    // Five bytes, at mode 0600, so that its length is the thing wrong with it.
    WriteBytes(shortKey, {1, 2, 3, 4, 5});
    ::chmod(shortKey.c_str(), 0600);
    const std::string store = "sqlite:" + (dir / "store.db");
    const std::vector<std::string> env{"KELVANE_STORE=" + store, "KELVANE_STORE_KEY=" + (dir / "store.key"),
                                       "XDG_DATA_HOME=" + (dir / "data"), "XDG_CONFIG_HOME=" + (dir / "config")};
    ASSERT_EQ(RunCli({"person", "add", "Ada Lovelace"}, env).code, 0);
    // The same name a second time is refused as a usage error (2).
    ASSERT_EQ(RunCli({"person", "add", "Ada Lovelace"}, env).code, 2);
    struct Case
    {
        const char* why;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int code;
        const char* kind;
        std::string says;
    };
    // A path that does not exist: if a case got as far as opening it, its name would appear in
    // standard error.
    const std::string noPort = "/dev/kelvane-no-such-port";
    const Case cases[] = {
        {"a file that is no store", {"--store", "sqlite:" + notAStore, "person", "list"}, {}, 4, "store", notAStore},
        {"a person the store lacks", {"-p", noPort, "enroll", "--person", "Grace", "--finger", "right-index"}, {}, 2,
         "usage", "No person is named Grace in the store."},
        {"a finger that is none", {"-p", noPort, "enroll", "--person", "Ada Lovelace", "--finger", "thumb"}, {}, 2,
         "usage", "--finger: 'thumb' is no finger"},
        {"--finger without --person", {"-p", noPort, "enroll", "--finger", "right-index"}, {}, 2, "usage",
         "--finger goes with --person"},
        {"a key file of the wrong size", {"-p", noPort, "enroll", "--person", "Ada Lovelace", "--finger", "right-index"},
         {"KELVANE_STORE_KEY=" + shortKey}, 4, "store", shortKey},
    };
    for (const Case& c : cases) {
        std::vector<std::string> all = env;
        all.insert(all.end(), c.env.begin(), c.env.end());
        std::vector<std::string> args = c.args;
        // --json goes first so each failure also reports its kind under error.kind.
        args.insert(args.begin(), "--json");
        const CliResult r = RunCli(args, all);
        EXPECT_EQ(r.code, c.code) << c.why << ": " << r.err;
        EXPECT_EQ(r.Json()["error"]["kind"], c.kind) << c.why << ": " << r.out;
        EXPECT_TRUE(Has(r.err, c.says)) << c.why << ": " << r.err;
        EXPECT_FALSE(Has(r.err, noPort)) << c.why << ": the port was opened: " << r.err;
    }

    // A slot the store does not know: no one, said so.
    const std::string state = dir / "door.state";
    ASSERT_EQ(RunCli({"--sim", "--sim-state", state, "enroll", "1"}, env).code, 0);
    // Slot 1 is on the module but has no entry in the store: person and finger are null, not
    // missing.
    CliResult r = RunCli({"--sim", "--sim-state", state, "--json", "identify"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.Json()["person"].is_null()) << r.out;
    EXPECT_TRUE(r.Json()["finger"].is_null()) << r.out;
    r = RunCli({"--sim", "--sim-state", state, "identify"}, env);
    EXPECT_TRUE(Has(r.out, "Slot 1: not in the store\n")) << r.out;
}

} // namespace

// store import: a module's backup adopted into the store by a names file, on each engine; every
// refusal found before anything is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fleet/Import.h"
#include "ops/Manifest.h"
#include "support/FleetTest.h"

using fleettest::TestEngine;
using testing::HasSubstr;

namespace {

// Finger numbers as the store counts them: left-thumb 0, right-index 6.
constexpr int kLeftThumb = 0;
constexpr int kRightIndex = 6;

// A KT06 holding slots 1, 2 and 5, its backup folder, and a store that knows Ada and Grace.
class Import : public testing::TestWithParam<TestEngine>
{
protected:
    // Builds the backup every test imports from: slots 1, 2 and 5 filled on the module, written to
    // a folder under the scratch folder, and loaded once into folder.
    void SetUp() override
    {
        if (fleettest::EngineMissing(GetParam()))
            GTEST_SKIP() << "no PostgreSQL cluster (the fixture store_postgres starts one)";
        fleettest::UseEnglishTexts();
        store = std::make_unique<fleettest::TestStore>(GetParam());
        (*store)->AddPerson("Ada Lovelace", std::nullopt);
        (*store)->AddPerson("Grace Hopper", std::string("E-7"));
        ASSERT_TRUE(module.Connect());
        module.Fill({1, 2, 5});
        backup = scratch.Path() + "/door1";
        ASSERT_TRUE(fleettest::BackupModule(module, backup));
        ASSERT_TRUE(fleet::LoadImportFolder(backup, &folder, &problem)) << problem;
    }

    // Parses the names text, then plans it against a view of the store, wording problems with
    // names.csv as the file. A parse failure only fails an expectation; it is not returned.
    bool Plan(const std::string& names, fleet::ImportPlan* plan)
    {
        std::vector<fleet::NameRow> rows;
        fleet::NamesProblem namesProblem;
        EXPECT_TRUE(fleet::ParseNames(names, &rows, &namesProblem));
        return fleet::PlanImport(folder, rows, fleet::ViewOf(**store), "names.csv", plan, &problem);
    }

    opstest::OpsModule module;
    opstest::TempFolder scratch;
    std::unique_ptr<fleettest::TestStore> store;
    std::string backup;
    fleet::ImportFolder folder;
    std::string problem;
};

TEST_P(Import, AdoptsTheNamedTemplatesInTheirSlotsAndAgainFinishesIt)
{
    fleet::ImportPlan plan;
    // The header row is skipped, and slot 2, named by no row, is listed as unnamed.
    ASSERT_TRUE(Plan("slot,name,finger\n1,Ada Lovelace,right-index\n5,Grace Hopper,left-thumb\n", &plan)) << problem;
    EXPECT_EQ(plan.adopt.size(), 2u);
    EXPECT_EQ(plan.unnamed, std::vector<int>{2});
    fleet::ApplyImport(**store, folder, plan);

    const std::optional<store::FingerEntry> ada = (*store)->FingerAt(1);
    ASSERT_TRUE(ada);
    EXPECT_EQ(ada->person, "Ada Lovelace");
    EXPECT_EQ(ada->finger, kRightIndex);
    EXPECT_EQ(ada->model, "KT06");
    // Template files in the backup are named by slot in four digits, so slot 1 is 0001.fpt.
    EXPECT_EQ((*store)->Template(*ada), opstest::ReadFile(backup + "/0001.fpt"));
    const std::optional<store::FingerEntry> grace = (*store)->FingerAt(5);
    ASSERT_TRUE(grace);
    EXPECT_EQ(grace->finger, kLeftThumb);
    EXPECT_EQ((*store)->Template(*grace), opstest::ReadFile(backup + "/0005.fpt"));

    // The same import again: both are in the store as named, nothing is adopted twice.
    fleet::ImportPlan again;
    // No header this time; both rows match fingers the store now holds, so they land in already,
    // not in adopt.
    ASSERT_TRUE(Plan("1,Ada Lovelace,right-index\n5,Grace Hopper,left-thumb\n", &again)) << problem;
    EXPECT_TRUE(again.adopt.empty());
    EXPECT_EQ(again.already.size(), 2u);
}

// One refused names file: a label for failure messages, the file's text, and a piece of the
// problem expected.
struct RowCase
{
    const char* why;
    std::string names;
    const char* says;
};

TEST_P(Import, ARowThatCannotBeTakenStopsItBeforeAnythingIsWritten)
{
    // Grace's left thumb is in the store already (slot 9), and slot 2 holds hers too.
    (*store)->AdoptFinger("Grace Hopper", kLeftThumb, 9, "KT06", 496, std::vector<std::uint8_t>(498, 7), "door0");
    (*store)->AdoptFinger("Grace Hopper", 1, 2, "KT06", 496, std::vector<std::uint8_t>(498, 8), "door0");
    const RowCase cases[] = {
        {"a slot the backup lacks", "1,Ada Lovelace,right-index\n3,Ada Lovelace,left-thumb\n",
         "names.csv, line 2: slot 3 is not in the backup"},
        {"a name the store lacks", "1,Ada Lovelace,right-index\n5,Edsger Dijkstra,left-thumb\n",
         "names.csv, line 2: no person is named Edsger Dijkstra in the store"},
        {"a slot another finger holds", "2,Ada Lovelace,right-index\n",
         "names.csv, line 1: slot 2 holds Grace Hopper's left index in the store already"},
        {"a finger the person has elsewhere", "1,Ada Lovelace,right-index\n5,Grace Hopper,left-thumb\n",
         "names.csv, line 2: Grace Hopper's left thumb is in the store already, in slot 9"},
    };
    // Every case plans against the same store and none may adopt anything, so the store keeps just
    // the two fingers added above.
    for (const RowCase& c : cases) {
        fleet::ImportPlan plan;
        EXPECT_FALSE(Plan(c.names, &plan)) << c.why;
        EXPECT_THAT(problem, HasSubstr(c.says)) << c.why;
        EXPECT_TRUE(plan.adopt.empty()) << c.why;
    }
    EXPECT_EQ((*store)->Fingers().size(), 2u);
}

TEST_P(Import, AFolderThatIsNoWholeBackupOfItsModelIsRefused)
{
    // Loaded into its own ImportFolder, so the fixture's folder stays as SetUp made it.
    fleet::ImportFolder loaded;
    // A file changed after the backup: its digest is not the manifest's.
    std::vector<std::uint8_t> changed = opstest::ReadFile(backup + "/0002.fpt");
    // Flipping one bit of byte 10 keeps the file's size but changes its digest.
    changed[10] ^= 1;
    opstest::WriteFile(backup + "/0002.fpt", changed);
    EXPECT_FALSE(fleet::LoadImportFolder(backup, &loaded, &problem));
    EXPECT_THAT(problem, HasSubstr("0002.fpt"));

    // A manifest whose model is not the model its device name is.
    ops::Manifest manifest;
    std::string text, error;
    // The manifest is read as text up to 1 MiB, its model changed and written back, so only the
    // model disagrees.
    ASSERT_EQ(ops::ReadSmallFile(ops::ManifestPath(backup), 1 << 20, &text, &error), ops::SmallFileStatus::Ok);
    ASSERT_TRUE(ops::ParseManifest(text, &manifest, &error)) << error;
    manifest.model = "KT41";
    ASSERT_TRUE(ops::WriteManifest(backup, manifest, &error)) << error;
    EXPECT_FALSE(fleet::LoadImportFolder(backup, &loaded, &problem));
    EXPECT_THAT(problem, HasSubstr("KT41"));
    EXPECT_THAT(problem, HasSubstr("KT06"));

    // No manifest: not known to be whole.
    std::remove(ops::ManifestPath(backup).c_str());
    // Without a manifest the load fails, and the problem names the folder.
    EXPECT_FALSE(fleet::LoadImportFolder(backup, &loaded, &problem));
    EXPECT_THAT(problem, HasSubstr(backup));
    // None of the three refusals wrote to the store.
    EXPECT_TRUE((*store)->Fingers().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, Import, testing::ValuesIn(storetest::kEngines),
                         [](const auto& info) { return storetest::EngineName(info.param); });

} // namespace

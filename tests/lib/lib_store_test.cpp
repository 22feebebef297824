// kelvane::Store: enrolment by name on a module, identification answering with the person,
// typed errors, a module failing before the read-back, cancel(), export and import.
#include <gtest/gtest.h>

#include <kelvane/kelvane.hpp>

#include <fstream>
#include <thread>

#include "protocol/Commands.h"
#include "support/LibTest.h"

namespace {

using libtest::SimulatedPort;
using libtest::TempFolder;

// Each test gets its own temporary folder, so one test's database and key file never meet
// another's. A test wanting a second store opens another database name in the same folder, and
// both stores then share one key file.
class LibStore : public ::testing::Test
{
protected:
    // Builds the store from an sqlite: locator on a file in the fixture's folder, with the key
    // file path beside it as the second argument.
    kelvane::Store Open(const std::string& name = "store.db")
    {
        return kelvane::Store{"sqlite:" + (dir / name), dir / "store.key"};
    }

    // This member is built before any test body runs, so Open() can be called from the first line
    // of a test.
    TempFolder dir;
};

TEST_F(LibStore, APersonEnrolledByNameIsWhomTheModuleIdentifies)
{
    kelvane::Store store = Open();
    store.add_person("Ada Lovelace", std::string("E-1001"));
    SimulatedPort sim;
    kelvane::Module module{sim.Path()};
    std::vector<kelvane::PromptKind> prompts;
    // The finger is given as "Right Index" and comes back as "right-index", the store's spelling.
    // The slot is 1 because the simulated module starts empty.
    const kelvane::EnrolledFinger finger =
        store.enroll(module, "Ada Lovelace", "Right Index", [&](const kelvane::Prompt& p) { prompts.push_back(p.kind); });
    EXPECT_EQ(finger.slot, 1);
    EXPECT_EQ(finger.finger, "right-index");
    EXPECT_EQ(finger.model, "KT06");
    EXPECT_FALSE(prompts.empty());

    // The store asks the module for a match, then looks the slot up among its own fingers to fill
    // in the person.
    const std::optional<kelvane::Match> match = store.identify(module);
    ASSERT_TRUE(match && match->person);
    EXPECT_EQ(match->slot, 1);
    EXPECT_EQ(match->person->name, "Ada Lovelace");
    EXPECT_EQ(match->person->external_id, std::optional<std::string>("E-1001"));
    EXPECT_EQ(match->finger, std::optional<std::string>("right-index"));
    const std::optional<kelvane::Match> who = store.who(1);
    ASSERT_TRUE(who && who->person);
    EXPECT_EQ(who->person->name, "Ada Lovelace");
    EXPECT_FALSE(store.who(2));

    const std::vector<kelvane::Person> people = store.people();
    ASSERT_EQ(people.size(), 1u);
    ASSERT_EQ(people[0].fingers.size(), 1u);
    EXPECT_EQ(people[0].fingers[0].slot, 1);
    EXPECT_EQ(store.audit().back().action, "finger.enroll");

    // A template the store does not know answers with no one.
    sim.module.EnrollFinger(7, 55);
    // The module now finds the template put into slot 7 directly on the module. identify() still
    // answers with the slot, but with no person, since the store never recorded slot 7.
    sim.module.SetAutoFinger(5, 55);
    const std::optional<kelvane::Match> stranger = store.identify(module);
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->slot, 7);
    EXPECT_FALSE(stranger->person);
}

TEST_F(LibStore, ErrorsAreTyped)
{
    kelvane::Store store = Open();
    store.add_person("Ada Lovelace");
    SimulatedPort sim;
    kelvane::Module module{sim.Path()};
    try {
        store.enroll(module, "Grace Hopper", "right-index");
        FAIL() << "no error";
    } catch (const kelvane::UnknownPersonError& e) {
        EXPECT_EQ(e.kind(), kelvane::ErrorKind::Store);
        EXPECT_STREQ(e.what(), "No person is named Grace Hopper in the store.");
    }
    // A finger name the store does not take is a usage error, and a second person of the same name
    // is a store error.
    EXPECT_THROW(store.enroll(module, "Ada Lovelace", "thumb"), kelvane::UsageError);
    EXPECT_THROW(store.add_person("Ada Lovelace"), kelvane::StoreError);
    EXPECT_THROW(store.rename_person("Grace Hopper", "Grace"), kelvane::UnknownPersonError);
    // None of the refused enrolments reached the module: not one enroll command was served.
    EXPECT_EQ(sim.Received(CMD_ENROLL), 0);

    // A file that exists but is no database makes opening fail as a store error, not as a file
    // error.
    std::ofstream(dir / "notes.txt") << "this is no database, but it is a file\n";
    try {
        kelvane::Store{"sqlite:" + (dir / "notes.txt"), dir / "store.key"};
        FAIL() << "no error";
    } catch (const kelvane::Error& e) {
        EXPECT_EQ(e.kind(), kelvane::ErrorKind::Store);
        EXPECT_STREQ(kelvane::error_kind_name(e.kind()), "store");
    }
}

TEST_F(LibStore, AModuleFailingBeforeTheReadBackLeavesNoFingerAndNamesTheSlot)
{
    kelvane::Store store = Open();
    store.add_person("Ada Lovelace");
    SimulatedPort sim;
    kelvane::Module module{sim.Path()};
    // The line closes when the module answers the read-template command. By then the module has
    // enrolled, but the store has not read the template back, so the error names slot 1 while the
    // store records nothing.
    sim.module.SetFault(sim::FaultKind::ClosePty, sim::FaultPhase::Response, CMD_READ_TEMPLATE);
    try {
        store.enroll(module, "Ada Lovelace", "right-index");
        FAIL() << "no error";
    } catch (const kelvane::PortError& e) {
        EXPECT_NE(std::string(e.what()).find("may still hold a template in slot 1"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(store.people()[0].fingers.empty());
}

TEST_F(LibStore, CancelDuringTheFingerWaitStoresNothing)
{
    kelvane::Store store = Open();
    store.add_person("Ada Lovelace");
    SimulatedPort sim;
    sim.module.SetAutoFinger(-1);
    kelvane::Module module{sim.Path()};
    // The cancel waits until the module waits for a finger, so it lands in the middle of the
    // enrolment rather than before it starts.
    std::thread canceller([&] {
        sim.module.WaitForFingerWait(10000);
        module.cancel();
    });
    EXPECT_THROW(store.enroll(module, "Ada Lovelace", "right-index"), kelvane::CancelledError);
    canceller.join();
    EXPECT_TRUE(store.people()[0].fingers.empty());
    EXPECT_TRUE(sim.module.OccupiedSlots().empty());
    // The module is usable again, and the slot is free again.
    sim.module.SetAutoFinger(5);
    EXPECT_EQ(store.enroll(module, "Ada Lovelace", "right-index").slot, 1);
}

TEST_F(LibStore, AnExportIsRestoredWithoutAStoreAndImportedIntoAnother)
{
    kelvane::Store store = Open();
    store.add_person("Ada Lovelace");
    SimulatedPort desk;
    kelvane::Module deskModule{desk.Path()};
    store.enroll(deskModule, "Ada Lovelace", "left-thumb");
    const kelvane::ExportResult exported = store.export_backup(dir / "fleet");
    EXPECT_EQ(exported.model, "KT06");
    EXPECT_EQ(exported.slots, std::vector<int>{1});

    SimulatedPort door;
    kelvane::Module doorModule{door.Path()};
    // The restore needs the module and the export folder only. The door module then answers with
    // the slot that the first store knows.
    EXPECT_EQ(doorModule.restore(dir / "fleet").written, std::vector<int>{1});
    EXPECT_EQ(store.identify(doorModule)->person->name, "Ada Lovelace");

    kelvane::Store other = Open("other.db");
    other.add_person("Ada Lovelace");
    // The header row names the columns. Slot 1 is adopted for a person already present in the
    // other store.
    std::ofstream(dir / "names.csv") << "slot,name,finger\n1,Ada Lovelace,left-thumb\n";
    const kelvane::ImportResult imported = other.import_backup(dir / "fleet", dir / "names.csv");
    EXPECT_EQ(imported.adopted, std::vector<int>{1});
    EXPECT_EQ(other.identify(doorModule)->person->name, "Ada Lovelace");
    // This file has no header row. Its second line asks for slot 2, which the export never held,
    // and the message names that file and line.
    std::ofstream(dir / "bad.csv") << "1,Ada Lovelace,left-thumb\n2,Ada Lovelace,right-index\n";
    try {
        other.import_backup(dir / "fleet", dir / "bad.csv");
        FAIL() << "no error";
    } catch (const kelvane::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.csv, line 2: slot 2 is not in the backup"), std::string::npos)
            << e.what();
    }
}

} // namespace

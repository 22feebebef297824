// The store's behaviour, one table of cases run on each engine: SQLite, and PostgreSQL on the
// throwaway cluster the fixture store_postgres starts.
#include "support/StoreTestEnv.h"

#include "store/Store.h"

#include <gmock/gmock.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sodium.h>
#include <thread>

using namespace storetest;
using store::StoreError;
using store::StoreErrorKind;
using testing::HasSubstr;

namespace {

constexpr int kTemplateSize = 496;
constexpr int kMaxSlot = 200;
constexpr int kRightIndex = 6;
constexpr int kLeftThumb = 0;

// The StoreError statement throws (a test failure when it throws none).
template <class Statement>
StoreError ErrorOf(Statement&& statement)
{
    try
    {
        statement();
    }
    catch (const StoreError& e)
    {
        return e;
    }
    ADD_FAILURE() << "no StoreError was thrown";
    return StoreError(StoreErrorKind::Database, "");
}

std::vector<std::string> NamesOf(const std::vector<store::Person>& people)
{
    std::vector<std::string> names;
    for (const auto& person : people)
        names.push_back(person.name);
    return names;
}

std::vector<std::string> ActionsOf(const std::vector<store::AuditEntry>& entries)
{
    std::vector<std::string> actions;
    for (const auto& entry : entries)
        actions.push_back(entry.action);
    return actions;
}

store::Digest Sha256(const std::vector<std::uint8_t>& bytes)
{
    store::Digest digest;
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return digest;
}

class StoreTest : public testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestEngine::Postgres && !PostgresCluster::Get())
            GTEST_SKIP() << "no PostgreSQL cluster: run through ctest (the fixture store_postgres starts one)";
        m_location = std::make_unique<FreshStore>(GetParam());
    }

    std::unique_ptr<store::Store> Open(bool createKey = true,
                                       std::chrono::milliseconds busy = store::kDefaultBusyTimeout)
    {
        return store::Store::Open(location().url(), location().keyFile(), createKey, busy);
    }

    std::unique_ptr<store::Store> OpenWithKey(const std::string& keyFile, bool createKey = true)
    {
        return store::Store::Open(location().url(), keyFile, createKey);
    }

    static store::FingerEntry Enrol(store::Store& s, const std::string& person, int finger,
                                    const std::vector<std::uint8_t>& record)
    {
        const auto reservation = s.ReserveSlot(person, finger, "KT06", kTemplateSize, kMaxSlot);
        return s.CompleteEnrolment(reservation, record, "door-1");
    }

    const FreshStore& location() const { return *m_location; }

private:
    std::unique_ptr<FreshStore> m_location;
};

std::string EngineParamName(const testing::TestParamInfo<TestEngine>& info)
{
    return EngineName(info.param);
}

TEST_P(StoreTest, PeopleAreAddedListedRenamedAndRemovedWithAnAuditTrail)
{
    {
        auto s = Open();
        s->AddPerson("Zoe", std::nullopt);
        EXPECT_EQ(s->AddPerson("ada lovelace", "E-17").externalId, "E-17");
        EXPECT_FALSE(s->AddPerson("Bob", "").externalId); // an empty id is none
        EXPECT_EQ(NamesOf(s->People()), (std::vector<std::string>{"ada lovelace", "Bob", "Zoe"}));

        const auto bob = *s->FindPerson("Bob");
        s->RenamePerson("Bob", "Robert");
        EXPECT_FALSE(s->FindPerson("Bob"));
        EXPECT_EQ(s->FindPerson("Robert")->id, bob.id);

        Enrol(*s, "Robert", kRightIndex, RandomRecord(kTemplateSize + 2));
        const auto removed = s->RemovePerson("Robert");
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0].slot, 1);
        EXPECT_TRUE(s->Fingers().empty());
        EXPECT_FALSE(s->FindPerson("Robert"));
        EXPECT_EQ(ErrorOf([&] { s->RemovePerson("Robert"); }).kind(), StoreErrorKind::UnknownPerson);
    }
    auto s = Open(); // what was written stays written
    EXPECT_EQ(NamesOf(s->People()), (std::vector<std::string>{"ada lovelace", "Zoe"}));
    const auto audit = s->Audit();
    EXPECT_EQ(ActionsOf(audit), (std::vector<std::string>{"person.add", "person.add", "person.add", "person.rename",
                                                          "finger.enroll", "person.remove"}));
    EXPECT_EQ(audit[3].subject, "Bob -> Robert");
    EXPECT_THAT(audit[0].actor, testing::MatchesRegex(".+@.+"));
    EXPECT_THAT(audit[5].subject, HasSubstr("right-index slot 1"));
}

struct BadName
{
    const char* what;
    std::string name;
};

TEST_P(StoreTest, BadNamesAreRefusedAndNothingIsWritten)
{
    auto s = Open();
    s->AddPerson("Ada", std::nullopt);
    const BadName rows[] = {
        {"empty", ""},
        {"a line feed", "Eve\nMallory"},
        {"an escape", "Eve\x1b[2J"},
        {"a DEL", "Eve\x7f"},
        {"a C1 control (NEL)", "Eve\xc2\x85"},
        {"bytes that are not UTF-8", "Eve\xff"},
        {"an overlong slash", "Eve\xc0\xaf"},
        {"a leading space", " Eve"},
        {"too long", std::string(201, 'e')},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ErrorOf([&] { s->AddPerson(row.name, std::nullopt); }).kind(), StoreErrorKind::BadValue);
        EXPECT_EQ(ErrorOf([&] { s->RenamePerson("Ada", row.name); }).kind(), StoreErrorKind::BadValue);
        EXPECT_EQ(ErrorOf([&] { s->AddPerson("Eve", row.name.empty() ? "\n" : row.name); }).kind(),
                  StoreErrorKind::BadValue);
    }
    s->AddPerson("Bob", std::nullopt);
    const auto taken = ErrorOf([&] { s->AddPerson("Ada", std::nullopt); });
    EXPECT_EQ(taken.kind(), StoreErrorKind::Conflict);
    EXPECT_THAT(taken.what(), HasSubstr("\"Ada\""));
    EXPECT_EQ(ErrorOf([&] { s->RenamePerson("Bob", "Ada"); }).kind(), StoreErrorKind::Conflict);
    EXPECT_EQ(ErrorOf([&] { s->RenamePerson("Nobody", "Carol"); }).kind(), StoreErrorKind::UnknownPerson);
    EXPECT_EQ(NamesOf(s->People()), (std::vector<std::string>{"Ada", "Bob"}));
    EXPECT_EQ(ActionsOf(s->Audit()), (std::vector<std::string>{"person.add", "person.add"}));
}

TEST_P(StoreTest, TwoStationsRenamingOnePersonAtOnceLeaveOneName)
{
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        const std::string name = "Ada " + std::to_string(round);
        auto first = Open();
        auto second = Open();
        first->AddPerson(name, std::nullopt);
        std::vector<std::string> outcomes(2);
        auto rename = [&](store::Store& station, int which) {
            try
            {
                station.RenamePerson(name, name + " by " + std::to_string(which));
                outcomes[which] = "renamed";
            }
            catch (const StoreError& e)
            {
                outcomes[which] = e.kind() == StoreErrorKind::UnknownPerson ? "unknown" : e.what();
            }
        };
        std::thread a(rename, std::ref(*first), 0);
        std::thread b(rename, std::ref(*second), 1);
        a.join();
        b.join();
        std::sort(outcomes.begin(), outcomes.end());
        EXPECT_EQ(outcomes, (std::vector<std::string>{"renamed", "unknown"}));
        EXPECT_FALSE(first->FindPerson(name));
        EXPECT_EQ(first->People().size(), static_cast<std::size_t>(round + 1));
    }
    EXPECT_EQ(ActionsOf(Open()->Audit()).size(), 8u); // four adds, four renames: one per round
}

TEST_P(StoreTest, ASlotIsTheLowestThatNoFingerReservationOrModuleHolds)
{
    auto s = Open();
    for (const char* name : {"P1", "P2", "P3", "P4", "P5"})
        s->AddPerson(name, std::nullopt);
    const auto door = s->RegisterModule({0, "door-1", "KT06", 3, "KT06", kMaxSlot, "/dev/ttyUSB0", ""});

    EXPECT_EQ(s->ReserveSlot("P1", kRightIndex, "KT06", kTemplateSize, 4).slot, 1);
    const auto p2 = s->ReserveSlot("P2", kRightIndex, "KT06", kTemplateSize, 4);
    EXPECT_EQ(p2.slot, 2);
    // Slot 3 still holds a removed person's template on door-1: not given out until cleared.
    s->RecordPlacement(door.id, 3, store::Digest{});
    const auto p3 = s->ReserveSlot("P3", kRightIndex, "KT06", kTemplateSize, 4);
    EXPECT_EQ(p3.slot, 4);
    s->ReleaseReservation(p2);
    EXPECT_EQ(s->ReserveSlot("P4", kRightIndex, "KT06", kTemplateSize, 4).slot, 2);
    const auto full = ErrorOf([&] { s->ReserveSlot("P5", kRightIndex, "KT06", kTemplateSize, 4); });
    EXPECT_EQ(full.kind(), StoreErrorKind::NoFreeSlot);
    EXPECT_THAT(full.what(), HasSubstr("from 1 to 4"));
    s->RemovePlacement(door.id, 3);
    EXPECT_EQ(s->ReserveSlot("P5", kRightIndex, "KT06", kTemplateSize, 4).slot, 3);

    // The same finger twice: being enrolled (a young reservation), then enrolled.
    const auto twice = ErrorOf([&] { s->ReserveSlot("P1", kRightIndex, "KT06", kTemplateSize, kMaxSlot); });
    EXPECT_EQ(twice.kind(), StoreErrorKind::Conflict);
    EXPECT_THAT(twice.what(), HasSubstr("being enrolled at another station (slot 1"));
    // A reservation left by a station that stopped long ago is taken over, slot and all.
    location().Sql("UPDATE fingers SET reserved_at = '2000-01-01T00:00:00Z' WHERE slot = 4");
    const auto taken = s->ReserveSlot("P3", kRightIndex, "KT06", kTemplateSize, kMaxSlot);
    EXPECT_EQ(taken.fingerId, p3.fingerId);
    EXPECT_EQ(taken.slot, 4);
    s->CompleteEnrolment(taken, RandomRecord(kTemplateSize + 2), "door-1");
    EXPECT_THAT(ErrorOf([&] { s->ReserveSlot("P3", kRightIndex, "KT06", kTemplateSize, kMaxSlot); }).what(),
                HasSubstr("in the store already (slot 4)"));
    EXPECT_EQ(ErrorOf([&] { s->ReserveSlot("Nobody", kRightIndex, "KT06", kTemplateSize, kMaxSlot); }).kind(),
              StoreErrorKind::UnknownPerson);
    EXPECT_EQ(ErrorOf([&] { s->ReserveSlot("P1", 10, "KT06", kTemplateSize, kMaxSlot); }).kind(),
              StoreErrorKind::BadValue);
}

TEST_P(StoreTest, AnEnrolledTemplateComesBackAsItWentIn)
{
    auto s = Open();
    s->AddPerson("Ada", "E-1");
    s->AddPerson("Bob", std::nullopt);
    const auto record = RandomRecord(kTemplateSize + 2);
    const auto reservation = s->ReserveSlot("Ada", kRightIndex, "KT06", kTemplateSize, kMaxSlot);

    // A record of another size is refused and leaves the reservation as it was.
    EXPECT_EQ(ErrorOf([&] { s->CompleteEnrolment(reservation, RandomRecord(kTemplateSize), "door-1"); }).kind(),
              StoreErrorKind::BadValue);
    EXPECT_TRUE(s->Fingers().empty());
    const auto entry = s->CompleteEnrolment(reservation, record, "door-1");
    EXPECT_EQ(entry.digest, Sha256(record));
    EXPECT_EQ(entry.person, "Ada");
    EXPECT_EQ(entry.enrolledOn, "door-1");

    const auto found = s->FingerAt(reservation.slot);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->person, "Ada");
    EXPECT_EQ(found->finger, kRightIndex);
    EXPECT_EQ(found->digest, entry.digest);
    EXPECT_EQ(found->templateSize, kTemplateSize);
    EXPECT_FALSE(s->FingerAt(reservation.slot + 1));
    EXPECT_EQ(s->FindFinger("Ada", kRightIndex)->slot, reservation.slot);
    EXPECT_EQ(s->Template(*found), record);
    EXPECT_EQ(Open()->Template(*found), record); // another process, the same key file

    // Adopted from a backup into a given slot.
    const auto adopted = RandomRecord(kTemplateSize + 2);
    const auto bobs = s->AdoptFinger("Bob", kLeftThumb, 7, "KT06", kTemplateSize, adopted, "backup");
    EXPECT_EQ(s->Template(bobs), adopted);
    const auto holds = ErrorOf([&] { s->AdoptFinger("Ada", kLeftThumb, 7, "KT06", kTemplateSize, adopted, "backup"); });
    EXPECT_EQ(holds.kind(), StoreErrorKind::Conflict);
    EXPECT_THAT(holds.what(), HasSubstr("slot 7 holds \"Bob\"'s left thumb"));
    EXPECT_EQ(ErrorOf([&] { s->AdoptFinger("Bob", kLeftThumb, 8, "KT06", kTemplateSize, adopted, "b"); }).kind(),
              StoreErrorKind::Conflict);

    // A finger removed, then its entry used: refused, not a stale template.
    s->RemoveFinger("Bob", kLeftThumb);
    EXPECT_EQ(ErrorOf([&] { s->Template(bobs); }).kind(), StoreErrorKind::Conflict);
    EXPECT_EQ(ErrorOf([&] { s->RemoveFinger("Bob", kLeftThumb); }).kind(), StoreErrorKind::UnknownFinger);
    // A released reservation cannot be completed.
    const auto released = s->ReserveSlot("Bob", kLeftThumb, "KT06", kTemplateSize, kMaxSlot);
    s->ReleaseReservation(released);
    const auto gone = ErrorOf([&] { s->CompleteEnrolment(released, adopted, "door-1"); });
    EXPECT_EQ(gone.kind(), StoreErrorKind::Conflict);
    EXPECT_THAT(gone.what(), HasSubstr("may still hold a template in slot " + std::to_string(released.slot)));
    EXPECT_EQ(s->Fingers().size(), 1u);
    EXPECT_EQ(ActionsOf(s->Audit()), (std::vector<std::string>{"person.add", "person.add", "finger.enroll",
                                                                "finger.adopt", "finger.remove"}));
}

TEST_P(StoreTest, TheKeyIsMadeOnFirstUseAndAnotherKeyNeverOpensATemplate)
{
    auto s = Open();
    s->AddPerson("Ada", std::nullopt); // listing and naming people need no key
    EXPECT_EQ(ModeOf(location().keyFile()), -1);
    s->CheckKey();
    EXPECT_EQ(ModeOf(location().keyFile()), 0600);
    EXPECT_EQ(ModeOf(location().folder() + "/config"), 0700);
    EXPECT_EQ(ModeOf(location().folder() + "/config/kelvane"), 0700);
    const auto entry = Enrol(*s, "Ada", kRightIndex, RandomRecord(kTemplateSize + 2));

    // Another station with a key of its own, made before it met this store.
    const std::string otherKey = location().folder() + "/other.key";
    WriteFile(otherKey, std::string(32, 'k'));
    auto other = OpenWithKey(otherKey);
    EXPECT_EQ(other->People().size(), 1u);
    const auto wrong = ErrorOf([&] { other->Template(entry); });
    EXPECT_EQ(wrong.kind(), StoreErrorKind::Key);
    EXPECT_THAT(wrong.what(), HasSubstr(otherKey));
    EXPECT_EQ(ErrorOf([&] { other->AdoptFinger("Ada", kLeftThumb, 9, "KT06", kTemplateSize,
                                               RandomRecord(kTemplateSize + 2), "b"); }).kind(),
              StoreErrorKind::Key);

    // A station without the key file: it is not made (the store has a key), but asked for.
    const std::string missing = location().folder() + "/nokey/store.key";
    const auto absent = ErrorOf([&] { OpenWithKey(missing)->CheckKey(); });
    EXPECT_EQ(absent.kind(), StoreErrorKind::Key);
    EXPECT_THAT(absent.what(), HasSubstr(missing + " is missing"));
    EXPECT_EQ(ModeOf(missing), -1);
    EXPECT_EQ(Open()->Fingers().size(), 1u); // nothing written by the refused ones
}

struct KeyFault
{
    const char* what;
    std::string content;
    int mode;
    const char* message;
};

TEST_P(StoreTest, AKeyFileOfTheWrongSizeOrModeIsRefusedByName)
{
    const KeyFault rows[] = {
        {"31 bytes", std::string(31, 'k'), 0600, "holds 31 bytes, not the 32"},
        {"33 bytes", std::string(33, 'k'), 0600, "holds 33 bytes"},
        {"empty", "", 0600, "holds 0 bytes"},
        {"readable by the group", std::string(32, 'k'), 0640, "open to group or others (mode 0640)"},
        {"writable by others", std::string(32, 'k'), 0602, "(mode 0602)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string path = location().folder() + "/fault.key";
        ::unlink(path.c_str());
        WriteFile(path, row.content, row.mode);
        const auto error = ErrorOf([&] { OpenWithKey(path)->CheckKey(); });
        EXPECT_EQ(error.kind(), StoreErrorKind::Key);
        EXPECT_THAT(error.what(), HasSubstr(path));
        EXPECT_THAT(error.what(), HasSubstr(row.message));
        EXPECT_EQ(ReadFile(path), row.content); // left as it was
    }
    const auto folder = ErrorOf([&] { OpenWithKey(location().folder())->CheckKey(); });
    EXPECT_THAT(folder.what(), HasSubstr("not a regular file"));
    const auto missing = ErrorOf([&] { Open(false)->CheckKey(); });
    EXPECT_EQ(missing.kind(), StoreErrorKind::Key);
    EXPECT_THAT(missing.what(), HasSubstr(location().keyFile() + " is missing"));
    EXPECT_EQ(ModeOf(location().keyFile()), -1);
}

TEST_P(StoreTest, ASealedTemplateMovedOrAlteredIsRefusedNotReturned)
{
    auto s = Open();
    s->AddPerson("Ada", std::nullopt);
    s->AddPerson("Bob", std::nullopt);
    const auto ada = Enrol(*s, "Ada", kRightIndex, RandomRecord(kTemplateSize + 2));
    const auto bob = Enrol(*s, "Bob", kRightIndex, RandomRecord(kTemplateSize + 2));
    // Bob's sealed template copied onto Ada's row: it is bound to Bob's finger and slot.
    location().Sql("UPDATE fingers SET nonce = (SELECT nonce FROM fingers WHERE slot = 2), "
                   "sealed = (SELECT sealed FROM fingers WHERE slot = 2) WHERE slot = 1");
    const auto moved = ErrorOf([&] { s->Template(ada); });
    EXPECT_EQ(moved.kind(), StoreErrorKind::Integrity);
    EXPECT_THAT(moved.what(), HasSubstr("slot 1"));
    EXPECT_EQ(s->Template(bob).size(), static_cast<std::size_t>(kTemplateSize + 2));
    // Bob's digest changed behind the store's back: the entry read before no longer matches.
    location().Sql("UPDATE fingers SET digest = (SELECT digest FROM fingers WHERE slot = 1) WHERE slot = 2");
    EXPECT_EQ(ErrorOf([&] { s->Template(bob); }).kind(), StoreErrorKind::Conflict);
    EXPECT_EQ(ErrorOf([&] { s->Template(*s->FingerAt(2)); }).kind(), StoreErrorKind::Integrity);
}

TEST_P(StoreTest, ModulesAreRegisteredByNameAndTheirPlacementsKept)
{
    auto s = Open();
    store::ModuleEntry door{0, "door-2", "KT06", 3, "KT06", 200, "/dev/ttyUSB0", ""};
    const auto added = s->RegisterModule(door);
    door.lastPort = "/dev/ttyUSB1";
    EXPECT_EQ(s->RegisterModule(door).id, added.id); // seen again on another port
    door.deviceId = 7;
    s->RegisterModule(door);                          // another module under the name
    s->RegisterModule({0, "Annex", "KT06", 1, "KT06", 200, "/dev/ttyUSB2", ""});
    const auto modules = s->Modules();
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].name, "Annex");
    EXPECT_EQ(modules[1].lastPort, "/dev/ttyUSB1");
    EXPECT_EQ(modules[1].deviceId, 7u);
    EXPECT_FALSE(modules[1].lastSeen.empty());
    EXPECT_EQ(ActionsOf(s->Audit()), (std::vector<std::string>{"module.add", "module.update", "module.add"}));

    store::Digest digest{};
    digest[0] = 0xab;
    s->RecordPlacement(added.id, 5, digest);
    s->RecordPlacement(added.id, 9, store::Digest{});
    s->RecordVerified(added.id, 5);
    s->RemovePlacement(added.id, 9);
    const auto placements = s->Placements(added.id);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].slot, 5);
    EXPECT_EQ(placements[0].digest, digest);
    EXPECT_TRUE(placements[0].verifiedAt);
    s->RecordPlacement(added.id, 5, store::Digest{}); // written again: not verified since
    EXPECT_FALSE(s->Placements(added.id)[0].verifiedAt);
    EXPECT_EQ(ErrorOf([&] { s->RecordVerified(added.id, 9); }).kind(), StoreErrorKind::BadValue);
    EXPECT_EQ(ErrorOf([&] { s->RecordPlacement(added.id + 100, 1, digest); }).kind(), StoreErrorKind::UnknownModule);
    EXPECT_EQ(ErrorOf([&] { s->Placements(added.id + 100); }).kind(), StoreErrorKind::UnknownModule);
    EXPECT_EQ(ErrorOf([&] { s->RegisterModule({0, "door\t3", "KT06", 1, "KT06", 200, "", ""}); }).kind(),
              StoreErrorKind::BadValue);
}

TEST_P(StoreTest, AModuleHoldsTheFingersOfItsGroupsOrEveryoneWithoutGroups)
{
    auto s = Open();
    for (const char* name : {"Ada", "Bob"})
        s->AddPerson(name, std::nullopt);
    Enrol(*s, "Ada", kRightIndex, RandomRecord(kTemplateSize + 2));
    Enrol(*s, "Bob", kRightIndex, RandomRecord(kTemplateSize + 2));
    const auto door = s->RegisterModule({0, "door-1", "KT06", 1, "KT06", 200, "/dev/ttyUSB0", ""});
    const auto lab = s->RegisterModule({0, "lab", "KT06", 2, "KT06", 200, "/dev/ttyUSB1", ""});
    EXPECT_EQ(s->FingersFor(door.id).size(), 2u); // no groups: everyone everywhere

    s->AddGroup("staff");
    s->AddGroup("lab");
    EXPECT_EQ(ErrorOf([&] { s->AddGroup("staff"); }).kind(), StoreErrorKind::Conflict);
    s->AddModuleToGroup("lab", "lab");
    s->Grant("Ada", "lab");
    s->Grant("Ada", "staff");
    EXPECT_EQ(s->PersonGroups("Ada"), (std::vector<std::string>{"lab", "staff"}));
    EXPECT_EQ(s->ModuleGroups(lab.id), (std::vector<std::string>{"lab"}));
    ASSERT_EQ(s->FingersFor(lab.id).size(), 1u);
    EXPECT_EQ(s->FingersFor(lab.id)[0].person, "Ada");
    EXPECT_EQ(s->FingersFor(door.id).size(), 2u); // a module in no group still holds everyone

    s->Revoke("Ada", "lab");
    EXPECT_TRUE(s->FingersFor(lab.id).empty());
    s->RemoveModuleFromGroup("lab", "lab");
    EXPECT_EQ(s->FingersFor(lab.id).size(), 2u);
    EXPECT_EQ(ErrorOf([&] { s->Grant("Ada", "nobody"); }).kind(), StoreErrorKind::UnknownGroup);
    EXPECT_EQ(ErrorOf([&] { s->Grant("Nobody", "lab"); }).kind(), StoreErrorKind::UnknownPerson);
    EXPECT_EQ(ErrorOf([&] { s->AddModuleToGroup("nowhere", "lab"); }).kind(), StoreErrorKind::UnknownModule);
    s->RemovePerson("Ada");
    EXPECT_TRUE(s->Groups().size() == 2);
}

TEST_P(StoreTest, AModuleLeaseHasOneHolderAtATime)
{
    auto first = Open();
    auto second = Open();
    const auto door = first->RegisterModule({0, "door-1", "KT06", 1, "KT06", 200, "/dev/ttyUSB0", ""});
    EXPECT_TRUE(first->TakeLease(door.id, "station-a:1", std::chrono::seconds(60)));
    EXPECT_FALSE(second->TakeLease(door.id, "station-b:2", std::chrono::seconds(60)));
    EXPECT_TRUE(first->TakeLease(door.id, "station-a:1", std::chrono::seconds(60))); // renewed
    first->ReleaseLease(door.id, "station-a:1");
    EXPECT_TRUE(second->TakeLease(door.id, "station-b:2", std::chrono::seconds(0)));
    EXPECT_TRUE(first->TakeLease(door.id, "station-a:1", std::chrono::seconds(60))); // b's expired
    EXPECT_FALSE(second->TakeLease(door.id, "station-b:2", std::chrono::seconds(60)));
}

struct Foreign
{
    const char* what;
    bool sqliteOnly;
    std::string setup; // SQL on the empty database; a text file when empty
};

TEST_P(StoreTest, SomethingElseIsNeverTakenForAStoreNorChanged)
{
    const Foreign rows[] = {
        {"a text file", true, ""},
        {"another program's tables", false, "CREATE TABLE invoices (id INTEGER PRIMARY KEY, total INTEGER)"},
        {"another program's schema_version",
         false, "CREATE TABLE schema_version (version INTEGER, applied_at TEXT, program TEXT); "
                "INSERT INTO schema_version VALUES (3, 'then', 'flyway')"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.sqliteOnly && GetParam() != TestEngine::Sqlite)
            continue;
        FreshStore place(GetParam());
        if (row.setup.empty())
        {
            std::filesystem::create_directories(place.folder() + "/data/kelvane");
            WriteFile(place.sqlitePath(), "Dear diary, today I enrolled nobody.\n", 0644);
        }
        else
            place.Sql(row.setup);
        const std::string before = place.EverythingStored();
        const auto error = ErrorOf([&] { store::Store::Open(place.url(), place.keyFile()); });
        EXPECT_EQ(error.kind(), StoreErrorKind::NotAStore);
        EXPECT_THAT(error.what(), HasSubstr("is not a kelvane store"));
        EXPECT_THAT(error.what(), HasSubstr(place.engine() == TestEngine::Sqlite ? place.sqlitePath() : place.schema()));
        EXPECT_TRUE(place.EverythingStored() == before) << "changed";
    }
}

TEST_P(StoreTest, ANewerSchemaIsRefusedUntouched)
{
    Open()->AddPerson("Ada", std::nullopt);
    location().Sql("INSERT INTO schema_version (version, applied_at, program) VALUES (2, 'later', 'kelvane')");
    const std::string before = location().EverythingStored();
    const auto error = ErrorOf([&] { Open(); });
    EXPECT_EQ(error.kind(), StoreErrorKind::NewerSchema);
    EXPECT_THAT(error.what(), HasSubstr("schema 2; this one knows up to 1"));
    EXPECT_TRUE(location().EverythingStored() == before) << "changed";
}

TEST_P(StoreTest, ALockedStoreIsBusyAfterTheTimeOutAndNothingIsWritten)
{
    auto s = Open(true, std::chrono::milliseconds(300));
    s->AddPerson("Ada", std::nullopt);
    {
        LockHolder lock(location());
        const auto started = std::chrono::steady_clock::now();
        const auto error = ErrorOf([&] { s->AddPerson("Bob", std::nullopt); });
        EXPECT_EQ(error.kind(), StoreErrorKind::Busy);
        EXPECT_THAT(error.what(), HasSubstr("is locked by another process or station (waited 300 ms)"));
        EXPECT_THAT(error.what(), HasSubstr("adding the person \"Bob\" was not done"));
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    }
    EXPECT_EQ(NamesOf(s->People()), (std::vector<std::string>{"Ada"}));
    s->AddPerson("Bob", std::nullopt); // the same store goes on once the lock is gone
    EXPECT_EQ(s->People().size(), 2u);
}

TEST_P(StoreTest, TheAuditLogIsAppendOnly)
{
    Open()->AddPerson("Ada", std::nullopt);
    EXPECT_THROW(location().Sql("UPDATE audit SET actor = 'nobody@nowhere'"), std::runtime_error);
    EXPECT_THROW(location().Sql("DELETE FROM audit"), std::runtime_error);
    EXPECT_EQ(Open()->Audit().size(), 1u);
}

TEST_P(StoreTest, NoTemplateByteIsStoredInTheClear)
{
    std::vector<std::vector<std::uint8_t>> records;
    std::vector<store::Digest> digests;
    {
        auto s = Open();
        for (int i = 0; i < 3; ++i)
        {
            const std::string name = "Person " + std::to_string(i);
            s->AddPerson(name, std::nullopt);
            records.push_back(RandomRecord(kTemplateSize + 2));
            digests.push_back(Enrol(*s, name, kRightIndex, records.back()).digest);
        }
        s->AdoptFinger("Person 0", kLeftThumb, 50, "KT06", kTemplateSize, records[0], "backup");
    }
    const std::string stored = location().EverythingStored();
    auto contains = [&stored](const std::vector<std::uint8_t>& bytes) {
        return stored.find(std::string(bytes.begin(), bytes.end())) != std::string::npos ||
               stored.find(Hex(bytes)) != std::string::npos;
    };
    // The search sees what is stored: each digest is there, in the clear.
    for (const auto& digest : digests)
        EXPECT_TRUE(contains(std::vector<std::uint8_t>(digest.begin(), digest.end())));
    for (const auto& record : records)
        for (std::size_t at = 0; at + 12 <= record.size(); at += 12)
            EXPECT_FALSE(contains(std::vector<std::uint8_t>(record.begin() + at, record.begin() + at + 12)))
                << "12 bytes of a template at offset " << at << " are stored in the clear";
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, testing::ValuesIn(kEngines), EngineParamName);

} // namespace

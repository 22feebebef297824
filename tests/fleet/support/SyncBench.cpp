/*
 * Sets up the sync tests' bench and checks its results: SetUp opens a fresh store on the engine,
 * connects a door and a desk module and registers the door as door-1; Enrol enrols a finger on the
 * desk and adopts its template into the store; Sync brings the door in step; ExpectInStep holds
 * the store's wanted slots against its placements and against what the door holds.
 */
#include "SyncBench.h"

#include "fleet/Digest.h"
#include "fleet/Modules.h"
#include "ops/Templates.h"
#include "platform/StringTableData.h"
#include "protocol/Strings.h"

namespace fleettest {

using namespace storetest;

namespace {

// The fleet's messages in English, as the command line gives them in an English locale.
const bool kEnglishTexts = [] {
    // Runs once when the program starts, so every bench test sees English texts.
    SetStringLookup([](int id) { return std::string(texts::TextOrEnglish("en", id)); });
    return true;
}();

} // namespace

void SyncBench::SetUp()
{
    if (Engine() == TestEngine::Postgres && !PostgresCluster::Get())
        GTEST_SKIP() << "no PostgreSQL cluster: run through ctest (the fixture store_postgres starts one)";
    fresh = std::make_unique<FreshStore>(Engine());
    db = store::Store::Open(fresh->url(), fresh->keyFile());
    ASSERT_TRUE(door.Connect());
    ASSERT_TRUE(desk.Connect());
    const fleet::Registration registration = fleet::RegisterModule(*db, door.session, "door-1", "KT06", "sim");
    ASSERT_TRUE(registration.module);
    module = *registration.module;
}

store::FingerEntry SyncBench::Enrol(const std::string& name, int slot)
{
    EXPECT_TRUE(desk.module.EnrollFinger(slot, 300 + slot));
    ops::TemplateRecord record;
    EXPECT_TRUE(ops::ReadTemplate(desk.session, slot, &record).Ok());
    // A name enrolled again is not added twice.
    if (!db->FindPerson(name))
        db->AddPerson(name, std::nullopt);
    // Adopted as finger 1 in the same slot, with the desk's device name as the model.
    return db->AdoptFinger(name, 1, slot, desk.session.strDeviceName, desk.session.nTemplateSize, record,
                           "desk");
}

fleet::SyncReport SyncBench::Sync(fleet::SyncOptions options)
{
    return fleet::SyncModule(door.session, *db, module, "test", options);
}

std::optional<store::Digest> SyncBench::OnDoor(int slot)
{
    const std::vector<std::uint8_t> kept = door.module.TemplateAt(slot);
    // An empty slot on the simulator is reported as nothing held, without asking the module.
    if (kept.empty())
        return std::nullopt;
    ops::TemplateRecord record;
    EXPECT_TRUE(ops::ReadTemplate(door.session, slot, &record).Ok());
    return fleet::DigestOf(record);
}

std::map<int, store::Digest> SyncBench::Placed()
{
    std::map<int, store::Digest> placed;
    for (const store::Placement& placement : db->Placements(module.id))
        placed[placement.slot] = placement.digest;
    return placed;
}

void SyncBench::ExpectInStep()
{
    std::map<int, store::Digest> wanted;
    for (const store::FingerEntry& finger : db->FingersFor(module.id))
        wanted[finger.slot] = finger.digest;
    EXPECT_EQ(Placed(), wanted);
    // Only slots 1 to 20 are compared with the door.
    for (int slot = 1; slot <= 20; ++slot) {
        const auto it = wanted.find(slot);
        const std::optional<store::Digest> held = OnDoor(slot);
        if (it == wanted.end())
            EXPECT_FALSE(held) << "slot " << slot;
        else
            EXPECT_EQ(held, it->second) << "slot " << slot;
    }
}

} // namespace fleettest

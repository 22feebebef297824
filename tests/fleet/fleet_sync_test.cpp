// A module brought in step with the store: what moves, what is kept, and what a run stopped
// anywhere leaves for the next one. A simulated module on each engine.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <map>
#include <optional>
#include <thread>

#include "fleet/Digest.h"
#include "fleet/Modules.h"
#include "fleet/Sync.h"
#include "ops/Connect.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "support/SyncBench.h"

using namespace storetest;
using fleettest::SyncBench;

namespace {

std::string EngineParamName(const testing::TestParamInfo<TestEngine>& info)
{
    return EngineName(info.param);
}

class FleetSync : public SyncBench, public testing::WithParamInterface<TestEngine>
{
public:
    TestEngine Engine() const override { return GetParam(); }
};

TEST_P(FleetSync, FillsAModuleThenMovesNoTemplateWhileNothingChanged)
{
    Enrol("Ada", 1);
    Enrol("Bob", 2);
    Enrol("Cy", 5);
    fleet::SyncReport first = Sync();
    EXPECT_EQ(first.written, (std::vector<int>{1, 2, 5}));
    EXPECT_TRUE(first.InStep());
    ExpectInStep();

    door.module.ClearPacketLog();
    fleet::SyncReport second = Sync();
    EXPECT_EQ(second.unchanged, (std::vector<int>{1, 2, 5}));
    EXPECT_TRUE(second.written.empty());
    EXPECT_EQ(door.Received(CMD_WRITE_TEMPLATE, PREFIX_CMD), 0);
    EXPECT_EQ(door.Received(CMD_READ_TEMPLATE, PREFIX_CMD), 0);
}

TEST_P(FleetSync, ClearsRemovedAndRevokedPeopleAndWritesAReEnrolledFinger)
{
    db->AddGroup("staff");
    db->AddModuleToGroup("door-1", "staff");
    Enrol("Ada", 1);
    Enrol("Bob", 2);
    Enrol("Cy", 3);
    db->Grant("Ada", "staff");
    db->Grant("Bob", "staff");
    EXPECT_EQ(Sync().written, (std::vector<int>{1, 2})); // Cy is not granted staff
    db->Revoke("Bob", "staff");
    db->RemovePerson("Ada");
    const fleet::SyncReport report = Sync();
    EXPECT_EQ(report.cleared, (std::vector<int>{1, 2}));
    ExpectInStep();

    // Cy granted, enrolled again in the same slot with another finger: written over.
    db->Grant("Cy", "staff");
    Sync();
    db->RemoveFinger("Cy", 1);
    desk.module.ClearTemplate(3);
    EXPECT_TRUE(desk.module.EnrollFinger(3, 999));
    ops::TemplateRecord record;
    ASSERT_TRUE(ops::ReadTemplate(desk.session, 3, &record).Ok());
    db->AdoptFinger("Cy", 1, 3, "KT06", desk.session.nTemplateSize, record, "desk");
    EXPECT_EQ(Sync().written, (std::vector<int>{3}));
    ExpectInStep();
}

TEST_P(FleetSync, KeepsTemplatesTheStoreDoesNotKnowUntilPruned)
{
    Enrol("Ada", 1);
    ASSERT_TRUE(door.module.EnrollFinger(7, 77)); // enrolled at the door by hand
    ASSERT_TRUE(door.module.EnrollFinger(1, 11)); // and over a fleet slot the store never placed
    fleet::SyncReport kept = Sync();
    EXPECT_EQ(kept.unknown, (std::vector<int>{1, 7}));
    EXPECT_TRUE(kept.written.empty());
    EXPECT_FALSE(door.module.TemplateAt(7).empty());
    EXPECT_FALSE(kept.InStep()); // Ada is not on the door

    fleet::SyncOptions prune;
    prune.prune = true;
    const fleet::SyncReport pruned = Sync(prune);
    EXPECT_EQ(pruned.pruned, (std::vector<int>{1, 7}));
    EXPECT_EQ(pruned.written, (std::vector<int>{1}));
    ExpectInStep();
}

TEST_P(FleetSync, DryRunTouchesNeitherModuleNorStore)
{
    Enrol("Ada", 1);
    Enrol("Bob", 2);
    Sync();
    db->RemovePerson("Bob");
    Enrol("Cy", 3);
    ASSERT_TRUE(door.module.EnrollFinger(9, 99));
    const std::vector<store::Placement> before = db->Placements(module.id);
    const std::size_t audited = db->Audit().size();
    door.module.ClearPacketLog();
    fleet::SyncOptions dry;
    dry.dryRun = true;
    dry.prune = true;
    const fleet::SyncReport plan = Sync(dry);
    EXPECT_EQ(plan.written, (std::vector<int>{3}));
    EXPECT_EQ(plan.cleared, (std::vector<int>{2}));
    EXPECT_EQ(plan.pruned, (std::vector<int>{9}));
    EXPECT_EQ(door.Received(CMD_WRITE_TEMPLATE, PREFIX_CMD), 0);
    EXPECT_EQ(door.Received(CMD_CLEAR_TEMPLATE, PREFIX_CMD), 0);
    EXPECT_FALSE(door.module.TemplateAt(2).empty());
    EXPECT_FALSE(door.module.TemplateAt(9).empty());
    const std::vector<store::Placement> after = db->Placements(module.id);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].slot, before[i].slot);
    EXPECT_EQ(Placed().count(2), 1u); // Bob's placement stays until the module is cleared
    EXPECT_EQ(db->Audit().size(), audited);
}

TEST_P(FleetSync, VerifyFindsASlotChangedBehindTheStoresBack)
{
    Enrol("Ada", 1);
    Enrol("Bob", 2);
    Sync();
    door.module.ClearTemplate(2);
    ASSERT_TRUE(door.module.EnrollFinger(2, 42));
    EXPECT_TRUE(Sync().written.empty()); // without verify: status only, it looks in step
    fleet::SyncOptions verify;
    verify.verify = true;
    const fleet::SyncReport report = Sync(verify);
    EXPECT_EQ(report.mismatched, (std::vector<int>{2}));
    EXPECT_EQ(report.written, (std::vector<int>{2}));
    EXPECT_EQ(report.unchanged, (std::vector<int>{1}));
    ExpectInStep();
}

// Where a run stopped, and what the next one does: nothing is lost, and what the module holds
// already is not written again. Before the stop: Ada was placed on the door and then removed
// (a clear is due), Bob, Cy and Di are enrolled (three writes are due).
struct Interruption
{
    const char* name;
    void (*stop)(SyncBench& t); // leaves module and store as that stop would
    int writesOnNextRun;        // templates the next run sends (-1: as many as were lost)
};

const Interruption kInterruptions[] = {
    {"stop_before_the_first_change",
     [](SyncBench& t) {
         std::atomic<bool> stop{true};
         fleet::SyncOptions options;
         options.stop = &stop;
         EXPECT_TRUE(t.Sync(options).stopped);
         EXPECT_EQ(t.Placed().size(), 1u); // Ada's still
     },
     3},
    {"port_closed_in_a_write",
     [](SyncBench& t) {
         sim::FaultSpec fault;
         fault.kind = sim::FaultKind::ClosePty;
         fault.code = CMD_WRITE_TEMPLATE;
         fault.skip = 2; // the first write's answers pass
         t.door.module.SetFault(fault);
         const fleet::SyncReport report = t.Sync();
         EXPECT_TRUE(report.failure);
         EXPECT_FALSE(report.InStep());
         EXPECT_GT(report.behind, 0);
         t.door.module.ClearFault();
         // The cable plugged in again: the module's new line comes up a moment after the old
         // one closed.
         bool connected = false;
         for (int attempt = 0; attempt < 50 && !connected; ++attempt) {
             ops::ClosePort(t.door.session);
             connected = t.door.Connect();
             if (!connected)
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
         }
         ASSERT_TRUE(connected);
     },
     -1},
    {"written_but_not_recorded",
     [](SyncBench& t) {
         for (const store::FingerEntry& finger : t.db->FingersFor(t.module.id))
             ASSERT_TRUE(ops::WriteTemplate(t.door.session, finger.slot, t.db->Template(finger)).Ok());
     },
     0},
    {"cleared_but_not_recorded", [](SyncBench& t) { t.door.module.ClearTemplate(1); }, 3},
};

class FleetSyncInterrupted : public SyncBench,
                             public testing::WithParamInterface<std::tuple<TestEngine, int>>
{
public:
    TestEngine Engine() const override { return std::get<0>(GetParam()); }
};

TEST_P(FleetSyncInterrupted, TheNextRunFinishesTheWork)
{
    const Interruption& c = kInterruptions[std::get<1>(GetParam())];
    Enrol("Ada", 1);
    Sync();
    db->RemovePerson("Ada");
    Enrol("Bob", 2);
    Enrol("Cy", 3);
    Enrol("Di", 4);
    c.stop(*this);
    door.module.ClearPacketLog();
    const fleet::SyncReport next = Sync();
    EXPECT_TRUE(next.InStep()) << (next.failure ? next.failure->reason : next.problem);
    if (c.writesOnNextRun >= 0) {
        EXPECT_EQ(door.Received(CMD_WRITE_TEMPLATE, PREFIX_CMD), c.writesOnNextRun);
    }
    ExpectInStep();
    EXPECT_EQ(db->Fingers().size(), 3u); // the store lost nothing
}

TEST(FleetIdentity, AnotherModuleOnTheRegisteredPortIsNamed)
{
    store::ModuleEntry registered;
    registered.deviceId = 3;
    registered.model = "KT06";
    registered.deviceName = "KT06";
    EXPECT_EQ(fleet::IdentityMismatch(registered, {"KT06", 3, "KT06"}), "");
    EXPECT_EQ(fleet::IdentityMismatch(registered, {"KT06", 7, "KT06"}), "device ID 7, expected 3");
    EXPECT_EQ(fleet::IdentityMismatch(registered, {"PLX340T", 3, "PLX340T"}), "model PLX340T, expected KT06");
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, FleetSync, testing::ValuesIn(kEngines), EngineParamName);
INSTANTIATE_TEST_SUITE_P(
    Engines, FleetSyncInterrupted,
    testing::Combine(testing::ValuesIn(kEngines), testing::Range(0, int(std::size(kInterruptions)))),
    [](const testing::TestParamInfo<std::tuple<TestEngine, int>>& info) {
        return std::string(EngineName(std::get<0>(info.param))) + "_" +
               kInterruptions[std::get<1>(info.param)].name;
    });

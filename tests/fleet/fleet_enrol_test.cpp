// Enrolling into the store on a simulated module, on each engine: the fleet slot, the template
// kept, and what a failure between the enrolment and the read-back leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fleet/Enrolment.h"
#include "fleet/Modules.h"
#include "fleet/Recognition.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "support/FleetTest.h"

using fleettest::TestEngine;
using testing::HasSubstr;

namespace {

// Finger numbers as the store and the names file count them: right-index parses to 6 and
// left-thumb to 0.
constexpr int kLeftThumb = 0;
constexpr int kRightIndex = 6;

// Runs once per engine; each test gets a fresh store holding Ada and Grace, and a connected
// simulated module.
class Enrol : public testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        if (fleettest::EngineMissing(GetParam()))
            GTEST_SKIP() << "no PostgreSQL cluster (the fixture store_postgres starts one)";
        // Problem texts below are matched as English substrings, so the lookup is set before any
        // enrolment words one.
        fleettest::UseEnglishTexts();
        store = std::make_unique<fleettest::TestStore>(GetParam());
        (*store)->AddPerson("Ada Lovelace", std::nullopt);
        (*store)->AddPerson("Grace Hopper", std::nullopt);
        ASSERT_TRUE(module.Connect());
    }

    // Enrols one finger of a person through the given module's session, capping the slot by the
    // fleet limit worked out from the store and that session.
    fleet::EnrolResult EnrolOn(opstest::OpsModule& on, const std::string& person, int finger)
    {
        fleet::EnrolRequest request;
        request.person = person;
        request.finger = finger;
        request.enrolledOn = "desk";
        // The limit is worked out on each call, so modules registered after SetUp lower it, as the
        // last test relies on.
        request.maxSlot = fleet::FleetSlotLimit(**store, on.session);
        return fleet::EnrolIntoStore(on.session, **store, request, nullptr);
    }

    opstest::OpsModule module;
    std::unique_ptr<fleettest::TestStore> store;
};

TEST_P(Enrol, EachFingerGetsTheLowestFreeFleetSlotWithTheModulesTemplate)
{
    module.module.SetAutoFinger(5, 11);
    // Ada enrols first and takes slot 1; Grace then gets 2, the lowest slot still free.
    const fleet::EnrolResult ada = EnrolOn(module, "Ada Lovelace", kRightIndex);
    ASSERT_EQ(ada.stage, fleet::EnrolStage::Done) << ada.problem;
    module.module.SetAutoFinger(5, 12);
    const fleet::EnrolResult grace = EnrolOn(module, "Grace Hopper", kLeftThumb);
    ASSERT_EQ(grace.stage, fleet::EnrolStage::Done) << grace.problem;
    EXPECT_EQ(ada.slot, 1);
    EXPECT_EQ(grace.slot, 2);

    // The store keeps what the module holds, and names the slot the module answers with.
    ops::TemplateRecord onModule;
    // Reads slot 2 back from the module itself, so the store's template is compared with what the
    // module holds, not with what the enrolment returned.
    ASSERT_TRUE(ops::ReadTemplate(module.session, 2, &onModule).Ok());
    EXPECT_EQ((*store)->Template(grace.finger), onModule);
    const fleet::Recognition who = fleet::WhoIsAt(**store, 2, "KT06");
    ASSERT_TRUE(who.person);
    EXPECT_EQ(who.person->name, "Grace Hopper");
    EXPECT_EQ(who.finger->finger, kLeftThumb);
}

TEST_P(Enrol, AModuleFailingBeforeTheReadBackLeavesNoFingerAndSaysWhichSlotItMayHold)
{
    // The module enrols, then its port goes away in the middle of the read-back's answer.
    module.module.SetFault(sim::FaultKind::ClosePty, sim::FaultPhase::Response, CMD_READ_TEMPLATE);
    const fleet::EnrolResult result = EnrolOn(module, "Ada Lovelace", kRightIndex);
    // The enrolment went through, so the failure is reported at the read-back stage, with the slot
    // the module took.
    EXPECT_EQ(result.stage, fleet::EnrolStage::ReadBack);
    EXPECT_EQ(result.slot, 1);
    // moduleMayHold is set because the module may have kept the template; an empty releaseProblem
    // means the reserved slot was given back.
    EXPECT_TRUE(result.moduleMayHold);
    EXPECT_TRUE(result.releaseProblem.empty()) << result.releaseProblem;
    EXPECT_EQ(module.module.OccupiedSlots(), std::vector<int>{1}); // it does hold it
    EXPECT_TRUE((*store)->Fingers().empty());
    EXPECT_FALSE((*store)->FindFinger("Ada Lovelace", kRightIndex));
    // The slot was given back: the next enrolment gets it again.
    const store::Reservation again = (*store)->ReserveSlot("Ada Lovelace", kRightIndex, "KT06", 496, 3000);
    EXPECT_EQ(again.slot, 1);
    (*store)->ReleaseReservation(again);
}

TEST_P(Enrol, ARefusalGivesTheSlotBackAndSaysWhenTheModuleHoldsAForeignTemplate)
{
    module.module.EnrollFinger(1, 77); // a template the store does not know, in its first free slot
    const fleet::EnrolResult result = EnrolOn(module, "Ada Lovelace", kRightIndex);
    // The module refuses at the enrol stage, so moduleMayHold stays false.
    EXPECT_EQ(result.stage, fleet::EnrolStage::Enrol);
    EXPECT_FALSE(result.moduleMayHold);
    // The module's result code is in the low byte of wDat.
    EXPECT_EQ(result.answer.wDat & 0xFF, RESULT_TEMPLATE_EXISTS);
    EXPECT_THAT(result.problem, HasSubstr("Slot 1 of this module holds a template the store does not know"));
    EXPECT_TRUE((*store)->Fingers().empty());
}

TEST_P(Enrol, AFingerOfAnotherModelIsNoOneOnThisModuleAndIsNotVerifiedThere)
{
    ASSERT_EQ(EnrolOn(module, "Ada Lovelace", kRightIndex).stage, fleet::EnrolStage::Done);
    const fleet::Recognition onKt41 = fleet::WhoIsAt(**store, 1, "KT41");
    // Ada's finger is stored for KT06 only; on KT41 slot 1 is no one, and otherModel names the
    // model the finger belongs to.
    EXPECT_FALSE(onKt41.person);
    EXPECT_EQ(onKt41.otherModel, "KT06");

    opstest::OpsModule kt41("KT41");
    ASSERT_TRUE(kt41.Connect());
    std::string problem;
    // With no finger given, the store picks one of Ada's to verify; problem explains a refusal.
    const std::optional<store::FingerEntry> finger = fleet::FingerToVerify(**store, "Ada Lovelace", std::nullopt, &problem);
    ASSERT_TRUE(finger) << problem;
    // The mismatch names both models; on the KT06 module the problem is the empty string.
    EXPECT_THAT(fleet::ModelProblem(*finger, kt41.session), testing::AllOf(HasSubstr("KT06"), HasSubstr("KT41")));
    EXPECT_EQ(fleet::ModelProblem(*finger, module.session), "");
}

TEST_P(Enrol, TheFleetSlotStaysWithinEveryRegisteredModuleOfTheModel)
{
    // Two one-slot modules are registered, one KT06 and one KT41; the limit for the KT06 session
    // comes out at 1.
    store::ModuleEntry small;
    small.name = "door-9";
    small.model = "KT06";
    small.slotCount = 1;
    (*store)->RegisterModule(small);
    store::ModuleEntry other;
    other.name = "gate";
    other.model = "KT41";
    other.slotCount = 1;
    (*store)->RegisterModule(other);
    EXPECT_EQ(fleet::FleetSlotLimit(**store, module.session), 1);
    module.module.SetAutoFinger(5, 11);
    ASSERT_EQ(EnrolOn(module, "Ada Lovelace", kRightIndex).stage, fleet::EnrolStage::Done);
    module.module.SetAutoFinger(5, 12);
    // With the only fleet slot taken, reserving one for Grace throws, and the module is left
    // holding slot 1 alone.
    EXPECT_THROW(EnrolOn(module, "Grace Hopper", kLeftThumb), store::StoreError); // no free slot
    EXPECT_EQ(module.module.OccupiedSlots(), std::vector<int>{1}); // nothing was enrolled for it
}

INSTANTIATE_TEST_SUITE_P(Engines, Enrol, testing::ValuesIn(storetest::kEngines),
                         [](const auto& info) { return storetest::EngineName(info.param); });

} // namespace

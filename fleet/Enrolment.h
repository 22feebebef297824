// Enrolling a person's finger into the store: the finger gets its fleet slot (the lowest free
// one that every module of its model has, held in the store with a unique constraint so that
// two stations enrolling at once never get the same), the module enrols into that slot with
// its prompts, the template is read back, and the store seals and keeps it.
//
// The store never holds a finger that no module holds: when the module refuses or fails, or
// its template cannot be read back, the slot is given back, and the result says whether the
// module may still hold a template in it (it enrolled, or its answer never came).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ops/Answer.h"
#include "ops/Command.h"
#include "store/Store.h"

struct ModuleSession;

namespace fleet {

struct EnrolRequest
{
    std::string person;
    int finger = 0;         // 0..9
    std::string enrolledOn; // the module's name in the store, or its port
    // The registered module enrolled on: the placement of the new finger is recorded on it.
    std::optional<std::int64_t> moduleId;
    int maxSlot = 0;        // FleetSlotLimit
    // The module has enrolled (its template is in the slot): called before the read-back, e.g.
    // to stop treating the run as a finger wait.
    std::function<void()> onEnrolled;
};

enum class EnrolStage
{
    Enrol,    // the module's enrolment ended without success
    ReadBack, // the template could not be read back (or was not the model's record)
    Store,    // the store could not keep it
    Done,
};

struct EnrolResult
{
    EnrolStage stage = EnrolStage::Done;
    int slot = 0;          // the fleet slot it went to (or was to go to)
    ops::Answer answer;    // the enrolment's answer; the read-back's when that failed
    // The module may hold a template in slot that the store does not know: it enrolled (or its
    // answer never came) and then the read-back or the store failed. The caller says so, and
    // which slot to clear.
    bool moduleMayHold = false;
    // Enrol: what the refusal means for the store (the slot holds a template it does not know);
    // ReadBack: a record of another size; Store: the store's message.
    std::string problem;
    std::optional<store::StoreErrorKind> storeError; // Store: the kind of the store's failure
    // The reservation could not be given back either (the store failed twice): its message.
    std::string releaseProblem;
    store::FingerEntry finger; // Done: as stored
};

// Runs the enrolment on the identified module of session. onAnswer sees the module's further
// answers (the prompts) as RunCommand passes them. A failure of the store before the module is
// asked (an unknown person, a finger the person has already, no free slot, the store down)
// throws StoreError with nothing done.
EnrolResult EnrolIntoStore(ModuleSession& session, store::Store& store, const EnrolRequest& request,
                           const ops::AnswerCallback& onAnswer);

} // namespace fleet

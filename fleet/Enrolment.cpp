#include "fleet/Enrolment.h"

#include "fleet/Digest.h"
#include "ops/Describe.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace fleet {

namespace {

// Gives the slot back after a failure; what the store says when it cannot goes into the result.
void Release(store::Store& store, const store::Reservation& reservation, EnrolResult& result)
{
    try {
        store.ReleaseReservation(reservation);
    } catch (const store::StoreError& e) {
        result.releaseProblem = e.what();
    }
}

} // namespace

EnrolResult EnrolIntoStore(ModuleSession& session, store::Store& store, const EnrolRequest& request,
                           const ops::AnswerCallback& onAnswer)
{
    const std::string model = session.strDeviceName;
    const int templateSize = session.nTemplateSize;
    const store::Reservation reservation =
        store.ReserveSlot(request.person, request.finger, model, templateSize, request.maxSlot);
    EnrolResult result;
    result.slot = reservation.slot;

    result.answer = ops::RunCommand(session, CMD_ENROLL, ops::WordParam(reservation.slot), onAnswer);
    if (!result.answer.Ok()) {
        result.stage = EnrolStage::Enrol;
        // A refusal stored nothing; an answer that never came may have followed a stored template.
        result.moduleMayHold = result.answer.outcome != ops::Outcome::Refused &&
                               result.answer.outcome != ops::Outcome::Unsupported;
        // The store's free slot holds a template on this module that the store does not know.
        if (result.answer.outcome == ops::Outcome::Refused &&
            (result.answer.wDat & 0xFF) == RESULT_TEMPLATE_EXISTS)
            result.problem = ops::FormatStr(IDS_SLOT_HELD_ON_MODULE, reservation.slot);
        Release(store, reservation, result);
        return result;
    }

    // From here on the module holds the template: it is kept, whatever is asked meanwhile.
    if (request.onEnrolled)
        request.onEnrolled();
    ops::TemplateRecord record;
    const ops::Answer read = ops::ReadTemplate(session, reservation.slot, &record);
    const std::size_t expected = static_cast<std::size_t>(templateSize) + 2;
    if (!read.Ok() || record.size() != expected) {
        result.stage = EnrolStage::ReadBack;
        result.moduleMayHold = true;
        if (!read.Ok())
            result.answer = read;
        else
            result.problem = ops::FormatStr(IDS_ENROL_RECORD_SIZE, int(record.size()), int(expected),
                                            model.c_str());
        Release(store, reservation, result);
        return result;
    }

    try {
        result.finger = store.CompleteEnrolment(reservation, record, request.enrolledOn);
    } catch (const store::StoreError& e) {
        result.stage = EnrolStage::Store;
        result.moduleMayHold = true;
        result.problem = e.what();
        result.storeError = e.kind();
        Release(store, reservation, result);
        return result;
    }
    if (request.moduleId) {
        try {
            store.RecordPlacement(*request.moduleId, reservation.slot, DigestOf(record));
        } catch (const store::StoreError& e) {
            // The finger is stored; only the note of where it is placed is missing.
            result.problem = e.what();
        }
    }
    result.stage = EnrolStage::Done;
    return result;
}

} // namespace fleet

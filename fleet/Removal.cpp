/*
 * Walks the removed fingers in order and sorts each slot into cleared, skipped or not tried,
 * stopping module commands at the first failure.
 */
#include "fleet/Removal.h"

#include "fleet/Recognition.h"
#include "ops/Command.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"

namespace fleet {

ClearResult ClearFromModule(ModuleSession& session, store::Store& store,
                            const std::vector<store::FingerEntry>& removed,
                            std::optional<std::int64_t> moduleId)
{
    ClearResult result;
    for (const store::FingerEntry& finger : removed) {
        // After a failure every remaining finger is only listed, and no further command is sent.
        if (result.failure) {
            result.notTried.push_back(finger.slot);
            continue;
        }
        if (const std::string problem = ModelProblem(finger, session); !problem.empty()) {
            result.skipped.push_back({finger.slot, problem});
            continue;
        }
        const ops::Answer answer =
            ops::RunCommand(session, CMD_CLEAR_TEMPLATE, ops::WordParam(finger.slot), nullptr);
        // A refusal whose low byte is RESULT_TEMPLATE_EMPTY means the slot already held nothing.
        const bool empty = answer.outcome == ops::Outcome::Refused &&
                           (answer.wDat & 0xFF) == RESULT_TEMPLATE_EMPTY;
        if (!answer.Ok() && !empty) {
            result.failure = answer;
            result.failedSlot = finger.slot;
            continue;
        }
        result.cleared.push_back(finger.slot);
        // The placement goes only after the module answered; without moduleId the store is not
        // touched.
        if (moduleId)
            store.RemovePlacement(*moduleId, finger.slot);
    }
    return result;
}

} // namespace fleet

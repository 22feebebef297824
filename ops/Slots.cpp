/*
 * Collects the occupied slots: it asks the module's enrolled count first, then each slot's
 * template status from 1 upward, until it has found that many or has passed the model's last slot.
 */
#include "ops/Slots.h"

#include "ops/Command.h"
#include "ops/TransferSupport.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"

namespace ops {

Answer OccupiedSlots(ModuleSession& session, std::vector<int>* slots, const std::atomic<bool>* stop)
{
    slots->clear();
    Answer count = RunCommand(session, CMD_GET_ENROLL_COUNT, {}, nullptr);
    if (!count.Ok())
        return count;
    const std::size_t held = count.wDat;
    for (int n = 1; n <= session.nMaxTemplateNo && slots->size() < held; ++n) {
        if (detail::StopRequested(stop)) {
            Answer stopped = count;
            stopped.outcome = Outcome::Stopped;
            return stopped;
        }
        const Answer status = RunCommand(session, CMD_GET_TEMPLATE_STATUS, WordParam(n), nullptr);
        if (status.outcome == Outcome::Communication || status.outcome == Outcome::Unsupported)
            return status;
        // A slot whose status is refused is left out and the scan goes on; a count of 0 asks no
        // slot at all.
        if (status.Ok() && status.wDat != 0)
            slots->push_back(n);
    }
    return count;
}

} // namespace ops

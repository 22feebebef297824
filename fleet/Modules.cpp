/*
 * Ties a connected module's session to the store's module records. RegisterModule identifies the
 * module with Get Device ID and writes its entry. RegisteredModuleOn finds that entry again by
 * port and model, and FleetSlotLimit bounds the slots a fleet finger may use.
 */
#include "fleet/Modules.h"

#include <algorithm>

#include "ops/Command.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"

namespace fleet {

Registration RegisterModule(store::Store& store, ModuleSession& session, const std::string& name,
                            const std::string& reportedName, const std::string& port)
{
    Registration registration;
    registration.answer = ops::RunCommand(session, CMD_GET_DEVICE_ID, {}, nullptr);
    const ops::Outcome outcome = registration.answer.outcome;
    // Refused and Unsupported still register, with device ID 0; any other outcome other than Done
    // returns the answer with no module.
    if (outcome != ops::Outcome::Done && outcome != ops::Outcome::Refused &&
        outcome != ops::Outcome::Unsupported)
        return registration;
    store::ModuleEntry module;
    module.name = name;
    module.deviceName = reportedName;
    module.deviceId = outcome == ops::Outcome::Done ? registration.answer.wDat : 0;
    module.model = session.strDeviceName;
    module.slotCount = session.nMaxTemplateNo;
    module.lastPort = port;
    registration.module = store.RegisterModule(module);
    return registration;
}

std::optional<store::ModuleEntry> RegisteredModuleOn(store::Store& store, const ModuleSession& session,
                                                     const std::string& port)
{
    std::optional<store::ModuleEntry> found;
    // Among the entries of the session's model on this port, the one with the latest lastSeen
    // wins; on a tie the first found stays.
    for (store::ModuleEntry& module : store.Modules())
        if (module.lastPort == port && module.model == session.strDeviceName &&
            (!found || module.lastSeen > found->lastSeen))
            found = std::move(module);
    return found;
}

int FleetSlotLimit(store::Store& store, const ModuleSession& session)
{
    int limit = session.nMaxTemplateNo;
    // Entries with slotCount 0 are ignored. E.g. a session with 1000 slots and registered modules
    // of its model with 500 and 0 gives 500.
    for (const store::ModuleEntry& module : store.Modules())
        if (module.model == session.strDeviceName && module.slotCount > 0)
            limit = std::min(limit, module.slotCount);
    return limit;
}

} // namespace fleet

// The modules of the store: a connected module registered by what it reports, found again by
// the port it was last seen on, and the slot range every module of a model shares.
#pragma once

#include <optional>
#include <string>

#include "ops/Answer.h"
#include "store/Store.h"

struct ModuleSession;

namespace fleet {

struct Registration
{
    ops::Answer answer;                   // Get Device ID's (Done, or the failure that ended it)
    std::optional<store::ModuleEntry> module; // when registered
};

// Registers the identified module of session under name (a module of that name is updated):
// the device name it reported, its model and slot count, its device ID (Get Device ID; 0 when
// the module has none set or lacks the command) and the port. Nothing is registered when the
// module gives no valid answer (answer then says why); a store failure throws StoreError.
Registration RegisterModule(store::Store& store, ModuleSession& session, const std::string& name,
                            const std::string& reportedName, const std::string& port);

// The registered module the connected one is: of its model and last seen on port (the latest
// of such). None when no module is registered there.
std::optional<store::ModuleEntry> RegisteredModuleOn(store::Store& store, const ModuleSession& session,
                                                     const std::string& port);

// The highest fleet slot for a finger enrolled on the module of session: its last slot, and
// none that a registered module of its model lacks.
int FleetSlotLimit(store::Store& store, const ModuleSession& session);

} // namespace fleet

// A removed person's fingers cleared from a connected module at once (person remove -p PORT):
// the store has erased them already and keeps a removal for every module that holds them; this
// clears them from one module now and notes it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ops/Answer.h"
#include "store/Store.h"

struct ModuleSession;

namespace fleet {

struct SlotSkipped
{
    int slot = 0;
    std::string reason;
};

struct ClearResult
{
    std::vector<int> cleared;          // the module's slots cleared (or found empty)
    std::vector<SlotSkipped> skipped;  // fingers of another model: their slot on this module is
                                       // someone else's, left alone
    std::vector<int> notTried;         // after the failure below
    std::optional<ops::Answer> failure; // the answer that stopped it (no valid answer, a refusal)
    int failedSlot = 0;
};

// Clears the slots of removed that this module's model holds, one Clear Template each. A slot
// found empty counts as cleared. On the registered module moduleId, each cleared slot's
// placement is removed from the store.
ClearResult ClearFromModule(ModuleSession& session, store::Store& store,
                            const std::vector<store::FingerEntry>& removed,
                            std::optional<std::int64_t> moduleId);

} // namespace fleet

// Bringing one registered module in step with the store: it comes to hold exactly the fingers
// of the people granted its groups, each in its fleet slot.
//
// The store keeps, per module, the digest written to each slot (its placements), so an
// unchanged module is checked with slot-status queries and receives no template. A slot that
// holds a template the store never placed there is never cleared unless asked (prune): it may
// have been enrolled at the door by hand. A placement is recorded only after the module
// accepted the template, and removed only after the module cleared the slot: a run stopped at
// any moment loses nothing, and the next run finishes the work.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ops/Answer.h"
#include "store/Store.h"

struct ModuleSession;

namespace fleet {

// What the connected module says it is, beside what the store remembers of the registered one.
struct ModuleIdentity
{
    std::string deviceName;     // as it reports it
    std::uint32_t deviceId = 0; // 0 when it has none set or lacks the command
    std::string model;
};

// Get Device ID and the session's model and the reported name, as RegisterModule takes them.
// None when the module gave no valid answer (*answer says why).
std::optional<ModuleIdentity> IdentityOf(ModuleSession& session, const std::string& reportedName,
                                         ops::Answer* answer);

// "" when identity is the registered module; else what differs, as
// "device ID 7, expected 3" (the first of device ID, model, device name that differs).
std::string IdentityMismatch(const store::ModuleEntry& registered, const ModuleIdentity& identity);

struct SyncOptions
{
    bool verify = false; // read back every slot held for the store and compare digests
    bool dryRun = false; // plan only: neither the module nor the store is touched
    bool prune = false;  // clear templates the store does not know too
    // Set from another thread (Ctrl-C): the run stops between two slots.
    const std::atomic<bool>* stop = nullptr;
};

struct RefusedSlot
{
    int slot = 0;
    std::string reason; // the model or template size, or a slot beyond the module's last
};

struct SyncReport
{
    std::vector<int> written;    // fingers written (or to be written, on a dry run)
    std::vector<int> cleared;    // slots of fingers the store no longer gives this module
    std::vector<int> unchanged;  // held already, as placed
    std::vector<int> unknown;    // templates the store does not know, left alone
    std::vector<int> pruned;     // such templates cleared (prune)
    std::vector<int> mismatched; // verify: a slot that did not hold what was placed (rewritten)
    std::vector<RefusedSlot> refused;
    // The answer that stopped the run (no valid answer, a refusal), and its slot.
    std::optional<ops::Answer> failure;
    int failedSlot = 0;
    bool stopped = false;        // by the stop flag, between two slots
    std::string problem;         // the store failed (its message), or the lease is another's
    // Slots still to write or clear when the run ended, and fingers held off by a template the
    // store does not know in their slot.
    int behind = 0;

    // Every finger of the store for this module is on it, and nothing it should not hold
    // that the store knows of is left.
    bool InStep() const { return !failure && !stopped && problem.empty() && behind == 0 && refused.empty(); }
};

// Brings the module of session, registered as module, in step with the store. The caller has
// checked its identity and holds the port. The module's lease is taken for holder (and given
// back) unless it is a dry run; another holder's lease ends the run with problem set. A store
// failure ends it the same way (nothing recorded that the module did not do).
SyncReport SyncModule(ModuleSession& session, store::Store& store, const store::ModuleEntry& module,
                      const std::string& holder, const SyncOptions& options);

// How many slots the store knows the module to be behind, from the store alone: fingers
// given to it without a placement of their digest, and placements of fingers no longer given.
// Fingers it cannot take (refused) are counted in *refused.
int SlotsBehind(store::Store& store, const store::ModuleEntry& module, int* refused);

// Forgets what the store placed on the module (it was replaced by another): the next sync
// fills it again, and reads back what it already holds before writing.
void ForgetPlacements(store::Store& store, const store::ModuleEntry& module);

} // namespace fleet

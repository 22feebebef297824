// A set of templates written onto a module "slot by slot, remove last": each template of the
// set replaces what its slot holds, one slot at a time, and the module's templates that the set
// does not hold are removed only after every one of the set was written (and, when asked, read
// back equal). A run cut short (a stop, a silent module, a port gone) therefore leaves every
// template the set does not replace where it was, at most one slot in flight, and says how far
// it got; the same run again finishes it.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "ops/Answer.h"
#include "ops/BackupFolder.h"
#include "ops/Bulk.h"

struct ModuleSession;

namespace ops {

enum class RestorePhase
{
    Writing,
    Verifying,
    Removing,
};

struct RestoreStep
{
    RestorePhase phase = RestorePhase::Writing;
    int nTemplateNo = 0; // the slot just written, read back or removed
    int nDone = 0;       // of this phase, this one included
    int nTotal = 0;      // of this phase (Removing: the templates to remove)
    std::uint64_t nBytes = 0;
};
using RestoreCallback = std::function<void(const RestoreStep&)>;

struct RestoreOptions
{
    bool verify = false;       // read every slot written back and compare it with the set
    bool removeOthers = true;  // remove the module's templates the set does not hold
    // Slots never cleared, whatever removeOthers says: those the backup could not save (its
    // manifest's not_saved), whose templates the module alone still holds.
    std::vector<int> keep;
};

struct SlotNote
{
    int slot = 0;
    std::string reason; // the module's or the host's words; empty: not tried
};

// A template of the set the module refused as a duplicate of a slot this run may not clear.
struct DuplicateKept
{
    int slot = 0;   // the set's template, not written
    int heldIn = 0; // the slot that holds the same finger, kept
};

struct RestoreResult
{
    // Done: every step ran (templates may still be not written or not equal: see the lists).
    // Stopped: the stop request was honoured between two slots. Refused / Communication /
    // Unsupported: the answer that ended it is in answer, nStoppedAt says where.
    Outcome outcome = Outcome::Done;
    Answer answer;
    int nStoppedAt = 0;
    RestorePhase phase = RestorePhase::Writing; // the phase it ended in
    std::vector<int> written;          // in order
    std::vector<SlotNote> notWritten;  // every slot of the set not written, tried or not
    std::vector<int> refused;          // of notWritten: the slots the module refused
    std::vector<DuplicateKept> duplicatesKept; // of refused: the duplicates of a slot kept
    bool verified = false;             // the read-back ran to its end
    std::vector<int> equal;            // read back equal to the set
    std::vector<SlotNote> mismatched;  // read back different, or refused
    std::vector<int> removed;          // the module's templates the set did not hold, removed
    bool removalSkipped = false;       // not removed: a template was not written or not equal
};

// Writes set onto the module as the file says above. A slot whose template the module refuses
// because the slot holds one is cleared and written again; a template refused as a duplicate
// of a slot that this run has not written (a template that moved, or one the set lacks) has
// that slot cleared first (counted in removed when the set lacks it), unless it is a slot
// this run may not clear (outside the set while removeOthers is false, or one of keep): then
// the template is not written (in duplicatesKept). Honours *stop between slots; onStep after
// every slot written, read back or removed.
RestoreResult RestoreTemplates(ModuleSession& session, const TemplateSet& set,
                               const RestoreOptions& options, const RestoreCallback& onStep,
                               const std::atomic<bool>* stop);

// "1-23", "1-5, 7, 9-12": slot numbers (ascending) as ranges.
std::string SlotRanges(const std::vector<int>& slots);
// The same with their word, worded for their number: "slot 7", "slots 1-23, 40".
std::string SlotList(const std::vector<int>& slots);

} // namespace ops

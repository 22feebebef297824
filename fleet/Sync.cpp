/*
 * Syncs one module with the store in phases: Want keeps the store fingers the module can take, the
 * store's placements are loaded, OccupiedSlots lists the held slots, and Plan sorts each slot into
 * clears, writes, forgotten notes or report entries, reading templates back where needed. Run then
 * clears before writing, checking the stop flag and renewing the lease before each change.
 * SyncModule wraps a Syncer with the lease and store-error handling and sorts the report;
 * SlotsBehind counts the same gap from the store alone.
 */
#include "fleet/Sync.h"

#include <algorithm>
#include <map>
#include <set>

#include "fleet/Digest.h"
#include "fleet/Recognition.h"
#include "ops/Command.h"
#include "ops/Describe.h"
#include "ops/Slots.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace fleet {

namespace {

// Long enough for a module's every slot to be written at the slowest rate; renewed per slot.
constexpr std::chrono::seconds kLeaseTime{300};

// No stop flag means the run is never stopped.
bool Stopping(const SyncOptions& options)
{
    return options.stop && options.stop->load();
}

bool ClearedOrEmpty(const ops::Answer& answer)
{
    return answer.Ok() ||
           (answer.outcome == ops::Outcome::Refused && (answer.wDat & 0xFF) == RESULT_TEMPLATE_EMPTY);
}

class Syncer
{
public:
    Syncer(ModuleSession& session, store::Store& store, const store::ModuleEntry& module,
           const std::string& holder, const SyncOptions& options, SyncReport& report)
        : m_session(session), m_store(store), m_module(module), m_holder(holder), m_options(options),
          m_report(report)
    {
    }

    void Run()
    {
        Want();
        for (const store::Placement& placement : m_store.Placements(m_module.id))
            m_placed[placement.slot] = placement.digest;
        std::vector<int> occupied;
        // If the held slots cannot be listed, nothing is planned and every wanted finger counts as
        // behind.
        const ops::Answer found = ops::OccupiedSlots(m_session, &occupied, m_options.stop);
        if (!found.Ok()) {
            Stopped(found, 0);
            m_report.behind = int(m_wanted.size()); // not known: every slot counts
            return;
        }
        Plan(occupied);
        // Each completed clear or write below lowers behind by one, so a stop or failure leaves
        // the count of what remains.
        m_report.behind = int(m_clears.size() + m_writes.size()) + m_blocked;
        if (m_failed || m_report.stopped)
            return;
        if (m_options.dryRun) {
            // A dry run reports the plan as done: a clear of a slot the store placed counts as
            // cleared, any other (planned only under prune) as pruned.
            for (int slot : m_clears)
                (m_placed.count(slot) ? m_report.cleared : m_report.pruned).push_back(slot);
            m_report.written = m_writes;
            return;
        }
        // These slots are already empty and no longer wanted, so only the store's note is dropped,
        // with no module command.
        for (int slot : m_forget)
            m_store.RemovePlacement(m_module.id, slot);
        for (int slot : m_clears) {
            if (!Step())
                return;
            const ops::Answer answer =
                ops::RunCommand(m_session, CMD_CLEAR_TEMPLATE, ops::WordParam(slot), nullptr);
            if (!ClearedOrEmpty(answer))
                return Stopped(answer, slot);
            // Only a slot the store placed has a placement to remove; any other was an unknown
            // template cleared by prune.
            if (m_placed.count(slot)) {
                m_store.RemovePlacement(m_module.id, slot);
                m_report.cleared.push_back(slot);
            } else {
                m_report.pruned.push_back(slot);
            }
            --m_report.behind;
        }
        for (int slot : m_writes) {
            if (!Step())
                return;
            // Every slot in m_writes came from an m_wanted entry, so at finds it.
            const store::FingerEntry& finger = m_wanted.at(slot);
            const std::vector<std::uint8_t> record = m_store.Template(finger);
            // A held slot here is one re-enrolled, mismatched under verify, or holding a pruned
            // unknown template.
            if (m_held.count(slot)) {
                // The module writes only into an empty slot. A stop after this leaves the slot
                // empty: the next run writes it.
                const ops::Answer cleared =
                    ops::RunCommand(m_session, CMD_CLEAR_TEMPLATE, ops::WordParam(slot), nullptr);
                if (!ClearedOrEmpty(cleared))
                    return Stopped(cleared, slot);
            }
            const ops::Answer answer = ops::WriteTemplate(m_session, slot, record);
            if (!answer.Ok())
                return Stopped(answer, slot);
            // Only now that the module holds it.
            m_store.RecordPlacement(m_module.id, slot, finger.digest);
            m_report.written.push_back(slot);
            --m_report.behind;
        }
    }

private:
    // The fingers the module should hold, by slot; those it cannot take are refused.
    void Want()
    {
        for (const store::FingerEntry& finger : m_store.FingersFor(m_module.id)) {
            std::string reason = ModelProblem(finger, m_session);
            // The slot bound is checked only for a finger that fits the model, so each refused
            // finger carries one reason.
            if (reason.empty() && finger.slot > m_session.nMaxTemplateNo)
                reason = ops::FormatStr(IDS_SYNC_SLOT_BEYOND, finger.slot, m_session.nMaxTemplateNo);
            if (!reason.empty())
                m_report.refused.push_back({finger.slot, reason});
            else
                m_wanted[finger.slot] = finger;
        }
    }

    void Plan(const std::vector<int>& occupied)
    {
        m_held.insert(occupied.begin(), occupied.end());
        const std::set<int>& held = m_held;
        // Each occupied slot takes one case: not wanted (cleared if placed or with prune, else
        // unknown), placed with the wanted digest (unchanged, or read back under verify), placed
        // with another digest (rewritten), or not placed (read back and compared).
        for (int slot : occupied) {
            const auto wanted = m_wanted.find(slot);
            const auto placed = m_placed.find(slot);
            if (wanted == m_wanted.end()) {
                if (placed != m_placed.end())
                    m_clears.push_back(slot); // the store put it there and no longer backs it
                else if (m_options.prune)
                    m_clears.push_back(slot);
                else
                    m_report.unknown.push_back(slot);
                continue;
            }
            const store::Digest& digest = wanted->second.digest;
            if (placed != m_placed.end() && placed->second == digest) {
                if (!m_options.verify)
                    m_report.unchanged.push_back(slot);
                else if (!Matches(slot, digest))
                    return;
                continue;
            }
            if (placed != m_placed.end()) {
                m_writes.push_back(slot); // enrolled again since it was written
                continue;
            }
            // Not placed by the store: written by a run that stopped before recording it, or
            // a template of the door's own. Only the one the store would write is taken.
            ops::TemplateRecord record;
            const ops::Answer read = ops::ReadTemplate(m_session, slot, &record);
            if (!read.Ok())
                return Stopped(read, slot);
            // A match is recorded as placed now (except on a dry run), so later runs need no read
            // for it.
            if (DigestOf(record) == digest) {
                if (!m_options.dryRun)
                    m_store.RecordPlacement(m_module.id, slot, digest);
                m_report.unchanged.push_back(slot);
            } else if (m_options.prune) {
                m_report.pruned.push_back(slot);
                m_writes.push_back(slot);
            } else {
                m_report.unknown.push_back(slot);
                ++m_blocked; // its finger cannot go on without --prune
            }
        }
        // Wanted fingers whose slot is empty are simply written.
        for (const auto& [slot, finger] : m_wanted)
            if (!held.count(slot))
                m_writes.push_back(slot);
        for (const auto& [slot, digest] : m_placed)
            if (!held.count(slot) && !m_wanted.count(slot))
                m_forget.push_back(slot); // cleared already: only the store's note is left
        // Writes come from several passes; sorting gives one ascending pass over the slots.
        std::sort(m_writes.begin(), m_writes.end());
    }

    // verify: the slot holds what was placed (else it is written again).
    bool Matches(int slot, const store::Digest& digest)
    {
        ops::TemplateRecord record;
        const ops::Answer read = ops::ReadTemplate(m_session, slot, &record);
        if (!read.Ok()) {
            Stopped(read, slot);
            return false;
        }
        if (DigestOf(record) == digest) {
            if (!m_options.dryRun)
                m_store.RecordVerified(m_module.id, slot);
            m_report.unchanged.push_back(slot);
        } else {
            m_report.mismatched.push_back(slot);
            m_writes.push_back(slot);
        }
        return true;
    }

    // Before each change: the stop flag, and the lease renewed.
    bool Step()
    {
        if (Stopping(m_options)) {
            m_report.stopped = true;
            return false;
        }
        // TakeLease renews this holder's lease for another kLeaseTime; false means another holder
        // has it, which ends the run with problem set rather than a failure.
        if (!m_store.TakeLease(m_module.id, m_holder, kLeaseTime)) {
            m_report.problem = ops::FormatStr(IDS_SYNC_LEASED, m_module.name.c_str());
            return false;
        }
        return true;
    }

    void Stopped(const ops::Answer& answer, int slot)
    {
        // A module command that saw the stop flag counts as stopped, not as a failure, so no
        // failed slot is noted.
        if (answer.outcome == ops::Outcome::Stopped) {
            m_report.stopped = true;
            return;
        }
        m_report.failure = answer;
        m_report.failedSlot = slot;
        m_failed = true;
    }

    ModuleSession& m_session;
    store::Store& m_store;
    const store::ModuleEntry& m_module;
    const std::string& m_holder;
    const SyncOptions& m_options;
    SyncReport& m_report;
    std::map<int, store::FingerEntry> m_wanted;
    std::map<int, store::Digest> m_placed;
    std::vector<int> m_clears;
    std::vector<int> m_writes;
    std::vector<int> m_forget;
    std::set<int> m_held; // the slots the module holds a template in
    int m_blocked = 0; // fingers held off by a template the store does not know in their slot
    bool m_failed = false;
};

} // namespace

std::optional<ModuleIdentity> IdentityOf(ModuleSession& session, const std::string& reportedName,
                                         ops::Answer* answer)
{
    *answer = ops::RunCommand(session, CMD_GET_DEVICE_ID, {}, nullptr);
    const ops::Outcome outcome = answer->outcome;
    // Refused and Unsupported are valid answers that mean no ID, giving deviceId 0; any other
    // outcome than these and Done means no valid answer.
    if (outcome != ops::Outcome::Done && outcome != ops::Outcome::Refused &&
        outcome != ops::Outcome::Unsupported)
        return std::nullopt;
    ModuleIdentity identity;
    identity.deviceName = reportedName;
    identity.deviceId = outcome == ops::Outcome::Done ? answer->wDat : 0;
    identity.model = session.strDeviceName;
    return identity;
}

std::string IdentityMismatch(const store::ModuleEntry& registered, const ModuleIdentity& identity)
{
    // Checks go device ID, then model, then device name, and only the first difference is
    // reported.
    if (identity.deviceId != registered.deviceId)
        return ops::FormatStr(IDS_SYNC_ID_DEVICE_ID, int(identity.deviceId), int(registered.deviceId));
    if (identity.model != registered.model)
        return ops::FormatStr(IDS_SYNC_ID_MODEL, identity.model.c_str(), registered.model.c_str());
    if (identity.deviceName != registered.deviceName)
        return ops::FormatStr(IDS_SYNC_ID_NAME, identity.deviceName.c_str(), registered.deviceName.c_str());
    return {};
}

SyncReport SyncModule(ModuleSession& session, store::Store& store, const store::ModuleEntry& module,
                      const std::string& holder, const SyncOptions& options)
{
    SyncReport report;
    bool leased = false;
    try {
        // A dry run takes no lease, since it changes neither the module nor the store.
        if (!options.dryRun) {
            if (!store.TakeLease(module.id, holder, kLeaseTime)) {
                report.problem = ops::FormatStr(IDS_SYNC_LEASED, module.name.c_str());
                return report;
            }
            leased = true;
        }
        // The Syncer keeps references to these arguments and lives only for this statement.
        Syncer(session, store, module, holder, options, report).Run();
    } catch (const store::StoreError& e) {
        // A store error keeps the slot lists filled so far and puts its message in problem.
        report.problem = e.what();
    }
    // The lease is given back after a store error too, whenever this run took it.
    if (leased) {
        try {
            store.ReleaseLease(module.id, holder);
        } catch (const store::StoreError&) {
            // It expires by itself.
        }
    }
    for (std::vector<int>* slots : {&report.written, &report.cleared, &report.unchanged, &report.unknown,
                                    &report.pruned, &report.mismatched})
        std::sort(slots->begin(), slots->end());
    return report;
}

int SlotsBehind(store::Store& store, const store::ModuleEntry& module, int* refused)
{
    // Follows Want and Plan with the store alone, using the registered model and slotCount where
    // Want uses the session, without comparing template size. Example: fingers wanted in slots 2
    // and 5, placements at 2 (same digest) and 9: slot 5 lacks a placement and 9 is no longer
    // wanted, so 2 are behind.
    std::map<int, store::Digest> placed;
    for (const store::Placement& placement : store.Placements(module.id))
        placed[placement.slot] = placement.digest;
    int behind = 0;
    *refused = 0;
    std::set<int> wanted;
    for (const store::FingerEntry& finger : store.FingersFor(module.id)) {
        if (finger.model != module.model || finger.slot > module.slotCount) {
            ++*refused;
            continue;
        }
        wanted.insert(finger.slot);
        const auto it = placed.find(finger.slot);
        if (it == placed.end() || it->second != finger.digest)
            ++behind;
    }
    for (const auto& [slot, digest] : placed)
        if (!wanted.count(slot))
            ++behind;
    return behind;
}

void ForgetPlacements(store::Store& store, const store::ModuleEntry& module)
{
    // Only the store's notes go; the module keeps its templates, which the next sync's Plan finds
    // unplaced and reads back.
    for (const store::Placement& placement : store.Placements(module.id))
        store.RemovePlacement(module.id, placement.slot);
}

} // namespace fleet

/*
 * Writes a set of stored templates back into a module, then optionally reads each one back and
 * clears the module's other templates. RestoreTemplates runs Restorer's phases in order: WriteAll,
 * then VerifyAll, then RemoveOthers. Each phase returns false once Stop or End has recorded the
 * outcome, and every phase adds to one RestoreResult. SlotRanges and SlotList turn slot lists into
 * text.
 */
#include "ops/Restore.h"

#include <algorithm>
#include <set>

#include "ops/Command.h"
#include "ops/Describe.h"
#include "ops/Templates.h"
#include "ops/TransferSupport.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace ops {

namespace {

using detail::RefusalReason;
using detail::StopRequested;

bool RefusedWith(const Answer& answer, std::uint8_t code)
{
    // The module's result code is taken from the low byte of wDat.
    return answer.outcome == Outcome::Refused && (answer.wDat & 0xFF) == code;
}

Answer ClearSlot(ModuleSession& session, int n)
{
    return RunCommand(session, CMD_CLEAR_TEMPLATE, WordParam(n), nullptr);
}

class Restorer
{
public:
    Restorer(ModuleSession& session, const TemplateSet& set, const RestoreOptions& options,
             const RestoreCallback& onStep, const std::atomic<bool>* stop)
        : m_session(session), m_set(set), m_removeOthers(options.removeOthers),
          m_keep(options.keep.begin(), options.keep.end()), m_onStep(onStep), m_stop(stop)
    {
        // m_inSet marks the slots the set owns, which the slot scans and MayClear consult.
        for (const StoredTemplate& stored : set)
            m_inSet.insert(stored.slot);
    }

    // False when the run ended (result says how).
    bool WriteAll()
    {
        RestoreStep step;
        step.nTotal = static_cast<int>(m_set.size());
        for (std::size_t i = 0; i < m_set.size(); ++i) {
            const StoredTemplate& stored = m_set[i];
            // The stop flag is checked before each write, and Stop(i) lists slot i and every later
            // one as not tried.
            if (StopRequested(m_stop))
                return Stop(i);
            Answer written;
            if (!WriteOne(stored, &written))
                return End(written, stored.slot, i);
            // A refusal does not end the run. The slot goes into both notWritten, with its reason,
            // and refused, and the next template is tried.
            if (!written.Ok()) {
                m_result.notWritten.push_back({stored.slot, RefusalReason(written)});
                m_result.refused.push_back(stored.slot);
                continue;
            }
            m_result.written.push_back(stored.slot);
            // WriteOne will not clear a duplicate sitting in a slot this run has already filled.
            m_written.insert(stored.slot);
            step.nTemplateNo = stored.slot;
            step.nDone = static_cast<int>(m_result.written.size());
            step.nBytes += stored.record.size();
            if (m_onStep)
                m_onStep(step);
        }
        return true;
    }

    bool VerifyAll()
    {
        m_result.phase = RestorePhase::Verifying;
        RestoreStep step;
        step.phase = RestorePhase::Verifying;
        step.nTotal = static_cast<int>(m_result.written.size());
        TemplateRecord record;
        for (const int n : m_result.written) {
            // Every write was tried by now, so nothing is listed as not tried.
            if (StopRequested(m_stop))
                return Stop(m_set.size());
            const Answer read = ReadTemplate(m_session, n, &record);
            // Only a communication or unsupported answer ends verification; a refusal to read
            // counts as a mismatch carrying its reason.
            if (read.outcome == Outcome::Communication || read.outcome == Outcome::Unsupported)
                return End(read, n, m_set.size());
            const std::vector<std::uint8_t>& sent = Stored(n).record;
            // The module keeps the record in force: a longer file went out cut to it.
            if (!read.Ok())
                m_result.mismatched.push_back({n, RefusalReason(read)});
            else if (sent.size() < record.size() || !std::equal(record.begin(), record.end(), sent.begin()))
                m_result.mismatched.push_back({n, {}});
            else
                m_result.equal.push_back(n);
            step.nTemplateNo = n;
            ++step.nDone;
            step.nBytes += record.size();
            if (m_onStep)
                m_onStep(step);
        }
        m_result.verified = true;
        return true;
    }

    // The module's templates outside the set: found by their status, as many as the enrolled
    // count says there are beyond the set, and cleared one by one.
    bool RemoveOthers()
    {
        m_result.phase = RestorePhase::Removing;
        const Answer count = RunCommand(m_session, CMD_GET_ENROLL_COUNT, {}, nullptr);
        if (!count.Ok())
            return End(count, 0, m_set.size());
        RestoreStep step;
        step.phase = RestorePhase::Removing;
        // If the module counts 10 and 7 were written, 3 others are sought, and the scan stops once
        // 3 are found. Kept templates count toward nTotal but never toward nDone.
        int extra = static_cast<int>(count.wDat) - static_cast<int>(m_result.written.size());
        step.nTotal = std::max(extra, 0);
        // Set slots are skipped without a query, including those whose write was refused.
        for (int n = 1; n <= m_session.nMaxTemplateNo && extra > 0; ++n) {
            if (m_inSet.count(n))
                continue;
            if (StopRequested(m_stop))
                return Stop(m_set.size());
            const Answer status = RunCommand(m_session, CMD_GET_TEMPLATE_STATUS, WordParam(n), nullptr);
            if (!status.Ok())
                return End(status, n, m_set.size());
            // A zero status is passed over as an empty slot.
            if (status.wDat == 0)
                continue;
            if (m_keep.count(n)) {
                --extra; // held, and kept
                continue;
            }
            const Answer cleared = ClearSlot(m_session, n);
            if (!cleared.Ok())
                return End(cleared, n, m_set.size());
            m_result.removed.push_back(n);
            --extra;
            step.nTemplateNo = n;
            ++step.nDone;
            if (m_onStep)
                m_onStep(step);
        }
        return true;
    }

    RestoreResult& Result() { return m_result; }

private:
    // Writes one template; a slot that holds one is cleared first, and a duplicate in a slot
    // this run has not written yet is moved out of the way. False on a communication failure
    // (*answer says it); a refusal is true with *answer refused.
    bool WriteOne(const StoredTemplate& stored, Answer* answer)
    {
        // Each kind of clearing is tried at most once, so the loop makes at most three writes.
        bool clearedSlot = false, clearedDuplicate = false;
        for (;;) {
            *answer = WriteTemplate(m_session, stored.slot, stored.record);
            if (answer->outcome == Outcome::Communication || answer->outcome == Outcome::Unsupported)
                return false;
            int toClear = 0;
            if (!clearedSlot && RefusedWith(*answer, RESULT_TEMPLATE_EXISTS)) {
                clearedSlot = true;
                toClear = stored.slot;
            } else if (!clearedDuplicate && RefusedWith(*answer, RESULT_DUPLICATED_ID) &&
                       answer->wDat2 != stored.slot && !m_written.count(answer->wDat2)) {
                if (!MayClear(answer->wDat2)) {
                    m_result.duplicatesKept.push_back({stored.slot, answer->wDat2});
                    return true; // the write's refusal stands
                }
                clearedDuplicate = true;
                toClear = answer->wDat2;
            } else {
                return true;
            }
            const Answer cleared = ClearSlot(m_session, toClear);
            if (cleared.outcome == Outcome::Communication) {
                *answer = cleared;
                return false;
            }
            // A failed clear leaves the write's refusal as the answer.
            if (!cleared.Ok())
                return true; // the write's refusal stands
            // A cleared slot of the set is not listed as removed, since the set will write it.
            if (toClear != stored.slot && !m_inSet.count(toClear))
                m_result.removed.push_back(toClear);
        }
    }

    // A slot outside the set is cleared only when the module's other templates are to go, and
    // never when the backup could not save it; a slot of the set is written over anyway.
    bool MayClear(int slot) const
    {
        return !m_keep.count(slot) && (m_inSet.count(slot) || m_removeOthers);
    }

    const StoredTemplate& Stored(int n) const
    {
        // Called only with slots from m_result.written, each taken from the set, so the search
        // always finds a match.
        return *std::find_if(m_set.begin(), m_set.end(),
                             [n](const StoredTemplate& t) { return t.slot == n; });
    }

    // Every template of the set from index `from` on was not tried.
    void NotTried(std::size_t from)
    {
        for (std::size_t i = from; i < m_set.size(); ++i)
            m_result.notWritten.push_back({m_set[i].slot, {}});
        // Sorted so that refused and untried slots appear together in slot order.
        std::sort(m_result.notWritten.begin(), m_result.notWritten.end(),
                  [](const SlotNote& a, const SlotNote& b) { return a.slot < b.slot; });
    }

    bool Stop(std::size_t notTriedFrom)
    {
        m_result.outcome = Outcome::Stopped;
        NotTried(notTriedFrom);
        return false;
    }

    // Ended on the answer of slot n; the set from index `from` on was not written (the slot in
    // flight included).
    bool End(const Answer& answer, int n, std::size_t from)
    {
        // An answer that arrived as Done yet ended the run is reported as Refused.
        m_result.outcome = answer.outcome == Outcome::Done ? Outcome::Refused : answer.outcome;
        m_result.answer = answer;
        // Zero when the enrolled count itself failed.
        m_result.nStoppedAt = n;
        NotTried(from);
        return false;
    }

    ModuleSession& m_session;
    const TemplateSet& m_set;
    const bool m_removeOthers;
    const std::set<int> m_keep;
    const RestoreCallback& m_onStep;
    const std::atomic<bool>* m_stop;
    std::set<int> m_inSet;
    std::set<int> m_written;
    RestoreResult m_result;
};

} // namespace

RestoreResult RestoreTemplates(ModuleSession& session, const TemplateSet& set,
                               const RestoreOptions& options, const RestoreCallback& onStep,
                               const std::atomic<bool>* stop)
{
    Restorer restorer(session, set, options, onStep, stop);
    if (!restorer.WriteAll())
        return std::move(restorer.Result());
    if (options.verify && !restorer.VerifyAll())
        return std::move(restorer.Result());
    RestoreResult& result = restorer.Result();
    if (!options.removeOthers)
        return std::move(result);
    // Any refused, untried or mismatched slot blocks removal. Without verification, mismatched
    // stays empty.
    if (!result.notWritten.empty() || !result.mismatched.empty()) {
        result.removalSkipped = true;
        return std::move(result);
    }
    restorer.RemoveOthers();
    return std::move(restorer.Result());
}

// Expects ascending slots: {1,2,3,7,9,10} gives "1-3, 7, 9-10", and an empty list gives "".
std::string SlotRanges(const std::vector<int>& slots)
{
    std::string text;
    for (std::size_t i = 0; i < slots.size();) {
        std::size_t j = i;
        while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(slots[i]);
        if (j > i)
            text += "-" + std::to_string(slots[j]);
        i = j + 1;
    }
    return text;
}

std::string SlotList(const std::vector<int>& slots)
{
    // Passes the slot count and the ranges text to the IDS_SLOT_LIST format.
    return FormatCountStr(IDS_SLOT_LIST, static_cast<long long>(slots.size()), SlotRanges(slots).c_str());
}

} // namespace ops

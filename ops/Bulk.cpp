#include "ops/Bulk.h"

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "data/TemplateFile.h"
#include "ops/Command.h"
#include "ops/Describe.h"
#include "ops/TemplateSize.h"
#include "ops/Templates.h"
#include "ops/TransferSupport.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace ops {

namespace {

bool StopRequested(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

std::vector<std::uint8_t> WordParam(int value)
{
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF)};
}

std::string SystemReason(int err)
{
    return std::strerror(err != 0 ? err : EIO);
}

// Ends a bulk transfer on the answer of the command that failed at template n.
BulkResult& EndOn(BulkResult& result, const Answer& answer, int n)
{
    result.outcome = answer.outcome;
    result.answer = answer;
    result.nStoppedAt = n;
    return result;
}

void NotMoved(BulkResult& result, int n, std::string reason)
{
    result.notMoved.push_back(n);
    result.notMovedReason.push_back(std::move(reason));
}

// The module's words for a refused Read or Write Template.
std::string RefusalReason(const Answer& answer)
{
    std::string text = GetErrorMessage(answer.wDat);
    if (answer.wDat == RESULT_DUPLICATED_ID)
        text += " " + std::to_string(answer.wDat2);
    return text;
}

// The files saved are on disk once the folder is: when flushing it fails, they count as not
// saved.
void FlushSaved(const std::string& folder, BulkResult& result)
{
    if (result.moved.empty() || FlushFolder(folder))
        return;
    const std::string reason = SystemReason(errno);
    for (int n : result.moved)
        NotMoved(result, n, reason);
    result.moved.clear();
    // Back into template order, each number with its reason.
    std::vector<std::size_t> order(result.notMoved.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return result.notMoved[a] < result.notMoved[b]; });
    std::vector<int> numbers;
    std::vector<std::string> reasons;
    for (std::size_t i : order) {
        numbers.push_back(result.notMoved[i]);
        reasons.push_back(std::move(result.notMovedReason[i]));
    }
    result.notMoved = std::move(numbers);
    result.notMovedReason = std::move(reasons);
}

void Refused(const BulkHooks& hooks, const Answer& answer, int n)
{
    if (hooks.onRefused)
        hooks.onRefused(answer, n);
}

// --- Upload All ---------------------------------------------------------------------------------

// Upload All without the final flush of the folder.
BulkResult UploadInto(ModuleSession& session, const std::string& folder,
                      const BulkCallback& onStep, const std::atomic<bool>* stop,
                      const BulkHooks& hooks)
{
    BulkResult result;

    if (hooks.onBegin)
        hooks.onBegin();
    const Answer count = RunCommand(session, CMD_GET_ENROLL_COUNT, {}, nullptr);
    if (count.outcome == Outcome::Refused)
        Refused(hooks, count, 0);
    if (!count.Ok())
        return EndOn(result, count, 0);
    result.answer = count;
    int remaining = count.wDat;
    BulkStep step;
    step.nTotal = remaining;

    TemplateRecord record;
    for (int n = 1; n <= session.nMaxTemplateNo && remaining > 0; ++n) {
        if (StopRequested(stop)) {
            result.outcome = Outcome::Stopped;
            return result;
        }
        const Answer status = RunCommand(session, CMD_GET_TEMPLATE_STATUS, WordParam(n), nullptr);
        if (status.outcome == Outcome::Communication || status.outcome == Outcome::Unsupported)
            return EndOn(result, status, n);
        if (!status.Ok()) {
            Refused(hooks, status, n);
            continue; // the slot is skipped
        }
        if (status.wDat == 0)
            continue; // empty

        if (hooks.onReadCommand) {
            // The same packet ReadTemplate builds, standing where the caller can look at it.
            BuildCommandPacketWord(session.packetBuf, CMD_READ_TEMPLATE, static_cast<std::uint16_t>(n));
            hooks.onReadCommand(n);
        }
        const Answer read = ReadTemplate(session, n, &record);
        if (read.outcome == Outcome::Communication || read.outcome == Outcome::Unsupported)
            return EndOn(result, read, n);
        if (!read.Ok()) {
            Refused(hooks, read, n);
            NotMoved(result, n, RefusalReason(read));
            continue; // the count goes down only for a template read
        }
        --remaining;
        step.nTemplateNo = n;
        ++step.nRead;
        if (hooks.onRead)
            hooks.onRead(step);

        // Written whole and flushed to disk before the rename puts it in place; the folder
        // (the renames) is flushed once at the end.
        std::string error;
        if (!WriteTemplateFile(BulkTemplateFileName(folder, n), record.data(), record.size(),
                               &error, FileFlush::Deferred)) {
            NotMoved(result, n, error);
            continue;
        }
        result.moved.push_back(n);
        step.nDone = static_cast<int>(result.moved.size());
        step.nBytes += record.size();
        if (onStep)
            onStep(step);
    }
    return result;
}

} // namespace

BulkResult UploadAll(ModuleSession& session, const std::string& folderText,
                     const BulkCallback& onStep, const std::atomic<bool>* stop,
                     const BulkHooks& hooks)
{
    const std::string folder = folderText.empty() ? std::string(".") : folderText;
    BulkResult result = UploadInto(session, folder, onStep, stop, hooks);
    FlushSaved(folder, result);
    return result;
}

// --- Download All -------------------------------------------------------------------------------

bool CheckTemplateFolder(const ModuleSession& session, const std::string& folder,
                         std::vector<int>* numbers, std::string* problem, FileProblem* detail)
{
    FileProblem found;
    auto fail = [&](FileProblemKind kind, const std::string& path) {
        found.kind = kind;
        found.path = path;
        if (problem)
            *problem = path;
        if (detail)
            *detail = found;
        return false;
    };

    numbers->clear();
    // A folder that cannot be read would look empty: the module would be cleared for nothing.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        found.reason = SystemReason(errno);
        return fail(FileProblemKind::FolderUnreadable, folder);
    }
    ::close(dir);

    std::vector<std::uint8_t> buffer(TEMPLATE_BUF_SIZE);
    for (int n = 1; n <= session.nMaxTemplateNo; ++n) {
        const std::string path = BulkTemplateFileName(folder, n);
        if (!PathIsTaken(path))
            continue; // no file for this number
        std::size_t length = 0;
        int err = 0;
        const TemplateReadStatus status =
            ReadTemplateFile(path, buffer.data(), buffer.size(), &length, &err);
        if (status == TemplateReadStatus::OpenFailed) {
            if (err == 0)
                return fail(FileProblemKind::NotRegularFile, path);
            found.reason = SystemReason(err);
            return fail(FileProblemKind::Unreadable, path);
        }
        if (status == TemplateReadStatus::TooLong || !FitsBulkRecord(session, length)) {
            found.length = length;
            found.shortest = RecordSize(session);
            found.longest = TEMPLATE_BUF_SIZE;
            return fail(FileProblemKind::WrongSize, path);
        }
        numbers->push_back(n);
    }
    return true;
}

BulkResult DownloadAll(ModuleSession& session, const std::string& folder, bool clearFirst,
                       const BulkCallback& onStep, const std::atomic<bool>* stop,
                       const BulkHooks& hooks)
{
    BulkResult result;
    // Every file goes out with the template size in force: refuse before anything is cleared
    // when that size cannot be sent.
    if (!CanSendTemplate(session, CMD_WRITE_TEMPLATE, session.nTemplateSize)) {
        result.outcome = Outcome::Refused;
        result.answer = detail::LocalRefusal(CMD_WRITE_TEMPLATE, RESULT_INVALID_PARAMETER);
        return result;
    }
    std::vector<int> numbers;
    if (!CheckTemplateFolder(session, folder, &numbers, &result.fileProblem, &result.problem)) {
        result.outcome = Outcome::Refused;
        result.answer = detail::LocalRefusal(HOST_DOWNLOAD_ALL_TEMPLATES, RESULT_INVALID_PARAMETER);
        return result;
    }
    if (StopRequested(stop)) {
        result.outcome = Outcome::Stopped;
        return result;
    }
    if (hooks.onBegin)
        hooks.onBegin();
    if (clearFirst) {
        const Answer cleared = RunCommand(session, CMD_CLEAR_ALL_TEMPLATE, {}, nullptr);
        if (cleared.outcome == Outcome::Refused)
            Refused(hooks, cleared, 0);
        if (!cleared.Ok())
            return EndOn(result, cleared, 0);
    }

    const std::size_t recordBytes = RecordSize(session);
    std::vector<std::uint8_t> buffer(TEMPLATE_BUF_SIZE);
    BulkStep step;
    step.nTotal = static_cast<int>(numbers.size());
    for (int n : numbers) {
        if (StopRequested(stop)) {
            result.outcome = Outcome::Stopped;
            return result;
        }
        // Read again: the file may have changed since the check.
        std::size_t length = 0;
        int err = 0;
        const TemplateReadStatus status = ReadTemplateFile(
            BulkTemplateFileName(folder, n), buffer.data(), buffer.size(), &length, &err);
        if (status == TemplateReadStatus::OpenFailed) {
            NotMoved(result, n, err ? SystemReason(err) : LoadStr(IDS_NOT_REGULAR_FILE));
            continue;
        }
        if (status == TemplateReadStatus::TooLong) {
            NotMoved(result, n, FormatStr(IDS_TEMPLATE_FILE_TOO_LONG, static_cast<int>(length),
                                          static_cast<int>(TEMPLATE_BUF_SIZE)));
            continue;
        }
        if (length < recordBytes) {
            NotMoved(result, n, length == 0 ? LoadStr(IDS_TEMPLATE_FILE_EMPTY)
                                            : FormatStr(IDS_TEMPLATE_FILE_TOO_SHORT,
                                                        static_cast<int>(length),
                                                        static_cast<int>(recordBytes)));
            continue;
        }
        // Only the record in force goes out; the template size stays as it is.
        const TemplateRecord record(buffer.begin(), buffer.begin() + static_cast<long>(recordBytes));
        Answer written = WriteTemplate(session, n, record);
        if (!clearFirst && written.outcome == Outcome::Refused &&
            (written.wDat & 0xFF) == RESULT_TEMPLATE_EXISTS) {
            const Answer cleared = RunCommand(session, CMD_CLEAR_TEMPLATE, WordParam(n), nullptr);
            if (cleared.outcome == Outcome::Communication)
                return EndOn(result, cleared, n);
            if (cleared.Ok())
                written = WriteTemplate(session, n, record);
        }
        if (written.outcome == Outcome::Communication || written.outcome == Outcome::Unsupported)
            return EndOn(result, written, n);
        if (!written.Ok()) {
            Refused(hooks, written, n);
            NotMoved(result, n, RefusalReason(written));
            continue;
        }
        result.moved.push_back(n);
        step.nTemplateNo = n;
        step.nDone = static_cast<int>(result.moved.size());
        step.nBytes += recordBytes;
        if (onStep)
            onStep(step);
    }
    return result;
}

} // namespace ops

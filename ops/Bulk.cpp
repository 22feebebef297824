#include "ops/Bulk.h"

#include <algorithm>
#include <optional>
#include <cerrno>
#include <numeric>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/TemplateFile.h"
#include "ops/BackupFolder.h"
#include "ops/Command.h"
#include "ops/Describe.h"
#include "ops/Manifest.h"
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

using detail::RefusalReason;
using detail::StopRequested;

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

void Refused(const BulkHooks& hooks, const Answer& answer, int n)
{
    if (hooks.onRefused)
        hooks.onRefused(answer, n);
}

// The numbered names (digits + ".fpt") of a folder, in name order; false with the system's
// error number in *err when the folder cannot be listed.
bool ListNumberedNames(const std::string& folder, std::vector<std::string>* names, int* err)
{
    names->clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        *err = errno;
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir))
        if (IsNumberedFileName(entry->d_name))
            names->push_back(entry->d_name);
    *err = errno;
    ::closedir(dir);
    std::sort(names->begin(), names->end());
    return *err == 0;
}

// Only a regular file (or a link, which is removed, not followed) goes: anything else at the
// name is left for the manifest's writer to refuse.
void RemoveStaleManifest(const std::string& folder)
{
    const std::string path = ManifestPath(folder);
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(path.c_str());
}

} // namespace

void detail::MarkNotSaved(BulkResult& result, const std::vector<RecordWriter::Failure>& failures)
{
    if (failures.empty())
        return;
    for (const RecordWriter::Failure& failure : failures) {
        std::erase(result.moved, failure.n);
        NotMoved(result, failure.n, failure.reason);
    }
    // Back into template order, each number with its reason.
    std::vector<std::size_t> order(result.notMoved.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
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

// --- Upload All ---------------------------------------------------------------------------------

BulkResult ReadAllTemplates(ModuleSession& session, const RecordSink& sink,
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
    result.nEnrolled = count.wDat;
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

        std::string error;
        if (!sink(n, record, &error)) {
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

BulkResult UploadAll(ModuleSession& session, const std::string& folderText,
                     const BulkCallback& onStep, const std::atomic<bool>* stop,
                     const BulkHooks& hooks, const std::string& deviceName)
{
    const std::string folder = folderText.empty() ? std::string(".") : folderText;
    Manifest manifest;
    bool staleManifestGone = false;
    // Each file is put in place beside the transfer (RecordWriter): whole, on disk before its
    // name, the folder's names flushed at the end, also after a stop or a failed answer; a file
    // that fails there counts as not saved. Hashed from the bytes in memory.
    RecordWriter writer;
    const RecordSink toFile = [&](int n, const TemplateRecord& record, std::string* error) {
        if (!staleManifestGone) {
            // An older backup's manifest would claim the new files as its own.
            staleManifestGone = true;
            RemoveStaleManifest(folder);
        }
        if (!writer.Write(n, BulkTemplateFileName(folder, n), record, error))
            return false;
        manifest.files.push_back(
            {TemplateFileName(n), n, record.size(), Sha256Hex(record.data(), record.size())});
        return true;
    };
    BulkResult result = ReadAllTemplates(session, toFile, onStep, stop, hooks);
    detail::MarkNotSaved(result, writer.Finish(folder));
    // Stopped or failed: no whole backup. Nothing could be saved (no folder there): none either.
    if (result.outcome != Outcome::Done || (result.moved.empty() && !result.notMoved.empty()))
        return result;
    if (!staleManifestGone)
        RemoveStaleManifest(folder);
    // Files that did not reach the disk are no part of the backup.
    std::erase_if(manifest.files, [&](const ManifestFile& file) {
        return std::find(result.moved.begin(), result.moved.end(), file.slot) == result.moved.end();
    });
    // The folder may hold numbered files of an older backup that this one did not replace: they
    // stay (they are the user's), but the manifest names them and does not call the folder
    // complete, so that no restore takes them for the module's templates. What stands at the
    // name of a slot not saved is told with that slot.
    std::vector<std::string> present;
    int listError = 0;
    if (!ListNumberedNames(folder, &present, &listError)) {
        result.manifestError = SystemReason(listError);
        return result;
    }
    std::vector<std::string> ownNames;
    for (const ManifestFile& file : manifest.files)
        ownNames.push_back(file.name);
    for (int n : result.notMoved)
        ownNames.push_back(TemplateFileName(n));
    std::sort(ownNames.begin(), ownNames.end());
    std::set_difference(present.begin(), present.end(), ownNames.begin(), ownNames.end(),
                        std::back_inserter(result.notCovered));
    manifest.notCovered = result.notCovered;
    manifest.complete = result.notMoved.empty() && result.notCovered.empty();
    for (std::size_t i = 0; i < result.notMoved.size(); ++i)
        manifest.notSaved.push_back({result.notMoved[i], result.notMovedReason[i]});
    manifest.deviceName = deviceName.empty() ? session.strDeviceName : deviceName;
    manifest.model = session.strDeviceName;
    manifest.templateSize = session.nTemplateSize;
    WriteManifest(folder, manifest, &result.manifestError);
    return result;
}

// --- Download All -------------------------------------------------------------------------------

bool ScanNumberedFiles(const std::string& folder, int maxNumber, std::vector<int>* numbers,
                       FileProblem* problem)
{
    numbers->clear();
    // A folder that cannot be read would look empty: the module would be cleared for nothing.
    std::vector<std::string> names;
    int err = 0;
    if (!ListNumberedNames(folder, &names, &err)) {
        problem->kind = FileProblemKind::FolderUnreadable;
        problem->path = folder;
        problem->reason = SystemReason(err);
        return false;
    }
    for (const std::string& name : names) {
        const std::string digits = name.substr(0, name.size() - 4);
        const int n = digits.size() > 9 ? -1 : std::stoi(digits);
        if (n < 1 || n > maxNumber || name != TemplateFileName(n)) {
            // The first such name in name order.
            problem->kind = FileProblemKind::OutOfRange;
            problem->path = folder + "/" + name;
            problem->longest = static_cast<std::size_t>(std::max(maxNumber, 0));
            return false;
        }
        numbers->push_back(n);
    }
    std::sort(numbers->begin(), numbers->end());
    return true;
}

namespace {

// True unless the folder's manifest names another model or template size than the module's
// (then *found says which). A manifest that cannot be read or is no manifest says nothing: the
// window takes folders of any origin, and checks their files one by one.
bool ManifestOfThisModel(const ModuleSession& session, const std::string& folder, FileProblem* found)
{
    std::string text;
    std::string error;
    Manifest manifest;
    if (ReadSmallFile(ManifestPath(folder), MANIFEST_LIMIT, &text, &error) != SmallFileStatus::Ok ||
        !ParseManifest(text, &manifest, &error))
        return true;
    const bool otherModel = !manifest.model.empty() && manifest.model != session.strDeviceName;
    if (!otherModel && manifest.templateSize == session.nTemplateSize)
        return true;
    found->length = static_cast<std::uint64_t>(std::max(manifest.templateSize, 0));
    found->shortest = static_cast<std::size_t>(std::max(session.nTemplateSize, 0));
    found->manifestModel = manifest.model;
    found->moduleModel = session.strDeviceName;
    return false;
}

} // namespace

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

    if (!ManifestOfThisModel(session, folder, &found))
        return fail(FileProblemKind::OtherModel, ManifestPath(folder));
    if (!ScanNumberedFiles(folder, session.nMaxTemplateNo, numbers, &found))
        return fail(found.kind, found.path);

    std::vector<std::uint8_t> buffer(TEMPLATE_BUF_SIZE);
    for (int n : *numbers) {
        const std::string path = BulkTemplateFileName(folder, n);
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
        // A longer file is of another model: cut to this module's record, it would go in as a
        // broken template.
        if (length != RecordSize(session)) {
            found.length = length;
            found.shortest = RecordSize(session);
            return fail(FileProblemKind::RecordSize, path);
        }
    }
    return true;
}

namespace {

// The file of slot n read again (it may have changed since the check): exactly the record in
// force goes out, the template size stays as it is. Nothing, with the reason noted as not
// moved, when the file no longer serves.
std::optional<TemplateRecord> ReadRecordAgain(const std::string& folder, int n,
                                              std::size_t recordBytes,
                                              std::vector<std::uint8_t>& buffer, BulkResult& result)
{
    std::size_t length = 0;
    int err = 0;
    const TemplateReadStatus status = ReadTemplateFile(BulkTemplateFileName(folder, n), buffer.data(),
                                                       buffer.size(), &length, &err);
    if (status == TemplateReadStatus::OpenFailed) {
        NotMoved(result, n, err ? SystemReason(err) : LoadStr(IDS_NOT_REGULAR_FILE));
        return std::nullopt;
    }
    if (status == TemplateReadStatus::TooLong) {
        NotMoved(result, n, FormatStr(IDS_TEMPLATE_FILE_TOO_LONG, static_cast<int>(length),
                                      static_cast<int>(TEMPLATE_BUF_SIZE)));
        return std::nullopt;
    }
    if (length < recordBytes) {
        NotMoved(result, n, length == 0 ? LoadStr(IDS_TEMPLATE_FILE_EMPTY)
                                        : FormatStr(IDS_TEMPLATE_FILE_TOO_SHORT,
                                                    static_cast<int>(length),
                                                    static_cast<int>(recordBytes)));
        return std::nullopt;
    }
    if (length != recordBytes) {
        NotMoved(result, n, FormatStr(IDS_TEMPLATE_FILE_WRONG_SIZE, static_cast<int>(length),
                                      static_cast<int>(recordBytes)));
        return std::nullopt;
    }
    return TemplateRecord(buffer.begin(), buffer.begin() + static_cast<long>(recordBytes));
}

// Writes slot n. When the module was not cleared first, a slot already taken is cleared and
// written again; a clear that breaks the line is the answer given back. *dataSent tells whether
// the record's data went out in the last write tried.
Answer WriteReplacing(ModuleSession& session, int n, const TemplateRecord& record, bool clearFirst,
                      bool* dataSent)
{
    TransferHooks hooks;
    hooks.onFirstData = [dataSent] { *dataSent = true; };
    *dataSent = false;
    const Answer written = WriteTemplate(session, n, record, hooks);
    if (clearFirst || written.outcome != Outcome::Refused ||
        (written.wDat & 0xFF) != RESULT_TEMPLATE_EXISTS)
        return written;
    *dataSent = false;
    const Answer cleared = RunCommand(session, CMD_CLEAR_TEMPLATE, WordParam(n), nullptr);
    if (cleared.outcome == Outcome::Communication)
        return cleared;
    return cleared.Ok() ? WriteTemplate(session, n, record, hooks) : written;
}

} // namespace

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
        const std::optional<TemplateRecord> record =
            ReadRecordAgain(folder, n, recordBytes, buffer, result);
        if (!record)
            continue;
        bool dataSent = false;
        const Answer written = WriteReplacing(session, n, *record, clearFirst, &dataSent);
        if (written.outcome == Outcome::Communication || written.outcome == Outcome::Unsupported) {
            // The record went out and no valid answer came: the module may have stored it.
            if (written.outcome == Outcome::Communication && dataSent)
                result.nUncertain = n;
            return EndOn(result, written, n);
        }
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

/*
 * Loads a backup folder into memory for a restore, checking every file before the caller sends
 * anything. LoadBackupFolder runs the checks in a fixed order: scan, manifest template size, read
 * the files, record size, manifest presence and completeness, then match against the manifest.
 * Each failing check stops at the first problem, recorded by Fail or Mismatch, both of which
 * return false so callers can return them directly. ReadSmallFile is the single reader for both
 * the numbered files and the manifest.
 */
#include "ops/BackupFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "files/TemplateFile.h"
#include "ops/TemplateSize.h"
#include "ops/Templates.h"
#include "protocol/Session.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace ops {

namespace {

// Sets only the kind and path. Callers fill reason, length and bounds before calling.
bool Fail(FileProblem* problem, FileProblemKind kind, const std::string& path)
{
    problem->kind = kind;
    problem->path = path;
    return false;
}

bool Mismatch(FileProblem* problem, ManifestMismatch how, const std::string& path)
{
    problem->mismatch = how;
    return Fail(problem, FileProblemKind::NotAsManifest, path);
}

// Every numbered file read once, checked as Download All checks it.
bool ReadNumberedFiles(const ModuleSession& session, const std::string& folder,
                       const std::vector<int>& numbers, TemplateSet* set, FileProblem* problem)
{
    for (const int n : numbers) {
        const std::string path = BulkTemplateFileName(folder, n);
        StoredTemplate stored;
        stored.slot = n;
        std::string text;
        std::uint64_t length = 0;
        // The buffer size is the upper limit. On Unreadable, ReadSmallFile has already put the
        // system's reason into problem->reason.
        switch (ReadSmallFile(path, TEMPLATE_BUF_SIZE, &text, &problem->reason, &length)) {
        case SmallFileStatus::Ok:
            break;
        case SmallFileStatus::NotRegularFile:
            return Fail(problem, FileProblemKind::NotRegularFile, path);
        case SmallFileStatus::Unreadable:
            return Fail(problem, FileProblemKind::Unreadable, path);
        case SmallFileStatus::TooLong:
            // The length reported is the file's size from fstat, alongside the range that would
            // have been accepted.
            problem->length = length;
            problem->shortest = RecordSize(session);
            problem->longest = TEMPLATE_BUF_SIZE;
            return Fail(problem, FileProblemKind::WrongSize, path);
        }
        // A file within the buffer limit can still have a length Download All rejects. It is
        // reported with the same range.
        if (!FitsBulkRecord(session, text.size())) {
            problem->length = text.size();
            problem->shortest = RecordSize(session);
            problem->longest = TEMPLATE_BUF_SIZE;
            return Fail(problem, FileProblemKind::WrongSize, path);
        }
        stored.record.assign(text.begin(), text.end());
        set->push_back(std::move(stored));
    }
    return true;
}

// Every file the manifest names is there, whole and unchanged, and no other file is but those
// it names as no part of the backup, which leave the set.
bool MatchManifest(const std::string& folder, const Manifest& manifest, TemplateSet* set,
                   FileProblem* problem)
{
    // Files the manifest names as not covered leave the set first, so they are neither looked up
    // nor counted as unlisted.
    std::erase_if(*set, [&](const StoredTemplate& stored) {
        return std::find(manifest.notCovered.begin(), manifest.notCovered.end(),
                         TemplateFileName(stored.slot)) != manifest.notCovered.end();
    });
    // Slots named by the manifest, used afterwards to find files it does not list.
    std::set<int> listed;
    for (const ManifestFile& expected : manifest.files) {
        const std::string path = folder + "/" + expected.name;
        listed.insert(expected.slot);
        const auto found = std::find_if(set->begin(), set->end(), [&](const StoredTemplate& t) {
            return t.slot == expected.slot;
        });
        if (found == set->end())
            return Mismatch(problem, ManifestMismatch::Missing, path);
        // For SizeDiffers, length holds the actual size and longest holds the manifest's size.
        if (found->record.size() != expected.size) {
            problem->length = found->record.size();
            problem->longest = expected.size;
            return Mismatch(problem, ManifestMismatch::SizeDiffers, path);
        }
        if (Sha256Hex(found->record.data(), found->record.size()) != expected.sha256)
            return Mismatch(problem, ManifestMismatch::HashDiffers, path);
    }
    // Anything still in the set that the manifest did not list is Unlisted, even if every listed
    // file matched.
    for (const StoredTemplate& stored : *set)
        if (!listed.count(stored.slot))
            return Mismatch(problem, ManifestMismatch::Unlisted,
                            BulkTemplateFileName(folder, stored.slot));
    return true;
}

// The manifest read and parsed; false with ManifestUnusable in *problem.
bool ReadManifest(const std::string& path, Manifest* manifest, FileProblem* problem)
{
    std::string text;
    switch (ReadSmallFile(path, MANIFEST_LIMIT, &text, &problem->reason)) {
    case SmallFileStatus::Ok:
        break;
    case SmallFileStatus::NotRegularFile:
        // Neither of these cases has a system reason of its own, so one is supplied: the string
        // table's text, or the EFBIG text.
        problem->reason = LoadStr(IDS_NOT_REGULAR_FILE);
        return Fail(problem, FileProblemKind::ManifestUnusable, path);
    case SmallFileStatus::TooLong:
        problem->reason = std::strerror(EFBIG);
        return Fail(problem, FileProblemKind::ManifestUnusable, path);
    case SmallFileStatus::Unreadable:
        return Fail(problem, FileProblemKind::ManifestUnusable, path);
    }
    if (!ParseManifest(text, manifest, &problem->reason))
        return Fail(problem, FileProblemKind::ManifestUnusable, path);
    return true;
}

// A backup of another template size: its files cannot be written as they are (shorter ones not
// at all), and the manifest names the model they came from.
bool OtherTemplateSize(const ModuleSession& session, const Manifest& manifest, const std::string& path,
                       FileProblem* problem)
{
    // A negative template size in the manifest is clamped to 0 before conversion to unsigned.
    problem->length = static_cast<std::uint64_t>(std::max(manifest.templateSize, 0));
    problem->shortest = static_cast<std::size_t>(session.nTemplateSize);
    problem->backupModel = manifest.model;
    problem->moduleModel = session.strDeviceName;
    return Fail(problem, FileProblemKind::TemplateSize, path);
}

} // namespace

SmallFileStatus ReadSmallFile(const std::string& path, std::size_t limit, std::string* text,
                              std::string* error, std::uint64_t* length)
{
    text->clear();
    // No link followed, no wait on a FIFO; anything but a regular file is refused after fstat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP)
            return SmallFileStatus::NotRegularFile;
        *error = std::strerror(errno);
        return SmallFileStatus::Unreadable;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return SmallFileStatus::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return SmallFileStatus::NotRegularFile;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried rather than treated as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = std::strerror(errno);
            ::close(fd);
            return SmallFileStatus::Unreadable;
        }
        if (got == 0)
            break;
        // The check happens before appending, so a file of exactly limit bytes is Ok. With limit
        // 100, reads of 60 then 41 bytes give 101 and TooLong.
        if (text->size() + static_cast<std::size_t>(got) > limit) {
            // The length reported comes from fstat at open, not from the bytes read.
            if (length)
                *length = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
            text->clear();
            ::close(fd);
            return SmallFileStatus::TooLong;
        }
        text->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return SmallFileStatus::Ok;
}

bool LoadBackupFolder(const ModuleSession& session, const std::string& folder, bool force,
                      TemplateSet* set, FileProblem* problem, Manifest* manifestOut)
{
    // Outputs are reset so that nothing from an earlier call remains.
    set->clear();
    *problem = FileProblem{};
    std::vector<int> numbers;
    // ScanNumberedFiles fills *problem itself on failure.
    if (!ScanNumberedFiles(folder, session.nMaxTemplateNo, &numbers, problem))
        return false;

    const std::string manifestPath = ManifestPath(folder);
    struct stat st{};
    // lstat counts a link named manifest.json as present. ReadSmallFile then refuses it as not a
    // regular file.
    const bool hasManifest = ::lstat(manifestPath.c_str(), &st) == 0;
    if (!hasManifest && errno != ENOENT) {
        problem->reason = std::strerror(errno);
        return Fail(problem, FileProblemKind::ManifestUnusable, manifestPath);
    }
    // A manifest that names another template size says what the files are before their sizes
    // would: another model's backup.
    Manifest manifest;
    // A manifest read failure is held back here. Problems with the numbered files are told first,
    // and this one only at the manifest check below.
    FileProblem manifestProblem;
    const bool manifestRead = hasManifest && ReadManifest(manifestPath, &manifest, &manifestProblem);
    // Without force, any size difference is refused. With force, only a smaller manifest size is
    // refused: module 498 with manifest 384 is refused, while manifest 512 passes.
    if (manifestRead && manifest.templateSize != session.nTemplateSize &&
        (!force || manifest.templateSize < session.nTemplateSize))
        return OtherTemplateSize(session, manifest, manifestPath, problem);

    if (!ReadNumberedFiles(session, folder, numbers, set, problem))
        return false;
    // A manifest without numbered files goes on, and MatchManifest reports any listed file as
    // Missing.
    if (set->empty() && !hasManifest)
        return Fail(problem, FileProblemKind::NoTemplateFile, folder);
    if (!force) {
        // Without force, every record must be exactly the module's record size.
        const std::size_t record = RecordSize(session);
        for (const StoredTemplate& stored : *set)
            if (stored.record.size() != record) {
                problem->length = stored.record.size();
                problem->shortest = record;
                return Fail(problem, FileProblemKind::RecordSize,
                            BulkTemplateFileName(folder, stored.slot));
            }
    }
    if (!hasManifest)
        return force || Fail(problem, FileProblemKind::NoManifest, folder);
    if (!manifestRead) {
        *problem = manifestProblem;
        return false;
    }
    if (!manifest.complete && !force) {
        // Not whole only for the older files beside it: name the first of them still there.
        if (manifest.notSaved.empty() && !manifest.notCovered.empty()) {
            std::string first = manifest.notCovered.front();
            for (const std::string& name : manifest.notCovered)
                if (::lstat((folder + "/" + name).c_str(), &st) == 0) {
                    first = name;
                    break;
                }
            return Fail(problem, FileProblemKind::NotCovered, folder + "/" + first);
        }
        return Fail(problem, FileProblemKind::Incomplete, folder);
    }
    // Matching also runs with force, so a manifest's listings are always enforced once it has been
    // read.
    if (!MatchManifest(folder, manifest, set, problem))
        return false;
    // The manifest is handed out only after every check has passed.
    if (manifestOut)
        *manifestOut = std::move(manifest);
    return true;
}

} // namespace ops

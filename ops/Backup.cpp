#include "ops/Backup.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "ops/RecordWriter.h"
#include "ops/TransferSupport.h"
#include "protocol/Session.h"

namespace ops {

namespace {

std::string SystemText(const char* what, const std::string& path, int err)
{
    return std::string(what) + " " + path + ": " + std::strerror(err);
}

// folder without trailing separators, split into its parent and its name.
void SplitFolder(const std::string& folderText, std::string* parent, std::string* name)
{
    std::string folder = folderText;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.find_last_of('/');
    *parent = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    *name = slash == std::string::npos ? folder : folder.substr(slash + 1);
}

bool FsyncPath(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The private folder, made beside the target so that one rename can put the whole backup in its
// place. Where it cannot be there, it is made inside a target that exists: a target that is the
// root of another file system (a memory card's, a USB stick's) cannot be renamed over, nor reached
// by a rename from its parent's file system; and a parent may take no new entry while the target
// itself is writable. *inside tells which; false with *error when neither could be made.
bool MakeStage(const std::string& folder, const std::string& parent, const std::string& name,
               std::string* stage, bool* inside, std::string* error)
{
    struct stat target{}, above{};
    const bool targetIsFolder = ::stat(folder.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    *inside = targetIsFolder && ::stat(parent.c_str(), &above) == 0 && target.st_dev != above.st_dev;
    if (!*inside) {
        *stage = parent + "/." + name + ".partial-XXXXXX";
        if (::mkdtemp(stage->data()))
            return true;
        if (!targetIsFolder || (errno != EACCES && errno != EPERM)) {
            *error = SystemText("create", parent + "/." + name + ".partial-*", errno);
            return false;
        }
        *inside = true;
    }
    *stage = folder + "/.partial-XXXXXX";
    if (::mkdtemp(stage->data()))
        return true;
    *error = SystemText("create", folder + "/.partial-*", errno);
    return false;
}

// The gathered folder in the target's place: one rename when the target is absent or empty,
// else (or when gathered inside the target) the files one by one and the manifest last. False
// with *error; the target then holds nothing of this backup.
bool PutInPlace(const std::string& stage, bool inside, const std::string& folder,
                const std::string& parent, const Manifest& manifest, std::string* error)
{
    if (!inside) {
        if (::rename(stage.c_str(), folder.c_str()) == 0) {
            FsyncPath(parent); // the rename itself on disk
            return true;
        }
        if (errno != ENOTEMPTY && errno != EEXIST) {
            *error = SystemText("rename", folder, errno);
            return false;
        }
    }
    std::vector<std::string> moved;
    for (const ManifestFile& file : manifest.files) {
        const std::string to = folder + "/" + file.name;
        const bool taken = ::access(to.c_str(), F_OK) == 0;
        if (taken || ::rename((stage + "/" + file.name).c_str(), to.c_str()) != 0) {
            *error = SystemText("rename", to, taken ? EEXIST : errno);
            for (const std::string& movedName : moved)
                ::unlink((folder + "/" + movedName).c_str());
            return false;
        }
        moved.push_back(file.name);
    }
    FsyncPath(folder); // the files are in place before the manifest says so
    const std::string manifestPath = ManifestPath(folder);
    if (::rename(ManifestPath(stage).c_str(), manifestPath.c_str()) != 0) {
        *error = SystemText("rename", manifestPath, errno);
        for (const std::string& name : moved)
            ::unlink((folder + "/" + name).c_str());
        return false;
    }
    FsyncPath(folder);
    return true;
}

} // namespace

BackupResult GatherBackup(const std::string& folder, const BackupOptions& options,
                          const RecordSource& source, const std::function<void(Manifest&)>& describe)
{
    BackupResult result;
    std::string parent, name;
    SplitFolder(folder, &parent, &name);
    std::string stage;
    bool inside = false;
    if (!MakeStage(folder, parent, name, &stage, &inside, &result.folderError)) {
        result.read.outcome = Outcome::Refused;
        return result;
    }
    if (options.onStage)
        options.onStage(stage);
    auto dropStage = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(stage, ignored);
        if (options.onStage)
            options.onStage({});
    };

    Manifest& manifest = result.manifest;
    auto writer = std::make_unique<RecordWriter>();
    const RecordSink toStage = [&](int n, const std::vector<std::uint8_t>& record, std::string* error) {
        const std::string fileName = TemplateFileName(n);
        ++result.nRead;
        if (!writer->Write(n, stage + "/" + fileName, record, error))
            return false;
        manifest.files.push_back({fileName, n, record.size(), Sha256Hex(record.data(), record.size())});
        return true;
    };
    result.read = source(toStage);
    if (result.read.outcome != Outcome::Done) {
        writer.reset(); // what it still holds is dropped with the folder
        dropStage();
        return result;
    }
    // Every record on disk (or failed, and then not saved), the folder's names too.
    const std::vector<RecordWriter::Failure> failures = writer->Finish(stage);
    if (!failures.empty())
        result.diskRefused = failures.front();
    detail::MarkNotSaved(result.read, failures);
    std::erase_if(manifest.files, [&](const ManifestFile& file) {
        return std::find(result.read.moved.begin(), result.read.moved.end(), file.slot) ==
               result.read.moved.end();
    });

    manifest.complete = result.read.notMoved.empty();
    if (options.wholeOnly && !manifest.complete) {
        dropStage();
        return result;
    }
    for (std::size_t i = 0; i < result.read.notMoved.size(); ++i)
        manifest.notSaved.push_back({result.read.notMoved[i], result.read.notMovedReason[i]});
    describe(manifest);
    std::string error;
    // The records are on disk; the manifest (flushed itself) says so afterwards.
    if (!WriteManifest(stage, manifest, &error))
        result.folderError = "write " + ManifestPath(stage) + ": " + error;
    else if (PutInPlace(stage, inside, folder, parent, manifest, &result.folderError))
        result.published = true;
    if (!result.published)
        dropStage();
    else if (::access(stage.c_str(), F_OK) == 0)
        dropStage(); // emptied by the moves one by one
    else if (options.onStage)
        options.onStage({});
    return result;
}

BackupResult BackupToFolder(ModuleSession& session, const std::string& folder,
                            const BackupOptions& options, const BulkCallback& onStep,
                            const std::atomic<bool>* stop, const BulkHooks& hooks)
{
    return GatherBackup(
        folder, options,
        [&](const RecordSink& sink) { return ReadAllTemplates(session, sink, onStep, stop, hooks); },
        [&](Manifest& manifest) {
            manifest.deviceName = options.deviceName.empty() ? session.strDeviceName : options.deviceName;
            manifest.model = session.strDeviceName;
            manifest.templateSize = session.nTemplateSize;
        });
}

} // namespace ops

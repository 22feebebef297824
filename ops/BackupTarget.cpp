#include "ops/BackupTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ops/Bulk.h"
#include "ops/Describe.h"
#include "ops/Manifest.h"
#include "res/ResourceIds.h"

namespace ops {

namespace {

constexpr mode_t kFolderMode = 0700;

std::string CannotCreate(const std::string& path, int err)
{
    return FormatStr(IDS_CREATE_FOLDER_FAILED, path.c_str(), std::strerror(err));
}

// The parents of folder; folder itself is made by the backup when it is whole.
bool MakeParents(const std::string& folder, std::string* problem)
{
    std::size_t end = folder.size();
    while (end > 1 && folder[end - 1] == '/')
        --end;
    const std::size_t last = folder.rfind('/', end - 1);
    if (last == std::string::npos || last == 0)
        return true;
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, std::min(slash, last));
        if (!part.empty() && ::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            *problem = CannotCreate(part, errno);
            return false;
        }
        if (slash == std::string::npos || slash >= last)
            return true;
    }
}

// The parent of folder (without trailing separators).
std::string ParentOf(const std::string& folder)
{
    std::size_t end = folder.size();
    while (end > 1 && folder[end - 1] == '/')
        --end;
    const std::size_t last = folder.rfind('/', end - 1);
    return last == std::string::npos ? "." : last == 0 ? "/" : folder.substr(0, last);
}

// Whether the backup can be gathered and put in place where it will be: beside folder in its
// parent, or inside folder when it exists and is the root of another file system or its parent
// takes no new entry (as the backup chooses). A read-only file system, or a folder the user
// may not write, is told before the module is asked.
bool Writable(const std::string& folder, bool exists, std::string* problem)
{
    const std::string parent = ParentOf(folder);
    struct stat target{}, above{};
    const bool root = exists && ::stat(folder.c_str(), &target) == 0 && ::stat(parent.c_str(), &above) == 0 &&
                      target.st_dev != above.st_dev;
    int err = EACCES;
    if (!root) {
        if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
            return true;
        err = errno;
    }
    if (exists) {
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
            return true;
        err = errno;
    }
    *problem = CannotCreate(folder, err);
    return false;
}

} // namespace

bool PrepareBackupTarget(const std::string& folder, std::string* problem)
{
    if (!MakeParents(folder, problem))
        return false;
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return Writable(folder, false, problem);
        *problem = CannotCreate(folder, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *problem = CannotCreate(folder, ENOTDIR);
        return false;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        *problem = CannotCreate(folder, errno);
        return false;
    }
    bool taken = false;
    while (const dirent* entry = ::readdir(dir))
        taken = taken || IsNumberedFileName(entry->d_name) ||
                std::strcmp(entry->d_name, MANIFEST_NAME) == 0;
    ::closedir(dir);
    if (taken) {
        *problem = FormatStr(IDS_FOLDER_HOLDS_BACKUP, folder.c_str());
        return false;
    }
    return Writable(folder, true, problem);
}

} // namespace ops

/*
 * Finds the user's XDG data and config folders and creates folder chains readable only by their
 * owner. Home falls back from $HOME to the password entry of the effective user and then to "/".
 * Both XDG getters build on Home. MakePrivateFolders walks upward through ParentFolder, so each
 * missing parent is made before its child.
 */
#include "store/XdgFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

std::string Home()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // found stays null when the user has no entry, and then "/" is used.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// The rules take a relative value as unset.
std::string FromEnvironment(const char* name, const char* underHome)
{
    const char* value = std::getenv(name);
    // An empty or relative value falls back to the folder under home.
    if (value && value[0] == '/')
        return value;
    return Home() + "/" + underHome;
}

} // namespace

std::string DataHome() { return FromEnvironment("XDG_DATA_HOME", ".local/share"); }
std::string ConfigHome() { return FromEnvironment("XDG_CONFIG_HOME", ".config"); }

std::string ParentFolder(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool MakePrivateFolders(const std::string& folder, std::string* error)
{
    struct stat st;
    // An empty name counts as already done, and an existing path is done only if it is a folder.
    if (folder.empty() || stat(folder.c_str(), &st) == 0)
    {
        if (!folder.empty() && !S_ISDIR(st.st_mode))
        {
            *error = folder + " is not a folder";
            return false;
        }
        return true;
    }
    if (errno != ENOENT)
    {
        *error = folder + ": " + std::strerror(errno);
        return false;
    }
    const std::string parent = ParentFolder(folder);
    // parent != folder stops the recursion at "/" and ".", whose parent is themselves. For /x/y
    // with /x missing, /x is made first and then /x/y.
    if (parent != folder && !MakePrivateFolders(parent, error))
        return false;
    // EEXIST is accepted so that a folder made by another process between stat and mkdir still
    // counts.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        *error = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace store

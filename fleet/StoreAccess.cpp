/*
 * Chooses the store's URL and key file, and decides whether the store can be asked without making
 * one.
 */
#include "fleet/StoreAccess.h"

#include <sys/stat.h>

#include <cstdlib>

namespace fleet {

StoreLocation LocateStore(const std::string& url)
{
    StoreLocation location;
    const char* fromEnvironment = std::getenv("KELVANE_STORE");
    // An empty KELVANE_STORE counts as not set.
    location.named = !url.empty() || (fromEnvironment && *fromEnvironment);
    location.url = url.empty() ? store::DefaultStoreUrl() : url;
    location.keyFile = store::DefaultKeyFile();
    return location;
}

bool StoreIsThere(const StoreLocation& location)
{
    if (location.named)
        return true;
    constexpr std::string_view kSqlite = "sqlite:";
    // Only a "sqlite:" URL names a local file to check; any other URL counts as there. Example:
    // "sqlite:/x/s.db" stats "/x/s.db".
    if (location.url.rfind(kSqlite, 0) != 0)
        return true;
    struct stat st{};
    return ::stat(location.url.substr(kSqlite.size()).c_str(), &st) == 0;
}

std::unique_ptr<store::Store> OpenStore(const StoreLocation& location, bool createKey)
{
    return store::Store::Open(location.url, location.keyFile, createKey);
}

} // namespace fleet

// Store::Open: the engine the URL names, its schema, and the store's logic on top.
#include "store/Store.h"

#include "store/Schema.h"
#include "store/SqlStore.h"
#include "store/StoreUrl.h"

#include <sodium.h>

namespace store {

std::unique_ptr<Store> Store::Open(const std::string& url, const std::string& keyFile, bool createKey,
                                   std::chrono::milliseconds busyTimeout)
{
    // An empty url or keyFile means the default one.
    const std::string storeUrl = url.empty() ? DefaultStoreUrl() : url;
    const std::string keyPath = keyFile.empty() ? DefaultKeyFile() : keyFile;
    // libsodium is started before any engine is opened, so a failure here is a Key error and not a
    // database one.
    if (sodium_init() < 0)
        throw StoreError(StoreErrorKind::Key, "libsodium cannot start");
    const StoreLocation location = ParseStoreUrl(storeUrl);
    std::unique_ptr<SqlEngine> engine;
    try
    {
        engine = location.engine == Engine::Sqlite
                     ? OpenSqlite(location.target, busyTimeout)
                     : OpenPostgres(location.target, UrlWithoutPassword(storeUrl), busyTimeout);
    }
    catch (const SqlError& e)
    {
        // The PostgreSQL store is named by its URL with the password removed, never by the URL as
        // given.
        const std::string where = location.engine == Engine::Sqlite ? "the store file " + location.target
                                                                   : "the PostgreSQL store " + UrlWithoutPassword(storeUrl);
        // A file or server that answers but is not a database at all is told apart from one that
        // cannot be opened.
        if (e.failure() == SqlFailure::NotADatabase)
            throw StoreError(StoreErrorKind::NotAStore, where + " is not a kelvane store (" + e.what() + ")");
        throw StoreError(StoreErrorKind::Database, "cannot open " + where + ": " + e.what());
    }
    int version = 0;
    try
    {
        version = OpenSchema(*engine);
    }
    catch (const SqlError& e)
    {
        // Schema failures are mapped by RaiseStoreError with the opened engine, unlike the open
        // failures mapped above.
        RaiseStoreError(e, *engine, "opening the store", busyTimeout);
    }
    return MakeSqlStore(std::move(engine), storeUrl, keyPath, createKey, busyTimeout, version);
}

} // namespace store

// Store::Open: the engine the URL names, its schema, and the store's logic on top.
#include "store/Store.h"

#include "store/StoreUrl.h"

namespace store {

std::unique_ptr<Store> Store::Open(const std::string& url, const std::string& keyFile, bool createKey,
                                   std::chrono::milliseconds busyTimeout)
{
    (void)keyFile;
    (void)createKey;
    (void)busyTimeout;
    ParseStoreUrl(url.empty() ? DefaultStoreUrl() : url);
    throw StoreError(StoreErrorKind::Database, "the store's engines are not built yet");
}

std::string DefaultKeyFile() { return {}; }

} // namespace store

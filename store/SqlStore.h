// The store's logic, written once over the SQL engine interface.
#pragma once

#include "store/SqlEngine.h"
#include "store/Store.h"

namespace store {

// A store on engine, whose schema (version) is in force. keyFile and createKey as Store::Open.
std::unique_ptr<Store> MakeSqlStore(std::unique_ptr<SqlEngine> engine, const std::string& url,
                                    const std::string& keyFile, bool createKey,
                                    std::chrono::milliseconds busyTimeout, int version);

// A failure of the database while the store was doing something ("adding the person "Ada""),
// as a StoreError of the kind it is.
[[noreturn]] void RaiseStoreError(const SqlError& error, const SqlEngine& engine, std::string_view doing,
                                  std::chrono::milliseconds busyTimeout);

} // namespace store

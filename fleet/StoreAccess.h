// Which store a front end works on: the one named (--store, a library's URL), else
// KELVANE_STORE, else the SQLite file under the user's data folder (store/Store.h:
// DefaultStoreUrl); its key file is KELVANE_STORE_KEY or the one under the user's config folder.
#pragma once

#include <memory>
#include <string>

#include "store/Store.h"

namespace fleet {

struct StoreLocation
{
    std::string url;
    std::string keyFile;
    // Named by the caller or by KELVANE_STORE, rather than the default file.
    bool named = false;
};

// url: what the caller named ("" for none).
StoreLocation LocateStore(const std::string& url);

// Whether the store is there to be asked without making one: a named store always (opening
// it says what is wrong with it), the default file only when it exists. A plain identify
// looks up names only in a store that is there, and makes none.
bool StoreIsThere(const StoreLocation& location);

// Opens the store (making it and, with createKey, its key file on first use). Throws
// StoreError.
std::unique_ptr<store::Store> OpenStore(const StoreLocation& location, bool createKey);

} // namespace fleet

// What a store URL names: the engine and what that engine opens.
#pragma once

#include <string>

namespace store {

enum class Engine { Sqlite, Postgres };

struct StoreLocation
{
    Engine engine = Engine::Sqlite;
    std::string target; // the SQLite file's path, or what libpq connects with (URI or conninfo)
};

// "sqlite:PATH" (a leading ~/ is the home folder), "sqlite:///ABSOLUTE", "postgresql://...",
// "postgres://...", or a conninfo ("host=... dbname=..."). StoreError (Url) for anything else,
// an empty path, or what libpq cannot parse, with libpq's reason.
StoreLocation ParseStoreUrl(const std::string& url);

} // namespace store

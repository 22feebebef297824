// What the store's tests stand on: a temporary folder, a fresh store on each engine (a file of
// its own on SQLite, a database of its own on the throwaway PostgreSQL cluster), and raw access
// to it beside the store for what a test must set up or look at behind the store's back.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace storetest {

// A folder under /tmp, removed with all it holds.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

enum class TestEngine { Sqlite, Postgres };
const char* EngineName(TestEngine engine);
inline const std::vector<TestEngine> kEngines{TestEngine::Sqlite, TestEngine::Postgres};

// The cluster the CTest fixture store_postgres started (KELVANE_TEST_PG_DIR): empty when the
// test runs without it (then the PostgreSQL cases are skipped).
struct PostgresCluster
{
    std::string folder; // its Unix socket's folder
    int port = 0;
    std::string bin;    // its programs (pg_dump)

    static const PostgresCluster* Get();
    // URL of a database on the socket, as the superuser.
    std::string UrlOf(const std::string& database) const;
    // URL of a schema of the database "postgres" on the socket, as the superuser.
    std::string UrlOfSchema(const std::string& schema) const;
};

// A new, empty store location: a file path not yet made (SQLite), or a new schema of the
// cluster's database "postgres", the connection's search_path, dropped again at the end
// (PostgreSQL: a schema is made in milliseconds, a database in half a second). keyFile is a
// path in the temporary folder, not yet made.
class FreshStore
{
public:
    explicit FreshStore(TestEngine engine);
    ~FreshStore();
    FreshStore(const FreshStore&) = delete;
    FreshStore& operator=(const FreshStore&) = delete;

    TestEngine engine() const { return m_engine; }
    const std::string& url() const { return m_url; }
    const std::string& keyFile() const { return m_keyFile; }
    const std::string& folder() const { return m_folder.path(); }
    const std::string& sqlitePath() const { return m_sqlitePath; } // empty on PostgreSQL
    const std::string& schema() const { return m_schema; }         // empty on SQLite

    // Runs statements on the store's database beside the store; the first column of the last
    // statement's rows as text. Throws std::runtime_error with the database's words.
    std::vector<std::string> Sql(const std::string& sql) const;
    // Every byte the engine keeps of the store: the SQLite file with its -wal and -shm, or a
    // pg_dump of the database.
    std::string EverythingStored() const;

private:
    TestEngine m_engine;
    TempFolder m_folder;
    std::string m_url;
    std::string m_keyFile;
    std::string m_sqlitePath;
    std::string m_schema;
};

// Holds the store's write lock from another connection until destroyed (SQLite: BEGIN
// IMMEDIATE; PostgreSQL: an exclusive lock on the people table).
class LockHolder
{
public:
    explicit LockHolder(const FreshStore& store);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes, int mode = 0600);
int ModeOf(const std::string& path); // permission bits, -1 when missing
std::vector<std::uint8_t> RandomRecord(std::size_t size);
std::string Hex(const std::vector<std::uint8_t>& bytes);

} // namespace storetest

// The one small interface the store's logic is written against, and the two engines behind it.
//
// Statements are written once with "?" placeholders (PostgreSQL's engine numbers them), every
// value bound, never pasted into the text. Values are null, 64-bit integers, text or bytes.
// A failure throws SqlError with what kind of failure it was and the database's own words;
// the store turns that into a StoreError that says what it was doing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace store {

using SqlBytes = std::vector<std::uint8_t>;
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string, SqlBytes>;
using SqlRow = std::vector<SqlValue>;

struct SqlResult
{
    std::vector<SqlRow> rows;
    std::int64_t changes = 0; // rows inserted, updated or deleted
};

enum class SqlFailure
{
    Unique,       // a unique or primary key taken
    ForeignKey,   // a row it refers to is gone
    Check,        // a CHECK or NOT NULL constraint
    Retry,        // the database gave up a transaction to let another finish (deadlock, serialization)
    Busy,         // locked by another connection beyond the time-out
    NotADatabase, // the file is no database at all
    Lost,         // the connection to the server is gone
    Other,
};

class SqlError : public std::runtime_error
{
public:
    SqlError(SqlFailure failure, const std::string& message)
        : std::runtime_error(message), m_failure(failure) {}
    SqlFailure failure() const noexcept { return m_failure; }

private:
    SqlFailure m_failure;
};

// A value of a result, read as the store wrote it (a wrong type is a SqlError, Other).
std::int64_t AsInt(const SqlValue& value);
const std::string& AsText(const SqlValue& value);
const SqlBytes& AsBytes(const SqlValue& value);
bool IsNull(const SqlValue& value);
// The text of a value moved out of a result the caller no longer needs.
std::string TakeText(SqlValue& value);

class SqlEngine
{
public:
    enum class Dialect { Sqlite, Postgres };

    virtual ~SqlEngine() = default;
    virtual Dialect dialect() const = 0;
    // The store in words for messages: "the store file /x/store.db", "the PostgreSQL store ...".
    virtual const std::string& Where() const = 0;

    virtual SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    // A transaction that will write: SQLite takes the write lock at once (BEGIN IMMEDIATE), so
    // two writers queue at the start instead of one failing at its first write.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;

    // The tables of the database (SQLite) or of the connection's schema (PostgreSQL).
    virtual std::vector<std::string> Tables() = 0;
    // Inside a transaction: makes two processes migrating one database at once take turns.
    virtual void LockForMigration() = 0;
    // Once the database is known to be a store (never before: a foreign file is left as it
    // is): SQLite's write-ahead log and its other persistent settings.
    virtual void SettleAsStore() = 0;
};

// The engines. Failures to open or connect throw StoreError (Unreachable, Login, NotAStore).
// SQLite: the file is made 0600 (its -wal and -shm follow its mode) in folders made 0700.
std::unique_ptr<SqlEngine> OpenSqlite(const std::string& path, std::chrono::milliseconds busyTimeout);
// PostgreSQL: target is a URI or a conninfo; shown is what messages name it by.
std::unique_ptr<SqlEngine> OpenPostgres(const std::string& target, const std::string& shown,
                                        std::chrono::milliseconds busyTimeout);

} // namespace store

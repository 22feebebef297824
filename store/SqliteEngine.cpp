// The SQLite engine: one file on one machine, several processes through its locks.
#include "store/SqlEngine.h"

#include "store/Store.h"
#include "store/XdgFolders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace store {

namespace {

// Specific constraint codes are matched first, then the primary code in the low byte; so a
// constraint code not listed above has primary code SQLITE_CONSTRAINT and ends as Other, while any
// extended busy or locked code still counts as Busy.
SqlFailure FailureOf(int code)
{
    switch (code)
    {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return SqlFailure::Unique;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return SqlFailure::ForeignKey;
    case SQLITE_CONSTRAINT_CHECK:
    case SQLITE_CONSTRAINT_NOTNULL:
        return SqlFailure::Check;
    case SQLITE_NOTADB:
        return SqlFailure::NotADatabase;
    default:
        break;
    }
    switch (code & 0xff)
    {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SqlFailure::Busy;
    case SQLITE_NOTADB:
        return SqlFailure::NotADatabase;
    default:
        return SqlFailure::Other;
    }
}

// One connection, with one prepared statement cached per distinct SQL text for the connection's
// whole life.
class SqliteEngine final : public SqlEngine
{
public:
    SqliteEngine(sqlite3* db, std::string path) : m_db(db), m_where("the store file " + path) {}

    // Statements are finalized before the close, because sqlite3_close_v2 leaves a connection with
    // live statements open as a zombie until they are.
    ~SqliteEngine() override
    {
        for (auto& [text, statement] : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close_v2(m_db);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }
    const std::string& Where() const override { return m_where; }

    // Steps the cached statement to completion, collecting every row; changes is filled only for
    // statements that write, from the connection's most recent change count.
    SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override
    {
        sqlite3_stmt* statement = Prepare(sql);
        // The guard resets and unbinds the shared statement on every exit, a throw from Bind or a
        // step included, so the next Run of the same text starts from the top and no half-read
        // statement keeps its read open.
        struct Reset
        {
            sqlite3_stmt* statement;
            ~Reset()
            {
                sqlite3_reset(statement);
                sqlite3_clear_bindings(statement);
            }
        } reset{statement};
        // SQLite numbers parameters from 1, so params[0] binds ?1.
        for (std::size_t i = 0; i < params.size(); ++i)
            Bind(statement, static_cast<int>(i + 1), params[i]);
        SqlResult result;
        for (;;)
        {
            const int code = sqlite3_step(statement);
            if (code == SQLITE_DONE)
                break;
            if (code != SQLITE_ROW)
                Throw(code);
            result.rows.push_back(ReadRow(statement));
        }
        if (!sqlite3_stmt_readonly(statement))
            result.changes = sqlite3_changes64(m_db);
        return result;
    }

    // IMMEDIATE takes the write lock here, so a competing writer waits (up to the busy time-out)
    // at Begin instead of failing later when a read lock would need upgrading.
    void Begin() override { Run("BEGIN IMMEDIATE", {}); }
    void Commit() override { Run("COMMIT", {}); }
    // noexcept and through sqlite3_exec rather than Run, so it can be called while unwinding;
    // autocommit means no transaction is open (never begun, or already rolled back by SQLite),
    // when a ROLLBACK would only fail.
    void Rollback() noexcept override
    {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    std::vector<std::string> Tables() override
    {
        std::vector<std::string> tables;
        // '!' escapes the underscore, which LIKE would otherwise match as any character, so only
        // names beginning with "sqlite_" are left out.
        for (const SqlRow& row : Run("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                     "AND name NOT LIKE 'sqlite!_%' ESCAPE '!'", {}).rows)
            tables.push_back(AsText(row[0]));
        return tables;
    }

    void LockForMigration() override {} // BEGIN IMMEDIATE holds the write lock already

    void SettleAsStore() override
    {
        // The write-ahead log: readers never wait for a writer, and a writer waits only for
        // another writer. Synchronous FULL: a commit is on disk when it returns.
        Run("PRAGMA journal_mode = WAL", {});
        Run("PRAGMA synchronous = FULL", {});
    }

private:
    // Cached by exact text: two texts that differ only in spacing get separate statements.
    sqlite3_stmt* Prepare(std::string_view sql)
    {
        const std::string text(sql);
        if (auto found = m_statements.find(text); found != m_statements.end())
            return found->second;
        sqlite3_stmt* statement = nullptr;
        const int code = sqlite3_prepare_v3(m_db, text.c_str(), static_cast<int>(text.size()),
                                            SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (code != SQLITE_OK)
        {
            // On a failed prepare statement is null, and finalizing a null pointer does nothing.
            sqlite3_finalize(statement);
            Throw(code);
        }
        m_statements.emplace(text, statement);
        return statement;
    }

    // Text and bytes are bound with SQLITE_TRANSIENT, so SQLite copies them and params need not
    // outlive the step; the null alternative binds NULL.
    void Bind(sqlite3_stmt* statement, int index, const SqlValue& value)
    {
        int code = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&value))
            code = sqlite3_bind_int64(statement, index, *number);
        else if (const auto* text = std::get_if<std::string>(&value))
            code = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        else if (const auto* bytes = std::get_if<SqlBytes>(&value))
            code = sqlite3_bind_blob64(statement, index, bytes->data(), bytes->size(), SQLITE_TRANSIENT);
        else
            code = sqlite3_bind_null(statement, index);
        if (code != SQLITE_OK)
            Throw(code);
    }

    // Builds a row by each column's storage type in the current row; a REAL column falls to the
    // default case and is read as its text form.
    static SqlRow ReadRow(sqlite3_stmt* statement)
    {
        SqlRow row;
        const int columns = sqlite3_column_count(statement);
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
        {
            switch (sqlite3_column_type(statement, c))
            {
            case SQLITE_INTEGER:
                row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
                break;
            case SQLITE_BLOB: {
                // For an empty blob SQLite returns a null pointer; data + 0 then gives an empty
                // SqlBytes.
                const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, c));
                row.emplace_back(SqlBytes(data, data + sqlite3_column_bytes(statement, c)));
                break;
            }
            case SQLITE_NULL:
                row.emplace_back(nullptr);
                break;
            default: {
                // The text is fetched before its length, so the byte count is that of the UTF-8
                // form just produced.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.emplace_back(std::string(text, sqlite3_column_bytes(statement, c)));
                break;
            }
            }
        }
        return row;
    }

    // The message is read from the connection, so this must run before any other call on m_db
    // replaces it.
    [[noreturn]] void Throw(int code)
    {
        throw SqlError(FailureOf(code), sqlite3_errmsg(m_db));
    }

    sqlite3* m_db;
    std::string m_where;
    // Owns every cached statement; they are finalized only in the destructor.
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

} // namespace

// Makes the folder and file itself, checks it is a regular file, then opens it and sets up the
// connection: extended result codes for FailureOf, the busy time-out, foreign keys and secure
// delete.
std::unique_ptr<SqlEngine> OpenSqlite(const std::string& path, std::chrono::milliseconds busyTimeout)
{
    const std::string where = "the store file " + path;
    std::string error;
    if (!MakePrivateFolders(ParentFolder(path), &error))
        throw StoreError(StoreErrorKind::Unreachable, "cannot make " + where + ": " + error);
    // Made here, not by SQLite, for its mode: SQLite gives its -wal and -shm files the mode of
    // the database file.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        close(fd);
    else if (errno != EEXIST)
        throw StoreError(StoreErrorKind::Unreachable, "cannot make " + where + ": " + std::strerror(errno));
    struct stat st;
    // A failing stat is not reported here; the open below reports it.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw StoreError(StoreErrorKind::NotAStore, where + " is not a kelvane store (not a regular file)");

    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE SQLite makes no file of its own here; NOMUTEX suits one Store per
    // thread.
    const int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK)
    {
        // db can be null when SQLite could not allocate a connection, so only the code's generic
        // text is left; closing a null handle does nothing.
        const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close_v2(db);
        throw StoreError(StoreErrorKind::Unreachable, "cannot open " + where + ": " + reason);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
    auto engine = std::make_unique<SqliteEngine>(db, path);
    // Per connection, nothing written: references checked; deleted rows overwritten with zeros.
    engine->Run("PRAGMA foreign_keys = ON", {});
    engine->Run("PRAGMA secure_delete = ON", {});
    return engine;
}

} // namespace store

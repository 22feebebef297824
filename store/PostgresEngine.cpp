// The PostgreSQL engine: several stations and sites sharing one server, through libpq.
#include "store/SqlEngine.h"

#include "store/Store.h"

#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>

namespace store {

namespace {

// Type OIDs of the results the store reads (catalog/pg_type.h, stable across versions).
constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kTextOid = 25;

// Takes turns between processes migrating one database (pg_advisory_xact_lock's key).
constexpr long long kMigrationLockKey = 0x6b656c76616e65; // "kelvane"

// Drops the trailing newlines and spaces left on libpq's messages; a null message gives an empty
// string.
std::string Trimmed(const char* text)
{
    std::string out = text ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// A connection that is marked bad counts as Lost whatever the state says. Class 08 holds the
// connection exceptions, and 57P01 to 57P03 are server shutdown and startup states.
SqlFailure FailureOf(const char* sqlState, bool connectionBad)
{
    const std::string state = sqlState ? sqlState : "";
    if (connectionBad || state.compare(0, 2, "08") == 0 || state == "57P01" || state == "57P02" || state == "57P03")
        return SqlFailure::Lost;
    // 23505, 23503, 23514 and 23502 are unique, foreign-key, check and not-null violations; 40001
    // and 40P01 (serialization failure, deadlock) can be retried.
    if (state == "23505")
        return SqlFailure::Unique;
    if (state == "23503")
        return SqlFailure::ForeignKey;
    if (state == "23514" || state == "23502")
        return SqlFailure::Check;
    if (state == "40001" || state == "40P01")
        return SqlFailure::Retry;
    if (state == "55P03" || state == "57014") // lock_timeout; a cancelled statement
        return SqlFailure::Busy;
    return SqlFailure::Other;
}

// "?" placeholders numbered for PostgreSQL ($1, $2, ...), outside quoted text.
std::string Numbered(std::string_view sql)
{
    // Only one open quote character is tracked, so a ? inside quotes is copied as it is: "a = ?
    // AND b = '?'" becomes "a = $1 AND b = '?'".
    std::string out;
    int next = 1;
    char quote = 0;
    for (char c : sql)
    {
        if (quote)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '\'' || c == '"')
            quote = c;
        else if (c == '?')
        {
            out += '$' + std::to_string(next++);
            // continue skips the append below, so the ? itself is not copied.
            continue;
        }
        out += c;
    }
    return out;
}

// "\x0aff" (length 6) gives {0x0a, 0xff}: pairs are read from index 2 on.
SqlBytes FromHex(const char* text, int length)
{
    // bytea's text output: "\x" and two hex digits a byte.
    SqlBytes bytes;
    if (length < 2 || text[0] != '\\' || text[1] != 'x')
        throw SqlError(SqlFailure::Other, "the server sent bytes in a form this program does not read "
                                          "(bytea_output must be hex)");
    // (c | 0x20) lowers an upper-case hex letter, so "AF" and "af" read alike.
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    bytes.reserve((length - 2) / 2);
    // A lone trailing digit is not read, because the loop needs both digits of a pair.
    for (int i = 2; i + 1 < length; i += 2)
        bytes.push_back(static_cast<std::uint8_t>(digit(text[i]) << 4 | digit(text[i + 1])));
    return bytes;
}

// Installed as the notice processor, so server notices are discarded and not printed.
void IgnoreNotice(void*, const char*) {}

// Owns one libpq connection for its whole life, closed in the destructor, and keeps the session
// settings so that a reset connection is set up the same way.
class PostgresEngine final : public SqlEngine
{
public:
    PostgresEngine(PGconn* conn, std::string shown) : m_conn(conn), m_where("the PostgreSQL store " + shown) {}
    ~PostgresEngine() override { PQfinish(m_conn); }

    Dialect dialect() const override { return Dialect::Postgres; }
    const std::string& Where() const override { return m_where; }

    SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override
    {
        // Runs first, so a statement after a dropped connection goes to a fresh one.
        Reconnect();
        // Without parameters the text goes to PQexec unchanged, which also accepts several
        // statements in one string, as Configure sends; with parameters each ? becomes $n.
        const std::string text = params.empty() ? std::string(sql) : Numbered(sql);
        // Parallel arrays for PQexecParams, one slot per parameter; texts keeps the decimal form
        // of each integer alive until the call returns, because values only points into it.
        std::vector<Oid> types(params.size(), 0);
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        std::vector<int> lengths(params.size(), 0);
        std::vector<int> formats(params.size(), 0);
        // A value that is not an integer, string or bytes keeps a null pointer and type 0, which
        // libpq sends as SQL NULL, its type left to the server.
        for (std::size_t i = 0; i < params.size(); ++i)
        {
            if (const auto* number = std::get_if<std::int64_t>(&params[i]))
            {
                types[i] = kInt8Oid;
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            }
            else if (const auto* value = std::get_if<std::string>(&params[i]))
            {
                types[i] = kTextOid;
                values[i] = value->c_str();
            }
            else if (const auto* bytes = std::get_if<SqlBytes>(&params[i]))
            {
                types[i] = kByteaOid;
                values[i] = reinterpret_cast<const char*>(bytes->data());
                lengths[i] = static_cast<int>(bytes->size());
                // Other parameters go as text (format 0), and their lengths are ignored.
                formats[i] = 1; // binary: the bytes as they are
                // An empty vector's data() may be null, which libpq would take as SQL NULL;
                // pointing at "" with length 0 sends an empty bytea instead.
                if (bytes->empty())
                    values[i] = "";
            }
        }
        // The final 0 asks for text results, which the column switch below parses.
        PGresult* raw = params.empty()
                            ? PQexec(m_conn, text.c_str())
                            : PQexecParams(m_conn, text.c_str(), static_cast<int>(params.size()), types.data(),
                                           values.data(), lengths.data(), formats.data(), 0);
        // PQclear frees the result on every path, the throw below included.
        std::unique_ptr<PGresult, decltype(&PQclear)> result{raw, &PQclear};
        // A null result, which libpq gives when it has no memory or no connection, is handled as a
        // fatal error.
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        {
            // The connection status is read after the call, so a drop the statement met is
            // reported as Lost.
            const bool bad = PQstatus(m_conn) == CONNECTION_BAD;
            const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
            const char* primary = result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
            // The server's primary message is preferred; without one, the connection's error text
            // is used.
            throw SqlError(FailureOf(state, bad), Trimmed(primary ? primary : PQerrorMessage(m_conn)));
        }
        SqlResult out;
        const char* changed = PQcmdTuples(result.get());
        // PQcmdTuples gives the count of affected rows as text, empty for commands that report
        // none.
        out.changes = changed && *changed ? std::atoll(changed) : 0;
        const int rows = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        out.rows.reserve(rows);
        for (int r = 0; r < rows; ++r)
        {
            SqlRow row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
            {
                // A NULL column becomes nullptr whatever its type.
                if (PQgetisnull(result.get(), r, c))
                {
                    row.emplace_back(nullptr);
                    continue;
                }
                const char* value = PQgetvalue(result.get(), r, c);
                // Columns are decoded by type OID: integers to int64, bool ("t" or "f") to 1 or 0,
                // bytea from hex, and every other type, such as numeric or timestamp, kept as the
                // text the server sent.
                switch (PQftype(result.get(), c))
                {
                case kInt2Oid:
                case kInt4Oid:
                case kInt8Oid:
                    row.emplace_back(static_cast<std::int64_t>(std::strtoll(value, nullptr, 10)));
                    break;
                case kBoolOid:
                    row.emplace_back(static_cast<std::int64_t>(value[0] == 't'));
                    break;
                case kByteaOid:
                    row.emplace_back(FromHex(value, PQgetlength(result.get(), r, c)));
                    break;
                default:
                    row.emplace_back(std::string(value, PQgetlength(result.get(), r, c)));
                    break;
                }
            }
            out.rows.push_back(std::move(row));
        }
        return out;
    }

    // Transaction control is plain statements on the one connection, so Begin and Commit fail as
    // any Run does.
    void Begin() override { Run("BEGIN", {}); }
    void Commit() override { Run("COMMIT", {}); }
    // Must not throw: it sends ROLLBACK only when a transaction is open on a working connection,
    // and discards the result, errors included.
    void Rollback() noexcept override
    {
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE && PQstatus(m_conn) == CONNECTION_OK)
            PQclear(PQexec(m_conn, "ROLLBACK"));
    }

    // Only tables in the session's current schema are listed, not those of other schemas on the
    // server.
    std::vector<std::string> Tables() override
    {
        std::vector<std::string> tables;
        for (const SqlRow& row : Run("SELECT table_name::text FROM information_schema.tables "
                                     "WHERE table_schema = current_schema()", {}).rows)
            tables.push_back(AsText(row[0]));
        return tables;
    }

    void LockForMigration() override
    {
        // The server releases this transaction-scoped lock at COMMIT or ROLLBACK, so it must be
        // taken inside the migration's transaction; a second process waits here until the first
        // one ends.
        Run("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLockKey) + ")", {});
    }

    // Nothing is needed here for this engine.
    void SettleAsStore() override {}

    // After connecting: waits for locks as long as SQLite's busy time-out would, bytes in hex,
    // times in UTC, and the server's notices (a table that exists already) kept off the terminal.
    void Configure(std::chrono::milliseconds busyTimeout)
    {
        // lock_timeout is in milliseconds, so the count is used as it is: 5000 ms gives
        // lock_timeout = 5000. bytea_output must be hex for FromHex to read bytea columns.
        m_settings = "SET lock_timeout = " + std::to_string(busyTimeout.count()) +
                     "; SET bytea_output = 'hex'; SET client_encoding = 'UTF8'; SET TIME ZONE 'UTC'";
        // Set before the settings run, so notices they raise are dropped too.
        PQsetNoticeProcessor(m_conn, IgnoreNotice, nullptr);
        Run(m_settings, {}); // one round trip
    }

private:
    // A connection the server dropped (a restart) is made again before the next statement;
    // the statement that met the drop has failed with Lost already. Outside a transaction only.
    void Reconnect()
    {
        if (PQstatus(m_conn) != CONNECTION_BAD)
            return;
        // PQreset reconnects with the same parameters and blocks until that succeeds or fails.
        PQreset(m_conn);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw SqlError(SqlFailure::Lost, Trimmed(PQerrorMessage(m_conn)));
        PQsetNoticeProcessor(m_conn, IgnoreNotice, nullptr);
        // A new session starts with the server's defaults, so the saved settings are sent again.
        Run(m_settings, {});
    }

    PGconn* m_conn;
    std::string m_where;
    // The SET statements Configure sent, sent again after a reconnect.
    std::string m_settings;
};

// Whether a connection that failed was refused by the server's authentication rather than
// never reached it: the server asked for a password, one was sent and refused, or the server
// named the role or pg_hba.conf.
bool RefusedLogin(PGconn* conn, const std::string& message)
{
    // True when the server asked for a password and none was given, or when one was sent.
    if (PQconnectionNeedsPassword(conn) || PQconnectionUsedPassword(conn))
        return true;
    // Otherwise the message is searched for signs of an authentication refusal; any message that
    // contains "password" also counts.
    for (const char* sign : {"authentication failed", "pg_hba.conf", "role \"", "password"})
        if (message.find(sign) != std::string::npos)
            return true;
    return false;
}

} // namespace

std::unique_ptr<SqlEngine> OpenPostgres(const std::string& target, const std::string& shown,
                                        std::chrono::milliseconds busyTimeout)
{
    // Defaults first, so that what target says overrides them: a server that does not answer
    // is given up after 10 s, and the server's views name the program.
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {"10", "kelvane", target.c_str(), nullptr};
    // With expand_dbname set to 1, target may be a full connection string or URI whose keys
    // override the entries before it: a target that sets connect_timeout=3 replaces the 10.
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    // A null PGconn means libpq could not allocate one.
    if (!conn)
        throw StoreError(StoreErrorKind::Unreachable, "cannot connect to the PostgreSQL store " + shown + ": out of memory");
    if (PQstatus(conn) != CONNECTION_OK)
    {
        // The message is taken before PQfinish frees the connection it belongs to.
        const std::string message = Trimmed(PQerrorMessage(conn));
        const bool login = RefusedLogin(conn, message);
        PQfinish(conn);
        if (login)
            throw StoreError(StoreErrorKind::Login, "the PostgreSQL server refused the login to the store " + shown +
                                                        ": " + message);
        throw StoreError(StoreErrorKind::Unreachable, "cannot connect to the PostgreSQL store " + shown + ": " + message);
    }
    // The engine owns conn from here; if Configure throws, the unique_ptr closes it.
    auto engine = std::make_unique<PostgresEngine>(conn, shown);
    engine->Configure(busyTimeout);
    return engine;
}

} // namespace store

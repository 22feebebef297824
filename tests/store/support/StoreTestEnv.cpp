#include "StoreTestEnv.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ftw.h>
#include <libpq-fe.h>
#include <random>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace storetest {

namespace {

int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    return ::remove(path);
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

struct PgConnection
{
    explicit PgConnection(const std::string& url) : conn(PQconnectdb(url.c_str()))
    {
        if (PQstatus(conn) != CONNECTION_OK)
            throw std::runtime_error("cannot connect to " + url + ": " + Trimmed(PQerrorMessage(conn)));
        PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr); // DROP ... CASCADE's list
    }
    ~PgConnection() { PQfinish(conn); }

    std::vector<std::string> Exec(const std::string& sql)
    {
        PGresult* result = PQexec(conn, sql.c_str());
        const auto status = PQresultStatus(result);
        std::vector<std::string> rows;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        {
            const std::string message = Trimmed(PQresultErrorMessage(result));
            PQclear(result);
            throw std::runtime_error(message);
        }
        for (int r = 0; r < PQntuples(result); ++r)
            rows.emplace_back(PQgetvalue(result, r, 0));
        PQclear(result);
        return rows;
    }

    PGconn* conn;
};

struct SqliteConnection
{
    explicit SqliteConnection(const std::string& path)
    {
        const std::string folder = path.substr(0, path.find_last_of('/'));
        std::filesystem::create_directories(folder);
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path + ": " + sqlite3_errmsg(db));
        sqlite3_busy_timeout(db, 5000);
    }
    ~SqliteConnection() { sqlite3_close_v2(db); }

    std::vector<std::string> Exec(const std::string& sql)
    {
        std::vector<std::string> rows;
        char* message = nullptr;
        auto collect = [](void* out, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(values[0] ? values[0] : "");
            return 0;
        };
        if (sqlite3_exec(db, sql.c_str(), collect, &rows, &message) != SQLITE_OK)
        {
            const std::string text = message ? message : "failed";
            sqlite3_free(message);
            throw std::runtime_error(text);
        }
        return rows;
    }

    sqlite3* db = nullptr;
};

} // namespace

TempFolder::TempFolder()
{
    char pattern[] = "/tmp/kelvane-store-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

const char* EngineName(TestEngine engine)
{
    return engine == TestEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

const PostgresCluster* PostgresCluster::Get()
{
    static const PostgresCluster* cluster = []() -> const PostgresCluster* {
        const char* folder = std::getenv("KELVANE_TEST_PG_DIR");
        if (!folder || !*folder)
            return nullptr;
        auto* found = new PostgresCluster;
        found->folder = folder;
        found->port = std::atoi(ReadFile(found->folder + "/port").c_str());
        found->bin = Trimmed(ReadFile(found->folder + "/bin"));
        if (found->port <= 0)
            throw std::runtime_error("no PostgreSQL cluster in " + found->folder + " (the fixture store_postgres starts it)");
        return found;
    }();
    return cluster;
}

std::string PostgresCluster::UrlOf(const std::string& database) const
{
    return "postgresql:///" + database + "?host=" + folder + "&port=" + std::to_string(port) + "&user=postgres";
}

std::string PostgresCluster::UrlOfSchema(const std::string& schema) const
{
    return UrlOf("postgres") + "&options=-csearch_path%3D" + schema;
}

FreshStore::FreshStore(TestEngine engine) : m_engine(engine)
{
    m_keyFile = m_folder.path() + "/config/kelvane/store.key";
    if (engine == TestEngine::Sqlite)
    {
        m_sqlitePath = m_folder.path() + "/data/kelvane/store.db";
        m_url = "sqlite:" + m_sqlitePath;
        return;
    }
    const PostgresCluster* cluster = PostgresCluster::Get();
    if (!cluster)
        throw std::runtime_error("no PostgreSQL cluster (KELVANE_TEST_PG_DIR is not set)");
    static std::atomic<int> counter{0};
    m_schema = "kt_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    PgConnection(cluster->UrlOf("postgres")).Exec("CREATE SCHEMA " + m_schema);
    m_url = cluster->UrlOfSchema(m_schema);
}

FreshStore::~FreshStore()
{
    if (m_schema.empty())
        return;
    try
    {
        PgConnection(PostgresCluster::Get()->UrlOf("postgres")).Exec("DROP SCHEMA IF EXISTS " + m_schema + " CASCADE");
    }
    catch (const std::exception&)
    {
    }
}

std::vector<std::string> FreshStore::Sql(const std::string& sql) const
{
    if (m_engine == TestEngine::Sqlite)
        return SqliteConnection(m_sqlitePath).Exec(sql);
    return PgConnection(m_url).Exec(sql);
}

std::string FreshStore::EverythingStored() const
{
    if (m_engine == TestEngine::Sqlite)
    {
        std::string all;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            if (ModeOf(m_sqlitePath + suffix) >= 0)
                all += ReadFile(m_sqlitePath + suffix);
        return all;
    }
    const PostgresCluster* cluster = PostgresCluster::Get();
    const std::string command = cluster->bin + "/pg_dump -h " + cluster->folder + " -p " + std::to_string(cluster->port) +
                                " -U postgres -d postgres -n " + m_schema;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string dump;
    char buffer[65536];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        dump.append(buffer, n);
    if (pclose(pipe) != 0 || dump.empty())
        throw std::runtime_error(command + " failed");
    // pg_dump fences its output with a random token each run (\restrict, \unrestrict): not the
    // database's content.
    std::string content;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("\\restrict ", 0) != 0 && line.rfind("\\unrestrict ", 0) != 0)
            content += line + "\n";
    return content;
}

struct LockHolder::Connection
{
    std::unique_ptr<SqliteConnection> sqlite;
    std::unique_ptr<PgConnection> pg;
};

LockHolder::LockHolder(const FreshStore& store) : m_connection(std::make_unique<Connection>())
{
    if (store.engine() == TestEngine::Sqlite)
    {
        m_connection->sqlite = std::make_unique<SqliteConnection>(store.sqlitePath());
        m_connection->sqlite->Exec("BEGIN IMMEDIATE");
    }
    else
    {
        m_connection->pg = std::make_unique<PgConnection>(store.url());
        m_connection->pg->Exec("BEGIN");
        m_connection->pg->Exec("LOCK TABLE people IN ACCESS EXCLUSIVE MODE");
    }
}

LockHolder::~LockHolder()
{
    try
    {
        if (m_connection->sqlite)
            m_connection->sqlite->Exec("ROLLBACK");
        else
            m_connection->pg->Exec("ROLLBACK");
    }
    catch (const std::exception&)
    {
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes, int mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

int ModeOf(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

std::vector<std::uint8_t> RandomRecord(std::size_t size)
{
    static std::mt19937 random{std::random_device{}()};
    std::vector<std::uint8_t> record(size);
    for (auto& byte : record)
        byte = static_cast<std::uint8_t>(random());
    return record;
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : bytes)
    {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

} // namespace storetest

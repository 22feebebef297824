// What only one engine has: the SQLite file's modes, and a PostgreSQL server that is down or
// refuses the login.
#include "support/StoreTestEnv.h"

#include "store/Store.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace storetest;
using store::StoreError;
using store::StoreErrorKind;
using testing::HasSubstr;

namespace {

StoreError OpenError(const std::string& url, const std::string& keyFile)
{
    try
    {
        store::Store::Open(url, keyFile);
    }
    catch (const StoreError& e)
    {
        return e;
    }
    ADD_FAILURE() << url << " opened";
    return StoreError(StoreErrorKind::Database, "");
}

TEST(SqliteStore, ItsFileAndFoldersAreMadePrivate)
{
    const mode_t old = umask(022);
    FreshStore place(TestEngine::Sqlite);
    std::filesystem::create_directories(place.folder() + "/data");
    chmod((place.folder() + "/data").c_str(), 0755);
    {
        auto s = store::Store::Open(place.url(), place.keyFile());
        s->AddPerson("Ada", std::nullopt);
        EXPECT_EQ(ModeOf(place.sqlitePath()), 0600);
        EXPECT_EQ(ModeOf(place.sqlitePath() + "-wal"), 0600);
        EXPECT_EQ(ModeOf(place.sqlitePath() + "-shm"), 0600);
        EXPECT_EQ(ModeOf(place.folder() + "/data/kelvane"), 0700); // made here
        EXPECT_EQ(ModeOf(place.folder() + "/data"), 0755);         // there already: left as it was
    }
    umask(old);
}

TEST(SqliteStore, AFolderThatCannotBeMadeIsNamed)
{
    TempFolder folder;
    WriteFile(folder.path() + "/file", "x");
    const auto error = OpenError("sqlite:" + folder.path() + "/file/store.db", folder.path() + "/key");
    EXPECT_EQ(error.kind(), StoreErrorKind::Unreachable);
    EXPECT_THAT(error.what(), HasSubstr(folder.path() + "/file is not a folder"));
}

TEST(SqliteStore, AFolderInPlaceOfTheFileIsNotAStore)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.path() + "/store.db");
    const auto error = OpenError("sqlite:" + folder.path() + "/store.db", folder.path() + "/key");
    EXPECT_EQ(error.kind(), StoreErrorKind::NotAStore);
    EXPECT_THAT(error.what(), HasSubstr(folder.path() + "/store.db is not a kelvane store"));
}

class PostgresStore : public testing::Test
{
protected:
    void SetUp() override
    {
        m_cluster = PostgresCluster::Get();
        if (!m_cluster)
            GTEST_SKIP() << "no PostgreSQL cluster: run through ctest (the fixture store_postgres starts one)";
    }
    const PostgresCluster& cluster() const { return *m_cluster; }

private:
    const PostgresCluster* m_cluster = nullptr;
};

TEST_F(PostgresStore, AServerThatIsDownIsUnreachable)
{
    TempFolder nothing;
    const std::string rows[] = {
        "postgresql:///kelvane?host=" + nothing.path(),     // no socket there
        "host=127.0.0.1 port=1 dbname=kelvane connect_timeout=5", // nothing listens
    };
    for (const auto& url : rows)
    {
        SCOPED_TRACE(url);
        const auto error = OpenError(url, nothing.path() + "/key");
        EXPECT_EQ(error.kind(), StoreErrorKind::Unreachable);
        EXPECT_THAT(error.what(), HasSubstr("cannot connect to the PostgreSQL store"));
        EXPECT_THAT(error.what(), HasSubstr("kelvane"));
    }
}

TEST_F(PostgresStore, ARefusedLoginSaysSoWithoutThePassword)
{
    FreshStore place(TestEngine::Postgres);
    place.Sql("GRANT ALL ON SCHEMA " + place.schema() + " TO kelvane_login");
    const std::string port = std::to_string(cluster().port);
    const std::string inSchema = "?options=-csearch_path%3D" + place.schema();
    const std::string rows[] = {
        "postgresql://kelvane_login:not-the-password@127.0.0.1:" + port + "/postgres" + inSchema,
        "host=" + cluster().folder + " port=" + port + " user=kelvane_login password=not-the-password dbname=postgres",
        "postgresql://kelvane_login@127.0.0.1:" + port + "/postgres" + inSchema, // none at all
    };
    for (const auto& url : rows)
    {
        SCOPED_TRACE(url);
        const auto error = OpenError(url, place.keyFile());
        EXPECT_EQ(error.kind(), StoreErrorKind::Login);
        EXPECT_THAT(error.what(), HasSubstr("refused the login"));
        EXPECT_THAT(error.what(), testing::Not(HasSubstr("not-the-password")));
    }
    // The right password over TCP: the store is made and used.
    auto s = store::Store::Open("postgresql://kelvane_login:kelvane-right-password@127.0.0.1:" + port + "/postgres" +
                                    inSchema, place.keyFile());
    s->AddPerson("Ada", std::nullopt);
    EXPECT_EQ(s->People().size(), 1u);
    EXPECT_THAT(s->Url(), testing::Not(HasSubstr("right-password")));
}

TEST_F(PostgresStore, AConnectionTheServerDroppedIsMadeAgain)
{
    FreshStore place(TestEngine::Postgres);
    const std::string name = "kt_dropped_" + place.schema();
    auto s = store::Store::Open(place.url() + "&application_name=" + name, place.keyFile());
    s->AddPerson("Ada", std::nullopt);
    const auto drop = [&] {
        place.Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + name + "'");
    };
    drop();
    s->AddPerson("Bob", std::nullopt); // a change
    drop();
    EXPECT_EQ(s->People().size(), 2u); // a read
}

TEST_F(PostgresStore, ADatabaseThatDoesNotExistIsNamed)
{
    const auto error = OpenError(cluster().UrlOf("no_such_database"), "/nonexistent/key");
    EXPECT_EQ(error.kind(), StoreErrorKind::Unreachable);
    EXPECT_THAT(error.what(), HasSubstr("no_such_database"));
}

} // namespace

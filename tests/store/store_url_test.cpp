// Store URLs, the default places of the store and its key, and the fingers' names: no database.
#include "store/Store.h"
#include "store/StoreUrl.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using store::Engine;
using store::StoreError;
using store::StoreErrorKind;
using testing::HasSubstr;

namespace {

struct UrlRow
{
    std::string url;
    Engine engine;
    std::string target;
};

TEST(StoreUrl, NamesTheEngineAndWhatItOpens)
{
    setenv("HOME", "/home/ada", 1);
    const UrlRow rows[] = {
        {"sqlite:/var/lib/kelvane/store.db", Engine::Sqlite, "/var/lib/kelvane/store.db"},
        {"sqlite:///var/lib/kelvane/store.db", Engine::Sqlite, "/var/lib/kelvane/store.db"},
        {"sqlite:store.db", Engine::Sqlite, "store.db"},
        {"sqlite:~/kelvane.db", Engine::Sqlite, "/home/ada/kelvane.db"},
        {"postgresql://ada:secret@db.example/kelvane", Engine::Postgres, "postgresql://ada:secret@db.example/kelvane"},
        {"postgres:///kelvane?host=/run/postgresql", Engine::Postgres, "postgres:///kelvane?host=/run/postgresql"},
        {"host=db dbname=kelvane", Engine::Postgres, "host=db dbname=kelvane"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.url);
        const auto location = store::ParseStoreUrl(row.url);
        EXPECT_EQ(location.engine, row.engine);
        EXPECT_EQ(location.target, row.target);
    }
}

TEST(StoreUrl, AnythingElseIsAUrlErrorThatSaysWhy)
{
    const std::pair<std::string, std::string> rows[] = {
        {"sqlite:", "names no file"},
        {"sqlite://relative.db", "sqlite:// takes an absolute path"},
        {"mysql://db/kelvane", "names no store this program can open"},
        {"/var/lib/kelvane/store.db", "use sqlite:PATH"},
        {"host=db dbname='unclosed", "is no PostgreSQL conninfo"},
        {"postgresql://ada:secret@db/kelvane?nonsense=1", "is no PostgreSQL URI"},
    };
    for (const auto& [url, message] : rows)
    {
        SCOPED_TRACE(url);
        try
        {
            store::ParseStoreUrl(url);
            ADD_FAILURE() << "taken";
        }
        catch (const StoreError& e)
        {
            EXPECT_EQ(e.kind(), StoreErrorKind::Url);
            EXPECT_THAT(e.what(), HasSubstr(message));
            EXPECT_THAT(e.what(), testing::Not(HasSubstr("secret")));
        }
    }
}

TEST(StoreUrl, IsShownWithoutItsPassword)
{
    const std::pair<std::string, std::string> rows[] = {
        {"postgresql://ada:secret@db:5433/kelvane", "postgresql://ada@db:5433/kelvane"},
        {"postgresql://ada@db/kelvane?password=secret&sslmode=require", "postgresql://ada@db/kelvane?sslmode=require"},
        {"postgres://db/kelvane", "postgres://db/kelvane"},
        {"host=db password='se cret' dbname=kelvane", "dbname=kelvane host=db"},
        {"sqlite:/tmp/store.db", "sqlite:/tmp/store.db"},
    };
    for (const auto& [url, shown] : rows)
        EXPECT_EQ(store::UrlWithoutPassword(url), shown) << url;
}

TEST(StoreUrl, DefaultsFollowTheEnvironmentAndTheXdgFolders)
{
    setenv("HOME", "/home/ada", 1);
    unsetenv("KELVANE_STORE");
    unsetenv("KELVANE_STORE_KEY");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(store::DefaultStoreUrl(), "sqlite:/home/ada/.local/share/kelvane/store.db");
    EXPECT_EQ(store::DefaultKeyFile(), "/home/ada/.config/kelvane/store.key");
    setenv("XDG_DATA_HOME", "/data", 1);
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(store::DefaultStoreUrl(), "sqlite:/data/kelvane/store.db");
    EXPECT_EQ(store::DefaultKeyFile(), "/home/ada/.config/kelvane/store.key");
    setenv("KELVANE_STORE", "postgresql://db/kelvane", 1);
    setenv("KELVANE_STORE_KEY", "/etc/kelvane/site.key", 1);
    EXPECT_EQ(store::DefaultStoreUrl(), "postgresql://db/kelvane");
    EXPECT_EQ(store::DefaultKeyFile(), "/etc/kelvane/site.key");
}

TEST(FingerNames, ReadBackAsWritten)
{
    for (int finger = 0; finger < store::kFingerCount; ++finger)
    {
        EXPECT_EQ(store::FingerFromName(store::FingerName(finger)), finger);
        EXPECT_EQ(store::FingerFromName(store::FingerWords(finger)), finger);
    }
    EXPECT_EQ(store::FingerName(6), "right-index");
    EXPECT_EQ(store::FingerWords(4), "left little");
    EXPECT_EQ(store::FingerFromName("Right_Index"), 6);
    for (const char* wrong : {"", "right", "index", "right-indexx", "rightindex", "6"})
        EXPECT_FALSE(store::FingerFromName(wrong)) << wrong;
    EXPECT_EQ(store::FingerName(10), "");
    EXPECT_EQ(store::FingerName(-1), "");
}

} // namespace

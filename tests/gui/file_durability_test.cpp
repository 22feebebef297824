// A template or bitmap file is on disk before its name is: its bytes are flushed before it is
// renamed into place, by Save..., the bitmap save and Upload All alike (Upload All flushes the
// folder once at the end, never a file's bytes). A crash then leaves the old file or the whole
// new one, never an empty file under the name.
//
// This executable wraps fsync and rename (its own definitions come before the C library's)
// to see which file was flushed before which rename.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/StringTable.h"
#include "support/CommandFixture.h"
#include "support/DataTestFiles.h"

namespace {

struct RenameRecord
{
    std::string to;
    bool flushedBefore = false;
};

std::mutex g_mutex;
std::set<std::string> g_flushed;       // files (real paths) flushed so far
std::vector<RenameRecord> g_renames;

std::string RealPath(const char* path)
{
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

void RecordFlush(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_flushed.insert(std::string(target, static_cast<std::size_t>(n)));
}

template <class F> F Real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    RecordFlush(fd);
    static const auto real = Real<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    RecordFlush(fd);
    static const auto real = Real<int (*)(int)>("fdatasync");
    return real(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    {
        const std::string source = RealPath(from);
        std::lock_guard<std::mutex> lock(g_mutex);
        g_renames.push_back({to, g_flushed.count(source) > 0});
    }
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

namespace {

constexpr int IDC_FILE1 = 1002;
constexpr int IDC_SEND = 1009;
constexpr int ROW_READ_TEMPLATE = 12;
constexpr int ROW_UP_IMAGE = 34;
constexpr int ROW_UPLOAD_ALL = 35;

class FileDurabilityTest : public CommandFixture
{
protected:
    std::vector<RenameRecord> Renames()
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_renames;
    }

    datatest::TempDir m_dir;
};

TEST_F(FileDurabilityTest, EveryFileIsFlushedBeforeItIsRenamedIntoPlace)
{
    ASSERT_TRUE(ConnectSimulator());
    for (int slot : {1, 2, 3})
        ASSERT_TRUE(Sim().EnrollFinger(slot, slot));
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_renames.clear();
    }

    ASSERT_TRUE(SelectCommand(ROW_UPLOAD_ALL));
    Ui().QueueFolder(QString::fromStdString(m_dir.Path()));
    ASSERT_TRUE(Click(IDC_FILE1));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone()); // the transfer runs on a worker
    ASSERT_TRUE(Result().endsWith(LoadQString(286))) << Result().toStdString();

    ASSERT_TRUE(Send(ROW_READ_TEMPLATE, "2"));

    ASSERT_TRUE(WaitForCommandDone());
    Ui().QueueSavePath(QString::fromStdString(m_dir / "saved.fpt"));
    ASSERT_TRUE(Click(IDC_FILE1));
    EXPECT_TRUE(Ui().MessageTexts().contains(LoadQString(106))) << Ui().MessageTexts().join(" | ").toStdString();

    Sim().SetImageSize(16, 8);
    Ui().QueueSavePath(QString::fromStdString(m_dir / "finger.bmp"));
    ASSERT_TRUE(Send(ROW_UP_IMAGE));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_TRUE(Ui().MessageTexts().contains(LoadQString(143))) << Ui().MessageTexts().join(" | ").toStdString();

    const auto renames = Renames();
    std::vector<std::string> names;
    for (const auto& r : renames) {
        names.push_back(r.to.substr(r.to.rfind('/') + 1));
        EXPECT_TRUE(r.flushedBefore) << r.to << " was renamed into place before its bytes were flushed";
    }
    // The manifest after the last template file, flushed like them.
    EXPECT_EQ(names, (std::vector<std::string>{"0001.fpt", "0002.fpt", "0003.fpt", "manifest.json",
                                               "saved.fpt", "finger.bmp"}));
}

} // namespace

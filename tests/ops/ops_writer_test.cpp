// Files written beside a transfer: whole under their names or failed with a reason, never a
// part of a record; and a backup or an Upload All killed at any moment leaves either no backup
// or a whole one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "ops/Backup.h"
#include "ops/Bulk.h"
#include "ops/Manifest.h"
#include "ops/RecordWriter.h"
#include "ops/Templates.h"
#include "support/OpsModule.h"

using namespace opstest;

namespace {

std::vector<std::uint8_t> Record(int n, std::size_t size = 498)
{
    std::vector<std::uint8_t> record(size);
    for (std::size_t i = 0; i < size; ++i)
        record[i] = static_cast<std::uint8_t>(n * 7 + i);
    return record;
}

bool IsTemporary(const std::string& name)
{
    return name.ends_with(".tmp");
}

} // namespace

// Every record lands whole under its name; a name taken by something other than a regular file
// is refused at once for that record alone, with the reason; nothing temporary is left.
TEST(OpsRecordWriter, WritesEveryRecordOrSaysWhyNot)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.File(3).c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(folder.File(5).c_str(), 0600), 0);

    ops::RecordWriter writer(2); // a short queue: the reader waits for room
    std::map<int, std::string> refused;
    for (int n = 1; n <= 40; ++n) {
        std::string error;
        if (!writer.Write(n, folder.File(n), Record(n), &error))
            refused[n] = error;
    }
    EXPECT_TRUE(writer.Finish(folder.Path()).empty());

    ASSERT_EQ(refused.size(), 2u);
    EXPECT_NE(refused[3].find("a folder"), std::string::npos) << refused[3];
    EXPECT_NE(refused[5].find("a FIFO"), std::string::npos) << refused[5];
    for (int n = 1; n <= 40; ++n) {
        if (n == 3 || n == 5)
            continue;
        EXPECT_EQ(ReadFile(folder.File(n)), Record(n)) << n;
    }
    for (const std::string& name : folder.Entries())
        EXPECT_FALSE(IsTemporary(name)) << name;
}

// A name taken after the record was handed over (another program at work in the folder): that
// record fails at Finish with the reason, the others are in place.
TEST(OpsRecordWriter, ANameTakenMeanwhileFailsThatRecord)
{
    TempFolder folder;
    ops::RecordWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Write(1, folder.File(1), Record(1), &error)) << error;
    ASSERT_TRUE(writer.Write(2, folder.File(2), Record(2), &error)) << error;
    ASSERT_EQ(::mkfifo(folder.File(2).c_str(), 0600), 0);
    const auto failures = writer.Finish(folder.Path());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].n, 2);
    EXPECT_NE(failures[0].reason.find("a FIFO"), std::string::npos) << failures[0].reason;
    EXPECT_EQ(ReadFile(folder.File(1)), Record(1));
}

// Into a folder that is not there: every record is refused, each with the reason.
TEST(OpsRecordWriter, AFolderThatIsNotThereRefusesEveryRecord)
{
    TempFolder parent;
    const std::string folder = parent.Path() + "/missing";
    ops::RecordWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Write(1, folder + "/" + ops::TemplateFileName(1), Record(1), &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_TRUE(writer.Finish(folder).empty());
}

// A writer dropped without Finish (a transfer abandoned) leaves no temporary file behind.
TEST(OpsRecordWriter, DroppedLeavesNoTemporaryFile)
{
    TempFolder folder;
    {
        ops::RecordWriter writer;
        std::string error;
        for (int n = 1; n <= 200; ++n)
            ASSERT_TRUE(writer.Write(n, folder.File(n), Record(n, 4096), &error)) << error;
    }
    for (const std::string& name : folder.Entries()) {
        EXPECT_FALSE(IsTemporary(name)) << name;
        EXPECT_EQ(ReadFile(folder.Path() + "/" + name).size(), 4096u) << name;
    }
}

namespace {

constexpr int kSlots = 60;

std::vector<int> AllSlots()
{
    std::vector<int> slots;
    for (int n = 1; n <= kSlots; ++n)
        slots.push_back(n);
    return slots;
}

// Runs body in a child process of its own (a module, a session, a transfer) and kills it after
// delay; returns how long the child ran when it was not killed (or the delay).
std::chrono::microseconds RunChild(const std::function<void()>& body, std::chrono::microseconds delay,
                                   bool* finished)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    *finished = false;
    int status = 0;
    while (std::chrono::steady_clock::now() - start < delay) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            *finished = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!*finished) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

// What a whole backup in folder says about itself holds: the manifest is complete and every file
// it lists is there with its size and hash, and no other numbered file is.
void ExpectWholeBackup(const std::string& folder, const std::string& seen)
{
    std::ifstream in(ops::ManifestPath(folder));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    ops::Manifest manifest;
    std::string error;
    ASSERT_TRUE(ops::ParseManifest(text, &manifest, &error)) << seen << ": " << error;
    EXPECT_TRUE(manifest.complete) << seen;
    EXPECT_EQ(manifest.files.size(), static_cast<std::size_t>(kSlots)) << seen;
    std::size_t numbered = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        numbered += ops::IsNumberedFileName(entry.path().filename().string());
    EXPECT_EQ(numbered, manifest.files.size()) << seen;
    for (const ops::ManifestFile& file : manifest.files) {
        const std::vector<std::uint8_t> bytes = ReadFile(folder + "/" + file.name);
        EXPECT_EQ(bytes.size(), file.size) << seen << " " << file.name;
        EXPECT_EQ(ops::Sha256Hex(bytes.data(), bytes.size()), file.sha256) << seen << " " << file.name;
    }
}

} // namespace

// The program killed at random moments of a backup: the target is either not there, or a whole
// backup. What it gathered stays hidden beside it (".backup.partial-..."), never under the name.
TEST(OpsCrash, AKilledBackupLeavesNoneOrAWholeOne)
{
    TempFolder parent;
    const std::string folder = parent.Path() + "/backup";
    auto backup = [&] {
        OpsModule m("KT06");
        if (!m.Connect())
            ::_exit(3);
        m.Fill(AllSlots());
        const ops::BackupResult result = ops::BackupToFolder(m.session, folder, {}, nullptr, nullptr);
        ::_exit(result.published ? 0 : 4);
    };
    bool finished = false;
    const auto whole = RunChild(backup, std::chrono::seconds(120), &finished);
    ASSERT_TRUE(finished);
    ExpectWholeBackup(folder, "unkilled");

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> moment(0, whole.count());
    int leftWhole = 0, leftNone = 0;
    for (int run = 0; run < 16; ++run) {
        std::filesystem::remove_all(parent.Path());
        std::filesystem::create_directories(parent.Path());
        const long at = moment(random);
        RunChild(backup, std::chrono::microseconds(at), &finished);
        const std::string seen = "seed " + std::to_string(seed) + ", killed at " + std::to_string(at) + " us";
        if (std::filesystem::exists(folder)) {
            ExpectWholeBackup(folder, seen);
            ++leftWhole;
        } else {
            ++leftNone;
        }
        for (const std::string& name : parent.Entries())
            EXPECT_TRUE(name == "backup" || name.starts_with(".backup.partial-")) << seen << ": " << name;
    }
    RecordProperty("killed_none_whole", std::to_string(leftNone) + "/" + std::to_string(leftWhole));
}

// The window's Upload All killed at random moments: every numbered file of the folder is a
// whole record; a manifest, when there, describes a whole backup.
TEST(OpsCrash, AKilledUploadAllLeavesOnlyWholeFiles)
{
    TempFolder folder;
    std::map<int, std::vector<std::uint8_t>> expected;
    {
        OpsModule reference("KT06");
        ASSERT_TRUE(reference.Connect());
        reference.Fill(AllSlots());
        for (int n = 1; n <= kSlots; ++n) {
            std::vector<std::uint8_t> record = reference.module.TemplateAt(n);
            record.resize(ops::RecordSize(reference.session), 0);
            expected[n] = record;
        }
    }
    auto upload = [&] {
        OpsModule m("KT06");
        if (!m.Connect())
            ::_exit(3);
        m.Fill(AllSlots());
        const ops::BulkResult result = ops::UploadAll(m.session, folder.Path(), nullptr, nullptr);
        ::_exit(result.outcome == ops::Outcome::Done && result.notMoved.empty() ? 0 : 4);
    };
    bool finished = false;
    const auto whole = RunChild(upload, std::chrono::seconds(120), &finished);
    ASSERT_TRUE(finished);
    ExpectWholeBackup(folder.Path(), "unkilled");

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> moment(0, whole.count());
    for (int run = 0; run < 16; ++run) {
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directories(folder.Path());
        const long at = moment(random);
        RunChild(upload, std::chrono::microseconds(at), &finished);
        const std::string seen = "seed " + std::to_string(seed) + ", killed at " + std::to_string(at) + " us";
        for (int n = 1; n <= kSlots; ++n) {
            struct stat st{};
            if (::lstat(folder.File(n).c_str(), &st) == 0) {
                EXPECT_EQ(ReadFile(folder.File(n)), expected[n]) << seen << ": template " << n;
            }
        }
        if (std::filesystem::exists(ops::ManifestPath(folder.Path())))
            ExpectWholeBackup(folder.Path(), seen);
    }
}

// Template and bitmap files on disk: bounded reads, whole-or-nothing writes, failures reported,
// and the exact bitmap layout read back by QImage.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/BmpFile.h"
#include "files/TemplateFile.h"
#include "support/DataTestFiles.h"

namespace fs = std::filesystem;

namespace {

using namespace datatest;

// Assembles a little-endian 32-bit value from the four bytes at off, low byte first. The top byte
// is widened to uint32_t before its 24-bit shift. For example, the bytes 0x36 0x04 0x00 0x00 give
// 0x436, which is 1078.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t off)
{
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (std::uint32_t(b[off + 3]) << 24);
}

// Two bytes, low byte first. For example, 0x08 0x00 gives 8.
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t off)
{
    return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}

} // namespace

// --- Template files ---------------------------------------------------------------------------

TEST(TemplateFileRead, ReadsWholeFileAndKeepsTheRestOfTheBuffer)
{
    TempDir dir;
    const auto content = Pattern(498, 1);
    WriteAll(dir / "t.fpt", content);
    // The capacity is 20480, and every byte starts as 0xEE so that anything the read touches
    // beyond the file's length can be seen.
    std::vector<std::uint8_t> buf(20480, 0xEE);
    std::size_t length = 0;
    ASSERT_EQ(ReadTemplateFile(dir / "t.fpt", buf.data(), buf.size(), &length),
              TemplateReadStatus::Ok);
    EXPECT_EQ(length, 498u);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), buf.begin()));
    // The first byte past the 498 read must still be the 0xEE fill: the read copies only the
    // file's length.
    EXPECT_EQ(buf[498], 0xEE);
}

// Exactly the capacity (20480 bytes) is accepted. One byte more returns TooLong, still reports the
// true length, and leaves every byte of the buffer as it was.
TEST(TemplateFileRead, AcceptsExactlyTheBufferAndRefusesOneByteMoreUntouched)
{
    TempDir dir;
    std::vector<std::uint8_t> buf(20480, 0xEE);
    std::size_t length = 0;

    WriteAll(dir / "full.fpt", Pattern(20480, 2));
    EXPECT_EQ(ReadTemplateFile(dir / "full.fpt", buf.data(), buf.size(), &length),
              TemplateReadStatus::Ok);
    EXPECT_EQ(length, 20480u);

    // The first read filled the whole buffer with file content. Refilling with 0xEE lets the
    // all_of check detect any byte the refused read might copy.
    std::fill(buf.begin(), buf.end(), 0xEE);
    WriteAll(dir / "long.fpt", Pattern(20481, 3));
    EXPECT_EQ(ReadTemplateFile(dir / "long.fpt", buf.data(), buf.size(), &length),
              TemplateReadStatus::TooLong);
    // Even when refused, length carries the file's real size (20481), so a caller can tell by how
    // much it is too long.
    EXPECT_EQ(length, 20481u);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

TEST(TemplateFileRead, MissingFileOrFolderCannotBeOpened)
{
    TempDir dir;
    std::uint8_t buf[16];
    std::size_t length = 0;
    EXPECT_EQ(ReadTemplateFile(dir / "none.fpt", buf, sizeof buf, &length),
              TemplateReadStatus::OpenFailed);
    // A folder at the name gets the same OpenFailed status as a name that does not exist.
    EXPECT_EQ(ReadTemplateFile(dir.Path(), buf, sizeof buf, &length),
              TemplateReadStatus::OpenFailed);
}

TEST(TemplateFileWrite, ReplacesTheFileKeepsItsModeAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir / "t.fpt";
    // Starts from a longer file (2000 bytes) with mode 0640, so that a leftover tail, a lost mode
    // or a stray temporary would each show below.
    WriteAll(path, Pattern(2000, 4));
    ::chmod(path.c_str(), 0640);

    const auto content = Pattern(498, 5);
    std::string error;
    ASSERT_TRUE(WriteTemplateFile(path, content.data(), content.size(), &error)) << error;
    // Equality with the 498 new bytes proves the old 2000-byte file was replaced, not overwritten
    // in place with its tail kept.
    EXPECT_EQ(ReadAll(path), content);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the target name remains in the folder, so no temporary file was left beside it.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"t.fpt"});
}

TEST(TemplateFileWrite, NewFileInAFolderNamedWithoutSlash)
{
    TempDir dir;
    const fs::path old = fs::current_path();
    // A bare file name is resolved against the current folder, so the test moves into the
    // temporary folder.
    fs::current_path(dir.Path());
    const auto content = Pattern(10, 6);
    const bool ok = WriteTemplateFile("plain.fpt", content.data(), content.size());
    // The old folder is restored before the ASSERT, because a failing ASSERT returns from the test
    // and would leave later tests in the wrong folder.
    fs::current_path(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ReadAll(dir / "plain.fpt"), content);
}

// Every way a write can fail is reported, and a file that existed keeps its old content.
TEST(TemplateFileWrite, FailuresAreReportedAndTheOldFileSurvives)
{
    TempDir dir;
    const auto content = Pattern(498, 7);

    // A folder that cannot hold files (a regular file in the way): fails even for root.
    WriteAll(dir / "plainfile", {1, 2, 3});
    std::string error;
    // One path component is a regular file, so nothing can be created under it. The call must fail
    // and fill in a non-empty error text.
    EXPECT_FALSE(WriteTemplateFile(dir / "plainfile/t.fpt", content.data(), content.size(), &error));
    EXPECT_FALSE(error.empty());

    // A device (here a full one) is no file to replace: refused before a byte is written.
    EXPECT_FALSE(WriteTemplateFile("/dev/full", content.data(), content.size(), &error));
    // The writer's error text names the reason with the phrase "not a regular file", which the
    // test looks for.
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

    // Disk full part-way through a regular file.
    const std::string path = dir / "old.fpt";
    const auto old = Pattern(300, 8);
    WriteAll(path, old);
    {
        // The limit (100 bytes) is smaller than the 498-byte content. The braces end its lifetime
        // before the read-back below.
        FileSizeLimit limit(100);
        EXPECT_FALSE(WriteTemplateFile(path, content.data(), content.size(), &error));
        // The error text for this failure contains "write".
        EXPECT_NE(error.find("write"), std::string::npos) << error;
    }
    // The 300 old bytes are still intact after the failed replacement.
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(dir.Entries().size(), 2u); // plainfile and old.fpt, no temporary left
}

// Templates and fingerprint images are biometric data: a new file is for its owner only, even
// under a umask that would let everyone read it; a replaced file keeps its mode and its owner.
struct ModeCase
{
    const char* name;
    // A captureless lambda converts to this plain function pointer, which is how MODE_CASES fills
    // it.
    bool (*write)(const std::string& path);
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileModeTest : public ::testing::TestWithParam<ModeCase>
{
protected:
    // umask 0 would let a writer that relies on the mask create a file anyone can read. A 0600
    // result therefore shows the writer sets the mode itself. TearDown puts the saved mask back.
    void SetUp() override { m_oldMask = ::umask(0); }
    void TearDown() override { ::umask(m_oldMask); }

    // SetUp always overwrites this value before TearDown reads it.
    mode_t m_oldMask = 022;
};

const ModeCase MODE_CASES[] = {
    {"Template", [](const std::string& path) {
         const auto content = Pattern(498, 1);
         return WriteTemplateFile(path, content.data(), content.size());
     }},
    {"Bitmap", [](const std::string& path) {
         // The buffer is one byte per pixel, 8 x 4 = 32 bytes, all the same gray.
         const std::vector<std::uint8_t> pixels(8 * 4, 0x40);
         return WriteBmpFile(path.c_str(), pixels.data(), 8, 4);
     }},
};

TEST_P(FileModeTest, NewFileIsOwnerOnlyAndAReplacedFileKeepsModeAndOwner)
{
    TempDir dir;
    const std::string fresh = dir / "new";
    ASSERT_TRUE(GetParam().write(fresh));
    struct stat st{};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    // The 07777 mask also covers setuid, setgid and sticky bits, so those must be clear as well,
    // not only the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::string replaced = dir / "old";
    WriteAll(replaced, {1, 2, 3});
    // 0644 is wider than the 0600 a new file gets, so keeping it proves an existing file's mode is
    // carried over rather than reset.
    ASSERT_EQ(::chmod(replaced.c_str(), 0644), 0);
    // Root may hand the file to another user; the rewrite gives it back to that user.
    const bool root = ::geteuid() == 0;
    // Only root may give a file away. The ids differ from root's own, so a replacement that ended
    // up owned by the writing process would fail the checks below.
    if (root) {
        ASSERT_EQ(::chown(replaced.c_str(), 4321, 4322), 0);
    }
    ASSERT_TRUE(GetParam().write(replaced));
    ASSERT_EQ(::stat(replaced.c_str(), &st), 0);
    // More than the three original bytes proves the file's content was really replaced.
    EXPECT_GT(st.st_size, 3);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
}

// The case's name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Files, FileModeTest, ::testing::ValuesIn(MODE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Only a regular file (or a free name) is replaced. A FIFO, a device, a folder or a symbolic
// link at the name stays as it is, whether it was there before the write began or turned up
// just before the file was to be put in place; nothing is written into it or through it, and
// no temporary file is left.
struct DestinationCase
{
    const char* name;
    enum Kind { Fifo, Folder, LinkToFile, LinkToFifo, DanglingLink } kind;
    // When true, the obstacle is created after Open and Write, just before Commit, instead of
    // before Open.
    bool beforeCommit; // made between Open and Commit instead of before Open
};

void PrintTo(const DestinationCase& c, std::ostream* os)
{
    *os << c.name;
}

class NonRegularDestinationTest : public ::testing::TestWithParam<DestinationCase>
{
};

// All five kinds are set up before Open. Only Fifo and LinkToFile are also tried as an obstacle
// that appears just before Commit.
const DestinationCase DESTINATION_CASES[] = {
    {"Fifo", DestinationCase::Fifo, false},
    {"Folder", DestinationCase::Folder, false},
    {"LinkToFile", DestinationCase::LinkToFile, false},
    {"LinkToFifo", DestinationCase::LinkToFifo, false},
    {"DanglingLink", DestinationCase::DanglingLink, false},
    {"FifoBeforeCommit", DestinationCase::Fifo, true},
    {"LinkToFileBeforeCommit", DestinationCase::LinkToFile, true},
};

TEST_P(NonRegularDestinationTest, IsRefusedAndLeftAsItWas)
{
    const DestinationCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "t.fpt";
    const std::string target = dir / "target";
    const auto old = Pattern(300, 3);
    // Only the Fifo and LinkToFifo kinds set this pointer, which the checks further down rely on.
    std::unique_ptr<FifoCatcher> fifo;
    // Builds the obstacle at the name. It runs either before Open or between Write and Commit,
    // depending on beforeCommit.
    auto make = [&] {
        switch (c.kind) {
        case DestinationCase::Fifo:
            fifo = std::make_unique<FifoCatcher>(path);
            break;
        case DestinationCase::Folder:
            fs::create_directory(path);
            break;
        case DestinationCase::LinkToFile:
            WriteAll(target, old);
            // A relative link, so "target" resolves inside the temporary folder.
            fs::create_symlink("target", path);
            break;
        case DestinationCase::LinkToFifo:
            fifo = std::make_unique<FifoCatcher>(target);
            fs::create_symlink("target", path);
            break;
        case DestinationCase::DanglingLink:
            fs::create_symlink("target", path);
            break;
        }
    };
    const bool linkWithTarget =
        c.kind == DestinationCase::LinkToFile || c.kind == DestinationCase::LinkToFifo;
    // Link kinds whose target exists leave both names. Every other kind leaves only the
    // destination name.
    const auto expectedEntries = linkWithTarget ? std::vector<std::string>{"t.fpt", "target"}
                                                : std::vector<std::string>{"t.fpt"};

    const auto content = Pattern(498, 4);
    CAtomicFileWriter writer;
    if (!c.beforeCommit)
        make();
    // Open is not required to fail for obstacles that already exist. The refusal may come from
    // Open, Write or Commit, as long as one of them reports it.
    const bool opened = writer.Open(path);
    if (c.beforeCommit) {
        ASSERT_TRUE(opened) << writer.ErrorText();
        ASSERT_TRUE(writer.Write(content.data(), content.size()));
        // The obstacle appears after the data has been written, so only the Commit step can notice
        // it.
        make();
    }
    // Short-circuiting stops at the first refusing step. Whichever step refused must leave "not a
    // regular file" in ErrorText.
    const bool committed = opened && writer.Write(content.data(), content.size()) && writer.Commit();
    EXPECT_FALSE(committed);
    EXPECT_NE(writer.ErrorText().find("not a regular file"), std::string::npos) << writer.ErrorText();

    // The whole-file writers say the same.
    if (!c.beforeCommit) {
        std::string error;
        EXPECT_FALSE(WriteTemplateFile(path, content.data(), content.size(), &error));
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        const std::vector<std::uint8_t> pixels(16, 1);
        // A 4 x 4 bitmap, 16 pixel bytes.
        EXPECT_FALSE(WriteBmpFile(path.c_str(), pixels.data(), 4, 4, &error));
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }

    if (fifo) {
        EXPECT_EQ(fifo->BytesWritten(), 0u);
        EXPECT_TRUE(fifo->StillThere());
    }
    if (c.kind == DestinationCase::Folder) {
        // symlink_status does not follow links, so this checks the name itself is still a folder.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(path)));
    }
    if (linkWithTarget || c.kind == DestinationCase::DanglingLink) {
        // Each link still points at "target", so none was replaced by a regular file.
        EXPECT_EQ(LinkTarget(path), "target");
    }
    if (c.kind == DestinationCase::LinkToFile) {
        EXPECT_EQ(ReadAll(target), old);
    }
    // The exact entry list proves no temporary file was left next to the destination.
    EXPECT_EQ(dir.Entries(), expectedEntries);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularDestinationTest, ::testing::ValuesIn(DESTINATION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder is used exactly as given, then "/" and a four-digit zero-padded number are appended.
// A trailing slash is therefore doubled, 3000 already has four digits, and a "%d" in the folder is
// not treated as a format.
TEST(TemplateFileName, FolderTakenLiterallyThenSlashAndFourDigits)
{
    EXPECT_EQ(BulkTemplateFileName("/data", 7), "/data/0007.fpt");
    EXPECT_EQ(BulkTemplateFileName("/data/", 7), "/data//0007.fpt");
    EXPECT_EQ(BulkTemplateFileName(".", 3000), "./3000.fpt");
    EXPECT_EQ(BulkTemplateFileName("a %d b", 12), "a %d b/0012.fpt");
}

// --- Bitmap files -----------------------------------------------------------------------------

struct BmpCase
{
    int width;
    int height;
    // Bytes per row in the file: the width rounded up to a multiple of 4. For example, 250 gives
    // 252, 7 gives 8, and 1 gives 4.
    int stride;
};

class BmpLayout : public ::testing::TestWithParam<BmpCase>
{
};

TEST_P(BmpLayout, HeaderPaletteBottomUpRowsAndPadding)
{
    const BmpCase c = GetParam();
    TempDir dir;
    // Each pixel is x + 3y, truncated to 8 bits (for example 255 + 9 = 264 is stored as 8). Rows
    // therefore differ, and a reversed row order would show.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width * c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            pixels[static_cast<std::size_t>(y * c.width + x)] = static_cast<std::uint8_t>(x + 3 * y);

    const std::string path = dir / "img.bmp";
    ASSERT_TRUE(WriteBmpFile(path.c_str(), pixels.data(), c.width, c.height));
    const auto b = ReadAll(path);
    // 1078 = 14-byte file header + 40-byte info header + 256 four-byte palette entries. For 250 x
    // 5 the file is 1078 + 252 * 5 = 2338 bytes.
    ASSERT_EQ(b.size(), 1078u + static_cast<std::size_t>(c.stride * c.height));

    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), 0u);    // bfSize left 0
    EXPECT_EQ(Le32(b, 6), 0u);    // reserved words
    EXPECT_EQ(Le32(b, 10), 1078u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), static_cast<std::uint32_t>(c.width));
    // A positive height in the header means the rows are stored bottom-up.
    EXPECT_EQ(Le32(b, 22), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(Le16(b, 26), 1u);
    EXPECT_EQ(Le16(b, 28), 8u);
    // The six 32-bit fields from offset 30 to 50 (compression, image size, both resolutions,
    // colours used and important) must all be zero.
    for (std::size_t off = 30; off < 54; off += 4)
        EXPECT_EQ(Le32(b, off), 0u) << "offset " << off;
    // Palette entry i is the gray (i, i, i) with a zero fourth byte, so each pixel byte is its own
    // gray level.
    for (int i = 0; i < 256; ++i) {
        const std::size_t e = 54 + 4 * static_cast<std::size_t>(i);
        ASSERT_EQ(b[e], i);
        ASSERT_EQ(b[e + 1], i);
        ASSERT_EQ(b[e + 2], i);
        ASSERT_EQ(b[e + 3], 0);
    }
    for (int fileRow = 0; fileRow < c.height; ++fileRow) {
        const int imageRow = c.height - 1 - fileRow; // last row first
        // File rows start right after the palette and are stride bytes apart, padding included.
        const std::size_t start = 1078 + static_cast<std::size_t>(fileRow * c.stride);
        ASSERT_TRUE(std::equal(b.begin() + static_cast<long>(start),
                               b.begin() + static_cast<long>(start) + c.width,
                               pixels.begin() + imageRow * c.width))
            << "file row " << fileRow;
        // The bytes between width and stride must be zero.
        for (int p = c.width; p < c.stride; ++p)
            ASSERT_EQ(b[start + static_cast<std::size_t>(p)], 0) << "padding of file row " << fileRow;
    }

    // Read back as a bottom-up bitmap, the first row received is at the top.
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; x += 17)
            ASSERT_EQ(qGray(image.pixel(x, y)), pixels[static_cast<std::size_t>(y * c.width + x)])
                << x << "," << y;
}

// 250 pads 2 bytes per row, 256 needs no padding, 1 pads 3 bytes and 7 pads 1 byte.
INSTANTIATE_TEST_SUITE_P(Widths, BmpLayout,
                         ::testing::Values(BmpCase{250, 5, 252}, BmpCase{256, 4, 256},
                                           BmpCase{1, 3, 4}, BmpCase{7, 2, 8}));

TEST(BmpWrite, FailuresAreReportedAndTheOldFileSurvives)
{
    TempDir dir;
    std::vector<std::uint8_t> pixels(256 * 288, 0x80);
    WriteAll(dir / "plainfile", {1});
    // The path goes under a regular file, so it cannot be created.
    EXPECT_FALSE(WriteBmpFile((dir / "plainfile/img.bmp").c_str(), pixels.data(), 256, 288));
    EXPECT_FALSE(WriteBmpFile("/dev/full", pixels.data(), 256, 288));
    // A zero width is refused.
    EXPECT_FALSE(WriteBmpFile((dir / "zero.bmp").c_str(), pixels.data(), 0, 288));

    const std::string path = dir / "old.bmp";
    const auto old = Pattern(500, 9);
    WriteAll(path, old);
    {
        // 1078 header bytes fit under the 20000-byte limit, but the 256 * 288 = 73728 row bytes do
        // not.
        FileSizeLimit limit(20000); // the header fits, the rows do not
        EXPECT_FALSE(WriteBmpFile(path.c_str(), pixels.data(), 256, 288));
    }
    EXPECT_EQ(ReadAll(path), old);
    // Only plainfile and old.bmp remain, so no temporary bitmap was left.
    EXPECT_EQ(dir.Entries().size(), 2u);
}

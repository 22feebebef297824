// Template and bitmap files on disk: bounded reads, whole-or-nothing writes, failures reported,
// and the exact bitmap layout read back by QImage.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "data/BmpFile.h"
#include "data/TemplateFile.h"
#include "support/DataTestFiles.h"

namespace fs = std::filesystem;

namespace {

using namespace datatest;

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t off)
{
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (std::uint32_t(b[off + 3]) << 24);
}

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
    std::vector<std::uint8_t> buf(20480, 0xEE);
    std::size_t length = 0;
    ASSERT_EQ(ReadTemplateFile(dir / "t.fpt", buf.data(), buf.size(), &length),
              TemplateReadStatus::Ok);
    EXPECT_EQ(length, 498u);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), buf.begin()));
    EXPECT_EQ(buf[498], 0xEE);
}

TEST(TemplateFileRead, AcceptsExactlyTheBufferAndRefusesOneByteMoreUntouched)
{
    TempDir dir;
    std::vector<std::uint8_t> buf(20480, 0xEE);
    std::size_t length = 0;

    WriteAll(dir / "full.fpt", Pattern(20480, 2));
    EXPECT_EQ(ReadTemplateFile(dir / "full.fpt", buf.data(), buf.size(), &length),
              TemplateReadStatus::Ok);
    EXPECT_EQ(length, 20480u);

    std::fill(buf.begin(), buf.end(), 0xEE);
    WriteAll(dir / "long.fpt", Pattern(20481, 3));
    EXPECT_EQ(ReadTemplateFile(dir / "long.fpt", buf.data(), buf.size(), &length),
              TemplateReadStatus::TooLong);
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
    EXPECT_EQ(ReadTemplateFile(dir.Path(), buf, sizeof buf, &length),
              TemplateReadStatus::OpenFailed);
}

TEST(TemplateFileWrite, ReplacesTheFileKeepsItsModeAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir / "t.fpt";
    WriteAll(path, Pattern(2000, 4));
    ::chmod(path.c_str(), 0640);

    const auto content = Pattern(498, 5);
    std::string error;
    ASSERT_TRUE(WriteTemplateFile(path, content.data(), content.size(), &error)) << error;
    EXPECT_EQ(ReadAll(path), content);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"t.fpt"});
}

TEST(TemplateFileWrite, NewFileInAFolderNamedWithoutSlash)
{
    TempDir dir;
    const fs::path old = fs::current_path();
    fs::current_path(dir.Path());
    const auto content = Pattern(10, 6);
    const bool ok = WriteTemplateFile("plain.fpt", content.data(), content.size());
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
    EXPECT_FALSE(WriteTemplateFile(dir / "plainfile/t.fpt", content.data(), content.size(), &error));
    EXPECT_FALSE(error.empty());

    // A full device.
    EXPECT_FALSE(WriteTemplateFile("/dev/full", content.data(), content.size(), &error));
    EXPECT_NE(error.find("write"), std::string::npos) << error;

    // Disk full part-way through a regular file.
    const std::string path = dir / "old.fpt";
    const auto old = Pattern(300, 8);
    WriteAll(path, old);
    {
        FileSizeLimit limit(100);
        EXPECT_FALSE(WriteTemplateFile(path, content.data(), content.size(), &error));
    }
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(dir.Entries().size(), 2u); // plainfile and old.fpt, no temporary left
}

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
    int stride;
};

class BmpLayout : public ::testing::TestWithParam<BmpCase>
{
};

TEST_P(BmpLayout, HeaderPaletteBottomUpRowsAndPadding)
{
    const BmpCase c = GetParam();
    TempDir dir;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width * c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            pixels[static_cast<std::size_t>(y * c.width + x)] = static_cast<std::uint8_t>(x + 3 * y);

    const std::string path = dir / "img.bmp";
    ASSERT_TRUE(WriteBmpFile(path.c_str(), pixels.data(), c.width, c.height));
    const auto b = ReadAll(path);
    ASSERT_EQ(b.size(), 1078u + static_cast<std::size_t>(c.stride * c.height));

    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), 0u);    // bfSize left 0
    EXPECT_EQ(Le32(b, 6), 0u);    // reserved words
    EXPECT_EQ(Le32(b, 10), 1078u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(Le32(b, 22), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(Le16(b, 26), 1u);
    EXPECT_EQ(Le16(b, 28), 8u);
    for (std::size_t off = 30; off < 54; off += 4)
        EXPECT_EQ(Le32(b, off), 0u) << "offset " << off;
    for (int i = 0; i < 256; ++i) {
        const std::size_t e = 54 + 4 * static_cast<std::size_t>(i);
        ASSERT_EQ(b[e], i);
        ASSERT_EQ(b[e + 1], i);
        ASSERT_EQ(b[e + 2], i);
        ASSERT_EQ(b[e + 3], 0);
    }
    for (int fileRow = 0; fileRow < c.height; ++fileRow) {
        const int imageRow = c.height - 1 - fileRow; // last row first
        const std::size_t start = 1078 + static_cast<std::size_t>(fileRow * c.stride);
        ASSERT_TRUE(std::equal(b.begin() + static_cast<long>(start),
                               b.begin() + static_cast<long>(start) + c.width,
                               pixels.begin() + imageRow * c.width))
            << "file row " << fileRow;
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

INSTANTIATE_TEST_SUITE_P(Widths, BmpLayout,
                         ::testing::Values(BmpCase{250, 5, 252}, BmpCase{256, 4, 256},
                                           BmpCase{1, 3, 4}, BmpCase{7, 2, 8}));

TEST(BmpWrite, FailuresAreReportedAndTheOldFileSurvives)
{
    TempDir dir;
    std::vector<std::uint8_t> pixels(256 * 288, 0x80);
    WriteAll(dir / "plainfile", {1});
    EXPECT_FALSE(WriteBmpFile((dir / "plainfile/img.bmp").c_str(), pixels.data(), 256, 288));
    EXPECT_FALSE(WriteBmpFile("/dev/full", pixels.data(), 256, 288));
    EXPECT_FALSE(WriteBmpFile((dir / "zero.bmp").c_str(), pixels.data(), 0, 288));

    const std::string path = dir / "old.bmp";
    const auto old = Pattern(500, 9);
    WriteAll(path, old);
    {
        FileSizeLimit limit(20000); // the header fits, the rows do not
        EXPECT_FALSE(WriteBmpFile(path.c_str(), pixels.data(), 256, 288));
    }
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(dir.Entries().size(), 2u);
}

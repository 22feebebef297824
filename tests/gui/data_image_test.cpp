// Up Image end to end, the image bounds, the bitmap file it saves and the image viewer.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>

#include "app/BmpDialog.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "files/BmpFile.h"
#include "app/UpImage.h"
#include "platform/StringTable.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "support/DataTestFiles.h"
#include "support/DialogFixture.h"
#include "support/GuiTestApp.h"
#include "support/ScriptedPort.h"

using namespace datatest;

namespace {

constexpr int IDC_SEND = 1009;
constexpr int IDC_DISCONNECT = 1001;
constexpr int IDC_FILE1 = 1002;
constexpr int ROW_UP_IMAGE = 34;

// Reads the little-endian 32-bit value at byte offset off, and off + 3 must lie inside b. The top
// byte is widened before its 24-bit shift so that a byte of 0x80 or more cannot land in the sign
// bit of int. For example, bytes 0x36 0x04 0x00 0x00 give 0x436, which is 1078.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t off)
{
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (std::uint32_t(b[off + 3]) << 24);
}

} // namespace

class UpImageTest : public DialogFixture
{
protected:
    // Counts the Up Image data packets the simulated module sent and, when lens is given, appends
    // each one's length in sending order. Packets with any other code or prefix are skipped.
    int ImageDataPackets(std::vector<std::uint16_t>* lens = nullptr)
    {
        int count = 0;
        for (const auto& p : Sim().SentPackets())
            if (p.code == CMD_UP_IMAGE && p.prefix == PREFIX_RCM_DATA) {
                ++count;
                if (lens)
                    lens->push_back(p.len);
            }
        return count;
    }

    // The result text for a failed command is string 140 followed by the message for the error
    // code, and it is compared whole against the result box.
    QString FailText(std::uint8_t code)
    {
        return LoadQString(140) + QString::fromUtf8(GetErrorMessage(code).c_str());
    }

    TempDir m_dir;
};

struct ImageCase
{
    int width;
    int height;
    int packets;
    int lastLen;
};

class UpImageSizes : public UpImageTest, public ::testing::WithParamInterface<ImageCase>
{
};

TEST_P(UpImageSizes, ReceivesSavesAndShowsTheImage)
{
    const ImageCase c = GetParam();
    ASSERT_TRUE(ConnectSimulator());
    Sim().SetImageSize(c.width, c.height);
    const std::string path = m_dir / "finger.bmp";
    Ui().QueueSavePath(QString::fromStdString(path));
    QImage shown;
    // Every modal dialog is answered with IDOK, and when it is the viewer its bitmap is kept for
    // the pixel check at the end.
    Ui().SetModalHook([&](QDialog& dialog) {
        if (auto* viewer = dynamic_cast<CBmpDialog*>(&dialog))
            shown = viewer->Bitmap();
        return IDOK;
    });

    ASSERT_TRUE(SelectCommand(ROW_UP_IMAGE));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());

    std::vector<std::uint16_t> lens;
    // Each packet's length is two more than the image bytes it carries. So 256 x 288 = 73728 bytes
    // is 148 slices of 498 plus 24, which gives 149 packets, the last 26 long.
    EXPECT_EQ(ImageDataPackets(&lens), c.packets);
    ASSERT_FALSE(lens.empty());
    EXPECT_EQ(lens.back(), c.lastLen);
    const auto image = sim::SimulatedModule::FingerImage(1, c.width, c.height);
    ASSERT_EQ(g_nImageWidth, c.width);
    ASSERT_EQ(g_nImageHeight, c.height);
    ASSERT_EQ(g_nImageReceived, c.width * c.height);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), g_ImageBuf));

    // The result box shows string 141, there is exactly one message (143) and one viewer, and
    // afterwards Disconnect and Send are usable again.
    EXPECT_EQ(Dlg().Result().Text(), LoadQString(141));
    EXPECT_EQ(Ui().MessageTexts(), QStringList{LoadQString(143)});
    EXPECT_EQ(Ui().ModalDialogTitles(), QStringList{"Image Viewer"});
    EXPECT_TRUE(IsEnabled(IDC_DISCONNECT));
    EXPECT_TRUE(IsEnabled(IDC_SEND));

    // The file: header fields, bottom-up rows, zero padding to the stride.
    const auto b = ReadAll(path);
    // Pixel data starts at offset 1078, after a 14-byte file header, a 40-byte info header and 256
    // palette entries of 4 bytes. Offset 10 must hold that offset, 18 and 22 the width and height,
    // and the size field at offset 2 is expected to be zero.
    const int stride = BmpStride(c.width);
    ASSERT_EQ(b.size(), 1078u + static_cast<std::size_t>(stride * c.height));
    EXPECT_EQ(Le32(b, 2), 0u);
    EXPECT_EQ(Le32(b, 10), 1078u);
    EXPECT_EQ(Le32(b, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(Le32(b, 22), static_cast<std::uint32_t>(c.height));
    // The bitmap is stored bottom-up, so file row r holds image row height - 1 - r, followed by
    // zero bytes up to the stride.
    for (int fileRow = 0; fileRow < c.height; ++fileRow) {
        const auto row = b.begin() + 1078 + fileRow * stride;
        const auto source = image.begin() + (c.height - 1 - fileRow) * c.width;
        ASSERT_TRUE(std::equal(source, source + c.width, row)) << "file row " << fileRow;
        ASSERT_TRUE(std::all_of(row + c.width, row + stride, [](std::uint8_t v) { return v == 0; }));
    }

    // Read back, and as the viewer made it: first row received at the top.
    for (const QImage& read : {QImage(QString::fromStdString(path)), shown}) {
        ASSERT_EQ(read.size(), QSize(c.width, c.height));
        for (int y = 0; y < c.height; y += 31)
            for (int x = 0; x < c.width; x += 29)
                ASSERT_EQ(qGray(read.pixel(x, y)), image[static_cast<std::size_t>(y * c.width + x)]);
    }
}

// 250 x 200 = 50000 bytes is 100 slices of 498 plus 200, so there are 101 packets and the last is
// 202 long.
INSTANTIATE_TEST_SUITE_P(Sizes, UpImageSizes,
                         ::testing::Values(ImageCase{256, 288, 149, 26}, // 148 x 498 + 24
                                           ImageCase{250, 200, 101, 202}));

TEST_F(UpImageTest, AnImageLargerThanTheBufferIsRefused)
{
    ASSERT_TRUE(ConnectSimulator());
    Sim().SetImageSize(600, 401); // 240600 bytes
    // The 0xAB fill lets the check below prove that no byte of the refused image reached the
    // buffer.
    std::memset(g_ImageBuf, 0xAB, sizeof g_ImageBuf);
    ASSERT_TRUE(SelectCommand(ROW_UP_IMAGE));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Dlg().Result().Text(), FailText(RESULT_INVALID_PARAMETER));
    EXPECT_TRUE(Ui().FileDialogs().empty());
    EXPECT_FALSE(IsEnabled(IDC_FILE1));
    EXPECT_TRUE(std::all_of(g_ImageBuf, g_ImageBuf + IMAGE_BUF_SIZE, [](std::uint8_t v) { return v == 0xAB; }));

    // The image the module went on sending was dropped: the next command gets its own answer.
    ASSERT_TRUE(SelectCommand(9)); // Get Enroll Count
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());
    // The answer must be the count built from string 146, which shows this command read its own
    // reply and not leftover image data.
    EXPECT_EQ(Dlg().Result().Text(), FormatString(146, 0));
}

TEST_F(UpImageTest, BitmapSaveFailuresAreReportedAndNoViewerOpens)
{
    ASSERT_TRUE(ConnectSimulator());
    Sim().SetImageSize(64, 64);
    // A regular file named plainfile makes plainfile/img.bmp impossible to create, and /dev/full
    // fails the writes. The empty path queues no answer, which counts as a cancel.
    WriteAll(m_dir / "plainfile", {1});
    for (const std::string& path : {m_dir / "plainfile/img.bmp", std::string("/dev/full"), std::string()}) {
        Ui().Clear();
        if (!path.empty())
            Ui().QueueSavePath(QString::fromStdString(path));
        ASSERT_TRUE(SelectCommand(ROW_UP_IMAGE));
        ASSERT_TRUE(Click(IDC_SEND));
        ASSERT_TRUE(WaitForCommandDone());
        // The transfer succeeds in every case, so the result stays 141 whatever happens to the
        // file, and no viewer opens.
        EXPECT_EQ(Dlg().Result().Text(), LoadQString(141)) << path;
        EXPECT_TRUE(Ui().ModalDialogTitles().isEmpty()) << path;
        if (path.empty()) {
            EXPECT_TRUE(Ui().MessageTexts().isEmpty()); // cancelled: nothing saved, nothing said
        } else {
            ASSERT_EQ(Ui().Messages().size(), 1u) << path;
            EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONERROR) << path;
            EXPECT_NE(Ui().Messages()[0].text, LoadQString(143)) << path;
        }
    }
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"plainfile"});
}

// Answers no simulated module gives: a data packet that would run past width x height, and an
// image size beyond the buffer. Both are refused as "Invalid Parameter", nothing is written, and
// the rest of the transfer is dropped.
TEST_F(UpImageTest, PacketsBeyondTheAnnouncedImageAreRefused)
{
    struct Case
    {
        std::uint16_t width, height;
        std::vector<std::size_t> packets;
    };
    // Each image is 10 x 10 = 100 bytes. Two 60-byte packets overrun at the second, after the
    // first 60 bytes went in. One 498-byte packet overruns at once. 65535 x 4 = 262140 bytes is
    // refused at the announcement.
    for (const Case& c : {Case{10, 10, {60, 60}}, Case{10, 10, {498}}, Case{65535, 4, {498}}}) {
        ScriptedPort port;
        port.Queue(SuccessAnswer(CMD_UP_IMAGE, c.width, c.height));
        for (std::size_t n : c.packets)
            port.Queue(DataAnswer(CMD_UP_IMAGE, n, 0x55));
        port.Queue(DataAnswer(CMD_UP_IMAGE, 100, 0x77)); // the rest of the refused transfer
        SetWindowSessionPort(&port);
        std::memset(g_ImageBuf, 0xAB, sizeof g_ImageBuf);
        Ui().Clear();

        Dlg().OnUpImage();
        const bool done = WaitForCommandDone();
        // The worker is ended and the port detached before the ASSERT. A failing ASSERT returns at
        // once and would otherwise leave the session holding this loop's port after it is
        // destroyed.
        Dlg().EndWorker();
        SetWindowSessionPort(nullptr);
        ASSERT_TRUE(done);

        EXPECT_EQ(Dlg().Result().Text(), FailText(RESULT_INVALID_PARAMETER));
        EXPECT_TRUE(Ui().FileDialogs().empty());
        EXPECT_EQ(port.Unread(), 0u); // dropped, not left for the next command
        // Only the two-packet case stores anything, namely its first 60 bytes as 0x55, and every
        // other byte must keep the 0xAB fill.
        const std::size_t accepted = c.packets.size() > 1 ? c.packets[0] : 0;
        for (std::size_t i = 0; i < IMAGE_BUF_SIZE; ++i)
            ASSERT_EQ(g_ImageBuf[i], i < accepted ? 0x55 : 0xAB) << "byte " << i;
    }
}

// --- The viewer -------------------------------------------------------------------------------

TEST(BmpViewer, StretchesTheBitmapOverTheFrameTopRowUp)
{
    GuiTestApp();
    TempDir dir;
    // 4 x 4: the two rows received first are black, the others white.
    std::vector<std::uint8_t> pixels(16, 255);
    std::fill(pixels.begin(), pixels.begin() + 8, 0);
    const std::string path = dir / "halves.bmp";
    ASSERT_TRUE(WriteBmpFile(path.c_str(), pixels.data(), 4, 4));

    CBmpDialog viewer(QString::fromStdString(path));
    EXPECT_EQ(viewer.windowTitle(), "Image Viewer");
    ASSERT_FALSE(viewer.Bitmap().isNull());
    ASSERT_NE(viewer.Frame(), nullptr);
    viewer.show();
    const QImage shot = viewer.Frame()->grab().toImage();
    const int w = shot.width(), h = shot.height();
    // A frame wider than 100 pixels shows the 4 x 4 bitmap was stretched. Points at 1/8 and 1/3 of
    // the height must be dark and points at 2/3 and 7/8 light, so the black first rows sit at the
    // top.
    ASSERT_GT(w, 100);
    EXPECT_LT(qGray(shot.pixel(w / 2, h / 8)), 60);
    EXPECT_LT(qGray(shot.pixel(w / 4, h / 3)), 60);
    EXPECT_GT(qGray(shot.pixel(w / 2, 7 * h / 8)), 200);
    EXPECT_GT(qGray(shot.pixel(3 * w / 4, 2 * h / 3)), 200);
}

TEST(BmpViewer, ShowsNothingForAFileThatIsNoBitmap)
{
    GuiTestApp();
    TempDir dir;
    WriteAll(dir / "text.bmp", {'X', 'Y', 1, 2, 3});
    for (const std::string& path : {dir / "text.bmp", dir / "missing.bmp"}) {
        CBmpDialog viewer(QString::fromStdString(path));
        // Both a text file and a missing path leave Bitmap() null, and the frame's centre must
        // then not be black.
        EXPECT_TRUE(viewer.Bitmap().isNull()) << path;
        viewer.show();
        const QImage shot = viewer.Frame()->grab().toImage();
        EXPECT_NE(qGray(shot.pixel(shot.width() / 2, shot.height() / 2)), 0) << path;
    }
}

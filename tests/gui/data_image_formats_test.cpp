// Up Image saved as PNG beside the bitmap, and the image viewer's zoom and Save....
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "app/BmpDialog.h"
#include "files/BmpFile.h"
#include "files/PngFile.h"
#include "app/UpImage.h"
#include "platform/DialogBase.h"
#include "platform/StringTable.h"
#include "protocol/Report.h"
#include "support/DataTestFiles.h"
#include "support/DialogFixture.h"
#include "support/GuiTestApp.h"

// Sends a key press as the window system does, so that the dialog's shortcuts see it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

using namespace datatest;

namespace {

// Control ids and the command-list row that these tests drive.
constexpr int IDC_SEND = 1009;
constexpr int ROW_UP_IMAGE = 34;
constexpr int kZoomList = 1060;
constexpr int kViewerSave = 1061;

enum class FileKind { Png, Bmp, Other };

// Classifies bytes by their leading signature: the eight-byte PNG signature, or "BM" for a bitmap.
// Anything shorter or different, including an empty read, is Other.
FileKind KindOf(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return FileKind::Png;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return FileKind::Bmp;
    return FileKind::Other;
}

// Every pixel of image is source (width x height, first row first) with each pixel factor x factor.
::testing::AssertionResult ShowsPixels(const QImage& image, const std::vector<std::uint8_t>& source,
                                       int width, int height, int factor)
{
    // The size must be the source size times factor. For example, 5 x 3 at factor 2 must be 10 x
    // 6.
    if (image.size() != QSize(width * factor, height * factor))
        return ::testing::AssertionFailure() << "size " << image.width() << "x" << image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Integer division maps each image pixel back to its source pixel. At factor 2, image
            // pixels (2,3) and (3,3) both come from source (1,1).
            const int want = source[static_cast<std::size_t>((y / factor) * width + x / factor)];
            if (qGray(image.pixel(x, y)) != want)
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << qGray(image.pixel(x, y)) << ", not " << want;
        }
    return ::testing::AssertionSuccess();
}

// Presses Ctrl+key in the viewer, once it is the active window as the user's would be.
bool PressCtrl(CBmpDialog& viewer, Qt::Key key)
{
    viewer.show();
    viewer.activateWindow();
    // Waits up to 200 rounds of 10 ms for the window system to make the viewer active. Otherwise
    // the shortcut would go nowhere, and the function returns false.
    for (int i = 0; i < 200 && QApplication::activeWindow() != &viewer; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (QApplication::activeWindow() != &viewer)
        return false;
    // The key goes to the focused child if there is one, as a real key press would.
    QWidget* target = viewer.focusWidget() ? viewer.focusWidget() : &viewer;
    // Timestamp 0, no auto-repeat, one press.
    return qt_sendShortcutOverrideEvent(target, 0, key, Qt::ControlModifier, QString(), false, 1);
}

} // namespace

// --- Up Image saved by the name chosen -------------------------------------------------------

struct SaveNameCase
{
    // The file name typed into the save dialog, and the file type it must produce.
    const char* name;
    FileKind kind;
};

class UpImageSaveAs : public DialogFixture, public ::testing::WithParamInterface<SaveNameCase>
{
protected:
    TempDir m_dir;
};

TEST_P(UpImageSaveAs, WritesTheTypeOfTheNameAndTheViewerShowsIt)
{
    const SaveNameCase c = GetParam();
    constexpr int width = 256, height = 288;
    ASSERT_TRUE(ConnectSimulator());
    Sim().SetImageSize(width, height);
    const std::string path = m_dir / c.name;
    // The next save dialog returns this path as the user's choice.
    Ui().QueueSavePath(QString::fromStdString(path));
    QImage shown;
    // Every modal dialog is answered with IDOK at once so the command can finish. If it is the
    // viewer, its bitmap is kept for comparison.
    Ui().SetModalHook([&](QDialog& dialog) {
        if (auto* viewer = dynamic_cast<CBmpDialog*>(&dialog))
            shown = viewer->Bitmap();
        return IDOK;
    });

    ASSERT_TRUE(SelectCommand(ROW_UP_IMAGE));
    ASSERT_TRUE(Click(IDC_SEND));
    ASSERT_TRUE(WaitForCommandDone());

    // Both types offered, the bitmap first as before.
    ASSERT_EQ(Ui().FileDialogs().size(), 1u);
    EXPECT_EQ(QtNameFilters(Ui().FileDialogs()[0].filter),
              (QStringList{"Bitmap File (*.bmp)", "PNG Image (*.png)"}));
    // Exactly one message box appears, with string 143, and no error.
    EXPECT_EQ(Ui().MessageTexts(), QStringList{LoadQString(143)});
    EXPECT_EQ(Ui().ModalDialogTitles(), QStringList{"Image Viewer"});

    // The type follows the last extension, ignoring case. "FINGER.PNG" gives PNG, while a name
    // without an extension or one ending in ".bmp" gives a bitmap.
    EXPECT_EQ(KindOf(ReadAll(path)), c.kind);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Like the bitmap, the PNG is created readable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto image = sim::SimulatedModule::FingerImage(1, width, height);
    const QImage read(QString::fromStdString(path));
    if (c.kind == FileKind::Png) {
        // A PNG is stored as 8-bit grayscale.
        EXPECT_EQ(read.format(), QImage::Format_Grayscale8);
    }
    EXPECT_TRUE(ShowsPixels(read, image, width, height, 1));
    // Both the file on disk and the viewer's picture hold the simulator's finger-1 image at 1:1.
    EXPECT_TRUE(ShowsPixels(shown, image, width, height, 1));
}

INSTANTIATE_TEST_SUITE_P(Names, UpImageSaveAs,
                         ::testing::Values(SaveNameCase{"finger.png", FileKind::Png},
                                           SaveNameCase{"FINGER.PNG", FileKind::Png},
                                           SaveNameCase{"finger", FileKind::Bmp},
                                           SaveNameCase{"finger.png.bmp", FileKind::Bmp}),
                         [](const auto& info) {
                             // gtest test names allow only letters, digits and underscores, so
                             // dots become underscores.
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

class UpImagePngSave : public DialogFixture
{
};

// A PNG goes through the same safe writer as the bitmap: what stands at the name is left alone
// and the bitmap's failure message is shown.
TEST_F(UpImagePngSave, FailuresAreReportedAndNoViewerOpens)
{
    TempDir dir;
    ASSERT_TRUE(ConnectSimulator());
    Sim().SetImageSize(64, 64);
    WriteAll(dir / "plainfile", {1});
    WriteAll(dir / "target", {7, 7, 7});
    std::filesystem::create_symlink("target", dir / "link.png");
    FifoCatcher fifo(dir / "fifo.png");
    // The FIFO must really exist, or the checks on it below would prove nothing.
    ASSERT_TRUE(fifo.Made());
    for (const std::string& path : {dir / "plainfile/img.png", dir / "link.png", dir / "fifo.png"}) {
        // Clears the recorded messages and dialogs so each path's checks see only its own attempt.
        Ui().Clear();
        Ui().QueueSavePath(QString::fromStdString(path));
        ASSERT_TRUE(SelectCommand(ROW_UP_IMAGE));
        ASSERT_TRUE(Click(IDC_SEND));
        ASSERT_TRUE(WaitForCommandDone());
        ASSERT_EQ(Ui().Messages().size(), 1u) << path;
        EXPECT_EQ(Ui().Messages()[0].text, LoadQString(907)) << path;
        // Every refused path shows the same message 907 with an error icon, and the viewer never
        // opens.
        EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONERROR) << path;
        EXPECT_TRUE(Ui().ModalDialogTitles().isEmpty()) << path;
    }
    EXPECT_EQ(ReadAll(dir / "target"), (std::vector<std::uint8_t>{7, 7, 7}));
    EXPECT_EQ(LinkTarget(dir / "link.png"), "target");
    EXPECT_TRUE(fifo.StillThere());
    EXPECT_EQ(fifo.BytesWritten(), 0u);
    // No temporary or new file was left beside the refused names.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fifo.png", "link.png", "plainfile", "target"}));
}

// --- The viewer -------------------------------------------------------------------------------

struct ZoomCase
{
    const char* source; // the file the viewer opens
    Qt::Key key;        // Ctrl+key
    CBmpDialog::Zoom zoom;
    const char* saveAs;
    // How many file pixels, across and down, each source pixel takes in the saved image.
    int factor;
};

class ViewerZoom : public ::testing::TestWithParam<ZoomCase>
{
protected:
    void SetUp() override { UseLanguage(QStringLiteral("en")); }
    TempDir m_dir;
};

// An odd width, so that the bitmap's row padding shows if it leaks into the picture.
constexpr int kWidth = 5, kHeight = 3;

TEST_P(ViewerZoom, SavesWhatItShows)
{
    const ZoomCase c = GetParam();
    const auto pixels = Pattern(kWidth * kHeight, 5);
    const std::string source = m_dir / c.source;
    // The sources include both .png and .bmp names, so the viewer is opened from each type.
    ASSERT_TRUE(WriteImageFile(source.c_str(), pixels.data(), kWidth, kHeight));
    RecordingUserInterface ui;
    CBmpDialog viewer(QString::fromStdString(source));
    ASSERT_TRUE(ShowsPixels(viewer.Bitmap(), pixels, kWidth, kHeight, 1));
    // The viewer opens in Fit before any key is pressed.
    EXPECT_EQ(viewer.CurrentZoom(), CBmpDialog::Zoom::Fit);

    ASSERT_TRUE(PressCtrl(viewer, c.key));
    EXPECT_EQ(viewer.CurrentZoom(), c.zoom);
    auto* list = viewer.findChild<QComboBox*>(ControlName(kZoomList));
    ASSERT_NE(list, nullptr);
    // The zoom list's index equals the enum's value, so the list order must match the Zoom order.
    EXPECT_EQ(list->currentIndex(), static_cast<int>(c.zoom));

    const std::string saved = m_dir / c.saveAs;
    // Queued on this test's own recording interface, which answers the viewer's save dialog.
    ui.QueueSavePath(QString::fromStdString(saved));
    auto* save = viewer.findChild<QPushButton*>(ControlName(kViewerSave));
    ASSERT_NE(save, nullptr);
    save->click();
    EXPECT_EQ(ui.MessageTexts(), QStringList{LoadQString(143)});
    EXPECT_EQ(KindOf(ReadAll(saved)), IsPngFileName(saved) ? FileKind::Png : FileKind::Bmp);
    // The saved image matches the zoom: at Double each source pixel is a 2 x 2 block, while Fit
    // and Actual save at 1:1.
    EXPECT_TRUE(ShowsPixels(QImage(QString::fromStdString(saved)), pixels, kWidth, kHeight, c.factor));
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, ViewerZoom,
    ::testing::Values(ZoomCase{"in.png", Qt::Key_0, CBmpDialog::Zoom::Fit, "out.bmp", 1},
                      ZoomCase{"in.bmp", Qt::Key_1, CBmpDialog::Zoom::Actual, "out.png", 1},
                      ZoomCase{"in.png", Qt::Key_2, CBmpDialog::Zoom::Double, "out.png", 2},
                      ZoomCase{"in.bmp", Qt::Key_2, CBmpDialog::Zoom::Double, "out.bmp", 2}),
    [](const auto& info) {
        // Key_0 to Key_9 are consecutive, so key - Key_0 is the digit. For example, "in.png",
        // Ctrl+2 and "out.png" give "in_png_Ctrl2_out_png".
        std::string name = std::string(info.param.source) + "_Ctrl" +
                           std::to_string(info.param.key - Qt::Key_0) + "_" + info.param.saveAs;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// The fingerprint as the module sends it: whole at 1:1, scrolled at 2:1, and on the screen one
// image pixel per screen pixel (2 x 2 at 2:1), not smoothed.
TEST(ImageViewer, ZoomsOnTheScreenWithScrollBarsWhenLarger)
{
    UseLanguage(QStringLiteral("en"));
    TempDir dir;
    constexpr int width = 256, height = 288;
    const auto pixels = sim::SimulatedModule::FingerImage(1, width, height);
    const std::string path = dir / "finger.png";
    ASSERT_TRUE(WritePngFile(path.c_str(), pixels.data(), width, height));
    CBmpDialog viewer(QString::fromStdString(path));
    viewer.show();
    auto* scroll = viewer.Frame()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // At Fit the scroll area stays hidden.
    EXPECT_FALSE(scroll->isVisible()); // Fit paints over the frame as before

    for (int factor : {1, 2}) {
        viewer.SetZoom(factor == 1 ? CBmpDialog::Zoom::Actual : CBmpDialog::Zoom::Double);
        // Lets the new zoom be laid out before visibility and size are checked.
        QApplication::processEvents();
        ASSERT_TRUE(scroll->isVisible());
        // 256 x 288 fits the 470 x 483 frame; 512 x 576 does not.
        EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), factor == 2) << factor;
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), factor == 2) << factor;
        // Grabs what the scroll area's content widget paints. A factor of 2 must give clean 2 x 2
        // blocks, which rules out smoothing.
        const QImage screen = scroll->widget()->grab().toImage();
        EXPECT_TRUE(ShowsPixels(screen, pixels, width, height, factor)) << factor;
    }
    viewer.SetZoom(CBmpDialog::Zoom::Fit);
    // Returning to Fit hides the scroll area again.
    EXPECT_FALSE(scroll->isVisible());
}

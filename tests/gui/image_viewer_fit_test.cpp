// The image viewer's Fit: the whole image as large as the frame takes it without distortion,
// centred, with the frame's background beside it (the other zooms are in
// data_image_formats_test).
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/BmpDialog.h"
#include "files/BmpFile.h"
#include "support/DataTestFiles.h"
#include "support/GuiTestApp.h"

using namespace datatest;

namespace {

struct FitCase
{
    int width, height;
};

// The smallest rectangle holding every dark pixel of the shot within inside (the frame's border
// aside).
QRect DarkArea(const QImage& shot, const QRect& inside)
{
    QRect area;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 60)
                area |= QRect(x, y, 1, 1);
    return area;
}

class ViewerFit : public ::testing::TestWithParam<FitCase>
{
};

} // namespace

TEST_P(ViewerFit, KeepsTheAspectRatioCentredInTheFrame)
{
    GuiTestApp();
    UseLanguage(QStringLiteral("en"));
    const FitCase c = GetParam();
    TempDir dir;
    const std::vector<std::uint8_t> black(static_cast<std::size_t>(c.width * c.height), 0);
    const std::string path = dir / "black.bmp";
    ASSERT_TRUE(WriteBmpFile(path.c_str(), black.data(), c.width, c.height));
    CBmpDialog viewer(QString::fromStdString(path));
    ASSERT_EQ(viewer.CurrentZoom(), CBmpDialog::Zoom::Fit);
    viewer.show();
    const QImage shot = viewer.Frame()->grab().toImage();
    const QRect inside = viewer.Frame()->contentsRect();

    const QRect image = DarkArea(shot, inside);
    ASSERT_FALSE(image.isEmpty());
    // As large as it goes: it touches both sides of the frame in one direction.
    EXPECT_TRUE(image.width() >= inside.width() - 1 || image.height() >= inside.height() - 1)
        << image.width() << "x" << image.height();
    // The image's aspect ratio, to a pixel of the rounding.
    EXPECT_NEAR(double(image.width()) / image.height(), double(c.width) / c.height,
                2.0 * double(c.width) / c.height / std::min(image.width(), image.height()));
    // Centred: the margins on either side differ by a pixel at most.
    EXPECT_LE(std::abs((image.left() - inside.left()) - (inside.right() - image.right())), 1);
    EXPECT_LE(std::abs((image.top() - inside.top()) - (inside.bottom() - image.bottom())), 1);
}

// Wide, tall, square (the frame is nearly square), and the module's 256 x 288 fingerprint.
INSTANTIATE_TEST_SUITE_P(Shapes, ViewerFit,
                         ::testing::Values(FitCase{16, 4}, FitCase{3, 12}, FitCase{8, 8}, FitCase{256, 288}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

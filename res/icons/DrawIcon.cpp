// Draws the program icon (a stylised fingerprint) into res/icons/kelvane-<size>.png.
// Not part of the build; rebuild the images with:
//   g++ -std=c++20 -fPIC DrawIcon.cpp -o /tmp/drawicon $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/drawicon res/icons
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QLinearGradient>
#include <cmath>
static QImage Draw(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient bg(0, 0, 0, 256);
    bg.setColorAt(0, QColor(0x1f, 0x6f, 0x8b));
    bg.setColorAt(1, QColor(0x12, 0x3f, 0x5a));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(22, 22, 212, 212), 34, 34);
    p.setClipPath(clip);
    // Ridges: nested arches open at the bottom, each broken once like a real print.
    const QPointF c(128, 142);
    const int ridges = size <= 16 ? 3 : (size <= 32 ? 4 : 6);
    const double step = size <= 16 ? 30 : (size <= 32 ? 24 : 17);
    const double pen = size <= 16 ? 16 : (size <= 32 ? 11 : 8);
    QPen ridge(QColor(0xe8, 0xf6, 0xfb), pen, Qt::SolidLine, Qt::RoundCap);
    p.setPen(ridge);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < ridges; ++i) {
        const double rx = 18 + i * step, ry = 24 + i * step * 1.12;
        QRectF r(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
        const double gap = (i % 2) ? 200 : 330; // where the ridge breaks (degrees)
        const double start = -20 - i * 4, span = 220 + i * 8;
        // Qt angles: counter-clockwise from 3 o'clock, in 1/16 degree.
        const double a1 = start, a2 = gap - 12;
        const double b1 = gap + 12, b2 = start + span;
        if (a2 > a1) p.drawArc(r, int(a1 * 16), int((a2 - a1) * 16));
        if (b2 > b1) p.drawArc(r, int(b1 * 16), int((b2 - b1) * 16));
        else p.drawArc(r, int(a1 * 16), int(span * 16));
    }
    // The core loop.
    p.drawArc(QRectF(c.x() - 7, c.y() - 14, 14, 40), 0, 180 * 16);
    return img;
}
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    for (int s : {16, 32, 48, 64, 256})
        Draw(s).save(QStringLiteral("%1/kelvane-%2.png").arg(argv[1]).arg(s));
}

/*
 * Shows one image file in a dialog frame at one of three zooms and saves the picture as shown. The
 * constructor builds the form, then OnInitDialog finds its controls, puts a borderless scroll area
 * holding a label inside the frame, wires the zoom list, Ctrl+0/1/2 and Save, and reads the file
 * once. The zoom list and Save stay disabled when no image was made. The file's bytes are decoded
 * by their content into m_hBitmap, with m_grey as its 8-bit grey copy. Fit paints m_hBitmap
 * straight onto the frame from the event filter, while 1:1 and 2:1 show m_grey (doubled for 2:1)
 * as a pixmap in the scroll area.
 */
#include "app/BmpDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

#include "files/PngFile.h"
#include "platform/DialogBase.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"
#include "res/ResourceIds.h"
#include "ui_BmpDialog.h"

namespace {

// 1 << 28 bytes is 256 MiB, which also keeps the length within the int that QImage::fromData
// takes.
constexpr qint64 kMaxFileLength = qint64(1) << 28;
// Only the first 8 bytes are compared, so the literal's closing null plays no part.
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Each pixel of a grey image as 2 x 2, exactly (no smoothing).
// The largest rectangle of the image's aspect ratio inside area, centred in it.
QRect FitRect(const QSize& image, const QRect& area)
{
    // A 400 x 300 image in a 200 x 200 area scales to 200 x 150, and moveCenter places it at x 0
    // to 199 and y 25 to 174.
    const QSize size = image.scaled(area.size(), Qt::KeepAspectRatio);
    QRect fitted(QPoint(0, 0), size);
    fitted.moveCenter(area.center());
    return fitted;
}

// Reads one byte per pixel, as Format_Grayscale8 holds them. A 3 x 2 image becomes 6 x 4, and the
// pixel at (1, 0) fills (2, 0), (3, 0), (2, 1) and (3, 1). A null result from a failed allocation
// is returned as is.
QImage Doubled(const QImage& grey)
{
    QImage big(grey.width() * 2, grey.height() * 2, QImage::Format_Grayscale8);
    if (big.isNull())
        return big;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* from = grey.constScanLine(y);
        uchar* to = big.scanLine(2 * y);
        for (int x = 0; x < grey.width(); ++x)
            to[2 * x] = to[2 * x + 1] = from[x];
        // Each even row is built pixel by pixel, then copied whole to the odd row below it; width
        // bytes is the full row at one byte per pixel.
        std::memcpy(big.scanLine(2 * y + 1), to, static_cast<std::size_t>(big.width()));
    }
    return big;
}

} // namespace

CBmpDialog::CBmpDialog(const QString& strBmpPath, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::BmpDialog>()), m_strBmpPath(strBmpPath)
{
    // setupUi must come first, because OnInitDialog looks up the controls it creates among the
    // dialog's children.
    m_ui->setupUi(this);
    OnInitDialog();
}

CBmpDialog::~CBmpDialog() = default;

bool CBmpDialog::OnInitDialog()
{
    // OK and CANCEL both just close the viewer.
    if (auto* ok = findChild<QPushButton*>(ControlName(IDOK)))
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = findChild<QPushButton*>(ControlName(IDCANCEL)))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_pFrame = findChild<QWidget*>(ControlName(IDC_IMAGE_FRAME));
    // The scroll area and label exist only when the frame was found, and OnZoomChanged checks
    // m_pScroll before touching either.
    if (m_pFrame) {
        m_pFrame->installEventFilter(this);
        // 1:1 and 2:1 scroll inside the frame's border; Fit paints on the frame itself.
        m_pScroll = new QScrollArea(m_pFrame);
        m_pScroll->setFrameShape(QFrame::NoFrame);
        m_pScroll->setAlignment(Qt::AlignCenter);
        m_pPicture = new QLabel;
        m_pScroll->setWidget(m_pPicture);
        auto* layout = new QVBoxLayout(m_pFrame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_pScroll);
        m_pScroll->hide();
    }
    m_pZoom = findChild<QComboBox*>(ControlName(IDC_IMAGE_ZOOM));
    if (m_pZoom) {
        m_pZoom->addItems({LoadQString(IDS_ZOOM_FIT), LoadQString(IDS_ZOOM_1_1), LoadQString(IDS_ZOOM_2_1)});
        m_pZoom->setToolTip(LoadQString(IDS_ZOOM_TIP));
        connect(m_pZoom, &QComboBox::currentIndexChanged, this, &CBmpDialog::OnZoomChanged);
    }
    m_pSave = findChild<QPushButton*>(ControlName(IDC_IMAGE_SAVE));
    if (m_pSave) {
        m_pSave->setText(LoadQString(IDS_FILE_SAVE));
        connect(m_pSave, &QPushButton::clicked, this, &CBmpDialog::OnSave);
    }
    const std::pair<Qt::Key, Zoom> keys[] = {{Qt::Key_0, Zoom::Fit}, {Qt::Key_1, Zoom::Actual}, {Qt::Key_2, Zoom::Double}};
    for (const auto& [key, zoom] : keys) {
        // Copied so the lambda captures a plain value rather than a structured binding.
        const Zoom chosen = zoom;
        connect(new QShortcut(QKeySequence(Qt::CTRL | key), this), &QShortcut::activated, this,
                [this, chosen] { SetZoom(chosen); });
    }
    // The file is read after the controls exist, so their enabled state can follow whether an
    // image was made.
    LoadBmpFile();
    // Nothing to zoom or save without an image.
    if (m_pZoom)
        m_pZoom->setEnabled(!m_grey.isNull());
    if (m_pSave)
        m_pSave->setEnabled(!m_grey.isNull());
    return true;
}

void CBmpDialog::LoadBmpFile()
{
    QFile file(m_strBmpPath);
    // On any early return here (file not opened, empty or over the cap, short read), both images
    // stay null.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 length = file.size();
    // The viewer shows the images this program writes (a few hundred kilobytes); a file too
    // large to be one is not loaded.
    if (length <= 0 || length > kMaxFileLength)
        return;
    m_nFileLength = static_cast<std::size_t>(length);
    m_pFileData = std::make_unique<std::uint8_t[]>(m_nFileLength + 1);
    const qint64 got = file.read(reinterpret_cast<char*>(m_pFileData.get()), length);
    if (got == length) {
        CreateBitmapFromFile();
        update();
    }
}

void CBmpDialog::CreateBitmapFromFile()
{
    // By content, not by name: a bitmap starts with "BM", a PNG with its 8-byte signature.
    const char* format = nullptr;
    if (m_nFileLength >= 2 && m_pFileData[0] == 'B' && m_pFileData[1] == 'M')
        format = "BMP";
    else if (m_nFileLength >= 8 && std::memcmp(m_pFileData.get(), kPngSignature, 8) == 0)
        format = "PNG";
    if (!format)
        return;
    // If the data does not decode, both images stay null, which disables the zoom list and Save.
    m_hBitmap = QImage::fromData(m_pFileData.get(), static_cast<int>(m_nFileLength), format);
    if (!m_hBitmap.isNull())
        m_grey = m_hBitmap.convertToFormat(QImage::Format_Grayscale8);
}

QImage CBmpDialog::ShownImage() const
{
    // At Fit and 1:1 this returns m_grey itself, so Save at Fit writes the image at its own size.
    return m_zoom == Zoom::Double ? Doubled(m_grey) : m_grey;
}

void CBmpDialog::SetZoom(Zoom zoom)
{
    // Going through the list keeps its display and m_zoom in step. setCurrentIndex signals only on
    // a change, so asking for the current zoom does nothing, and without an image the shortcuts
    // are ignored. The enum's order must match the list's.
    if (m_pZoom && m_pZoom->isEnabled())
        m_pZoom->setCurrentIndex(static_cast<int>(zoom)); // OnZoomChanged follows
}

void CBmpDialog::OnZoomChanged(int index)
{
    // -1 comes when the list has no current row, and anything beyond Double is not a zoom.
    if (index < 0 || index > static_cast<int>(Zoom::Double))
        return;
    m_zoom = static_cast<Zoom>(index);
    if (!m_pScroll)
        return;
    // Hiding the scroll area uncovers the frame for the event filter's painting, and the pixmap is
    // dropped because nothing shows it.
    if (m_zoom == Zoom::Fit) {
        m_pScroll->hide();
        m_pPicture->setPixmap(QPixmap());
    } else {
        m_pPicture->setPixmap(QPixmap::fromImage(ShownImage()));
        m_pPicture->adjustSize();
        m_pScroll->show();
    }
    m_pFrame->update();
}

void CBmpDialog::OnSave()
{
    const QImage shown = ShownImage();
    if (shown.isNull())
        return;
    const QString path = UserInterface().GetSaveFileName(LoadQString(IDS_BITMAP_FILE_FILTER) +
                                                         LoadQString(IDS_PNG_FILE_FILTER));
    if (path.isEmpty())
        return;
    // Rows without the image's line padding, first row first, as the file writers take them.
    const int width = shown.width();
    // Scan lines may be padded: a 3-pixel grey row can take 4 bytes in the image but takes 3 here,
    // giving 3 x height bytes in all.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(shown.height()));
    for (int y = 0; y < shown.height(); ++y)
        std::memcpy(pixels.data() + std::size_t(y) * std::size_t(width), shown.constScanLine(y),
                    static_cast<std::size_t>(width));
    const QByteArray localPath = path.toLocal8Bit();
    if (!WriteImageFile(localPath.constData(), pixels.data(), width, shown.height())) {
        AfxMessageBox(LoadQString(IDS_SAVE_IMAGE_FAILED), MB_ICONERROR);
        return;
    }
    AfxMessageBox(LoadQString(IDS_SAVE_SUCCESS), MB_OK);
}

bool CBmpDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Paints only at Fit and only with an image; at the other zooms the scroll area covers the
    // frame's inside.
    if (watched == m_pFrame && event->type() == QEvent::Paint && m_zoom == Zoom::Fit &&
        !m_hBitmap.isNull()) {
        // The whole image as large as the frame's inside takes it without distortion, centred;
        // the frame draws its border afterwards.
        QPainter painter(m_pFrame);
        // Scales smoothly here, unlike the exact pixel doubling at 2:1.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(FitRect(m_hBitmap.size(), m_pFrame->contentsRect()), m_hBitmap);
    }
    return QDialog::eventFilter(watched, event);
}

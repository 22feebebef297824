#include "data/BmpDialog.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPushButton>

#include "platform/DialogBase.h"
#include "platform/UserInterface.h"
#include "res/ResourceIds.h"
#include "ui_BmpDialog.h"

namespace {
constexpr qint64 kMaxFileLength = qint64(1) << 28;
}

CBmpDialog::CBmpDialog(const QString& strBmpPath, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::BmpDialog>()), m_strBmpPath(strBmpPath)
{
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
    if (m_pFrame)
        m_pFrame->installEventFilter(this);
    LoadBmpFile();
    return true;
}

void CBmpDialog::LoadBmpFile()
{
    QFile file(m_strBmpPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 length = file.size();
    // The viewer shows the bitmaps this program writes (a few hundred kilobytes); a file too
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
    if (m_nFileLength < 2 || m_pFileData[0] != 'B' || m_pFileData[1] != 'M')
        return;
    m_hBitmap = QImage::fromData(m_pFileData.get(), static_cast<int>(m_nFileLength), "BMP");
}

bool CBmpDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pFrame && event->type() == QEvent::Paint && !m_hBitmap.isNull()) {
        // The whole bitmap over the frame's whole area; the frame draws its border afterwards.
        QPainter painter(m_pFrame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(m_pFrame->rect(), m_hBitmap);
    }
    return QDialog::eventFilter(watched, event);
}

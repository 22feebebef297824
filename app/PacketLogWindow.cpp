#include "app/PacketLogWindow.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "app/KelvaneDlg.h"
#include "app/PacketLogStore.h"
#include "files/TemplateFile.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace {

// New lines are taken this often while the window is shown.
constexpr int kRefreshMs = 100;

} // namespace

CPacketLogWindow::CPacketLogWindow(PacketLogStore& store, QWidget* parent)
    : QDialog(parent), m_store(store)
{
    setWindowTitle(LoadQString(IDS_LOG_WINDOW_TITLE));
    setSizeGripEnabled(true);

    m_pView = new QPlainTextEdit(this);
    m_pView->setObjectName(QStringLiteral("logView"));
    m_pView->setReadOnly(true);
    m_pView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pView->setUndoRedoEnabled(false);
    m_pView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A safety net only: Refresh removes what the store drops, so the store's bound holds.
    m_pView->setMaximumBlockCount(static_cast<int>(
        std::min<std::size_t>(store.GetLimits().lines + 1, std::size_t(1) << 30)));

    m_pSave = new QPushButton(LoadQString(IDS_LOG_SAVE), this);
    m_pSave->setObjectName(QStringLiteral("logSave"));
    m_pSave->setAutoDefault(false);
    m_pClear = new QPushButton(LoadQString(IDS_LOG_CLEAR), this);
    m_pClear->setObjectName(QStringLiteral("logClear"));
    m_pClear->setAutoDefault(false);
    connect(m_pSave, &QPushButton::clicked, this, &CPacketLogWindow::OnSaveLog);
    connect(m_pClear, &QPushButton::clicked, this, &CPacketLogWindow::OnClear);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pSave);
    buttons->addWidget(m_pClear);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pView);
    layout->addLayout(buttons);
    resize(760, 420);

    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &CPacketLogWindow::Refresh);
}

void CPacketLogWindow::Refresh()
{
    std::vector<std::string> lines;
    std::uint64_t oldest = 0;
    const std::uint64_t next = m_store.LinesSince(m_next, &lines, &oldest);

    // Lines the store no longer keeps (its bound, Clear) leave the view as well.
    if (oldest >= m_next) {
        if (m_next > m_first)
            m_pView->clear();
        m_first = oldest;
    } else if (oldest > m_first) {
        QTextCursor cursor(m_pView->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                            static_cast<int>(oldest - m_first));
        cursor.removeSelectedText();
        m_first = oldest;
    }
    m_next = next;
    if (lines.empty())
        return;

    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    // Follows the end only when the view was at its end: a user reading back keeps the place.
    m_pView->appendPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QString CPacketLogWindow::ShownText() const
{
    QString text = m_pView->toPlainText();
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    return text;
}

void CPacketLogWindow::OnSaveLog()
{
    Refresh();
    const QString path = UserInterface().GetSaveFileName(LoadQString(IDS_LOG_FILE_FILTER));
    if (path.isEmpty())
        return;
    const QByteArray bytes = ShownText().toUtf8();
    CAtomicFileWriter writer;
    if (!writer.Open(QFile::encodeName(path).toStdString()) ||
        !writer.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) || !writer.Commit()) {
        AfxMessageBox(FormatString(IDS_WRITE_FILE_FAILED, path.toUtf8().constData(),
                                   writer.ErrorText().c_str()),
                      MB_ICONERROR);
        return;
    }
    AfxMessageBox(LoadQString(IDS_SAVE_SUCCESS), MB_OK);
}

void CPacketLogWindow::OnClear()
{
    m_store.Clear();
    Refresh();
}

void CPacketLogWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Refresh();
    m_timer.start();
}

void CPacketLogWindow::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QDialog::hideEvent(event);
}

// --- The main dialog's side ---------------------------------------------------------------

void CKelvaneDlg::HookUpPacketLog()
{
    PacketLogStore& log = WindowPacketLog();
    log.SetDirectionTexts(LoadQString(IDS_LOG_HOST_TO_MODULE).toStdString(),
                          LoadQString(IDS_LOG_MODULE_TO_HOST).toStdString());
    WindowSession().observer = log.Observer();

    if (QWidget* button = GetDlgItem(IDC_LOG)) {
        SetDlgItemText(IDC_LOG, LoadQString(IDS_LOG_BUTTON));
        button->setToolTip(LoadQString(IDS_LOG_BUTTON_TIP));
    }
    OnClicked(IDC_LOG, &CKelvaneDlg::OnPacketLog);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this), &QShortcut::activated, this,
            &CKelvaneDlg::OnPacketLog);
}

void CKelvaneDlg::OnPacketLog()
{
    if (!m_pPacketLog)
        m_pPacketLog = new CPacketLogWindow(WindowPacketLog(), this);
    m_pPacketLog->show();
    m_pPacketLog->raise();
    m_pPacketLog->activateWindow();
}

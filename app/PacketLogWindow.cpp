/*
 * Shows the packet log as a non-modal dialog whose list view reads a PacketLogModel over the
 * store. A timer calls Refresh while the dialog is shown, which pulls the store's new lines into
 * the model and follows the end if the user was there. Save writes the model's text through a file
 * writer; Clear empties the store and refreshes at once. The main dialog's part points the
 * session's observer at the program-wide store and creates the window on first use.
 */
#include "app/PacketLogWindow.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "app/KelvaneDlg.h"
#include "app/PacketLogModel.h"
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

// Every row as wide as the widest line, so the view scrolls sideways over long data packets
// and never elides; one size for all rows keeps the layout of thousands of rows cheap.
class WidestRowDelegate : public QStyledItemDelegate
{
public:
    WidestRowDelegate(const PacketLogModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize one = QStyledItemDelegate::sizeHint(option, index);
        // Fixed font, so every character is as wide as '0': a widest row of 100 characters at 8 px
        // is 800 px, plus two average character widths of margin.
        const int widest = option.fontMetrics.horizontalAdvance(QLatin1Char('0')) * m_model.WidestRow();
        return QSize(std::max(one.width(), widest + 2 * option.fontMetrics.averageCharWidth()),
                     one.height());
    }

private:
    const PacketLogModel& m_model;
};

// Ctrl+C copies the selected lines, whole and in order.
class LogListView : public QListView
{
public:
    LogListView(PacketLogModel& model, QWidget* parent) : QListView(parent), m_model(model) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            // selectedIndexes comes in no set order; Text sorts and deduplicates the rows.
            QGuiApplication::clipboard()->setText(m_model.Text(selectedIndexes()));
            event->accept();
            return;
        }
        // Handled before the base class, so its own copy handling never runs.
        QListView::keyPressEvent(event);
    }

private:
    PacketLogModel& m_model;
};

} // namespace

CPacketLogWindow::CPacketLogWindow(PacketLogStore& store, QWidget* parent)
    : QDialog(parent), m_store(store), m_model(new PacketLogModel(store, this))
{
    setWindowTitle(LoadQString(IDS_LOG_WINDOW_TITLE));
    setSizeGripEnabled(true);

    m_pView = new LogListView(*m_model, this);
    m_pView->setObjectName(QStringLiteral("logView"));
    m_pView->setModel(m_model);
    // The delegate is parented to the view and reads the model's widest row on each size query.
    m_pView->setItemDelegate(new WidestRowDelegate(*m_model, m_pView));
    // The view then takes one row's size for all rows, which is what lets the delegate's single
    // width apply everywhere.
    m_pView->setUniformItemSizes(true);
    m_pView->setTextElideMode(Qt::ElideNone);
    m_pView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    m_pSave = new QPushButton(LoadQString(IDS_LOG_SAVE), this);
    m_pSave->setObjectName(QStringLiteral("logSave"));
    // Without auto-default, Enter in the view does not click Save or Clear.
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
    // Not started here; showEvent starts it and hideEvent stops it.
    connect(&m_timer, &QTimer::timeout, this, &CPacketLogWindow::Refresh);
}

void CPacketLogWindow::Refresh()
{
    // Follows the end only when the view was at its end: a user reading back keeps the place.
    const QScrollBar* bar = m_pView->verticalScrollBar();
    // Taken before the model changes, since appended rows raise the maximum.
    const bool atEnd = bar->value() == bar->maximum();
    const int rows = m_model->rowCount();
    m_model->Refresh();
    if (atEnd && m_model->rowCount() != rows)
        m_pView->scrollToBottom();
}

QString CPacketLogWindow::ShownText() const
{
    return m_model->Text();
}

void CPacketLogWindow::OnSaveLog()
{
    // Pulls in lines added since the last tick so the file holds all the store keeps.
    Refresh();
    const QString path = UserInterface().GetSaveFileName(LoadQString(IDS_LOG_FILE_FILTER));
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    const QByteArray bytes = ShownText().toUtf8();
    CAtomicFileWriter writer;
    // Open, Write and Commit must each succeed; the first to fail stops the rest and its error
    // text is reported.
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
    // Removes the rows now instead of on the next tick.
    Refresh();
}

void CPacketLogWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Catches up on lines added while hidden before the first tick.
    Refresh();
    m_timer.start();
}

void CPacketLogWindow::hideEvent(QHideEvent* event)
{
    // No polling while hidden; the store still bounds what accumulates for the next show.
    m_timer.stop();
    QDialog::hideEvent(event);
}

// --- The main dialog's side ---------------------------------------------------------------

void CKelvaneDlg::HookUpPacketLog()
{
    PacketLogStore& log = WindowPacketLog();
    // Set before the observer is installed, so the first packet already uses these words.
    log.SetDirectionTexts(LoadQString(IDS_LOG_HOST_TO_MODULE).toStdString(),
                          LoadQString(IDS_LOG_MODULE_TO_HOST).toStdString());
    // From here on, every packet the window's session writes or reads goes through Add on the
    // thread that handles it.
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
    // Created once, as a child of the dialog; later calls show the same window with its rows
    // intact.
    if (!m_pPacketLog)
        m_pPacketLog = new CPacketLogWindow(WindowPacketLog(), this);
    m_pPacketLog->show();
    m_pPacketLog->raise();
    m_pPacketLog->activateWindow();
}

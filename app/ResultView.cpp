/*
 * Holds the result box's text and the progress bar, and paces a transfer's steps so they are
 * painted at most once a frame. ShowBulkCommand, AddProgressLine and QueueProgress only record
 * what is due and ask the pacer. PaintTransferDisplay, run by the pacer or by
 * FlushTransferDisplay, shows the latest command packet or else refreshes the window, repaints
 * unshown lines, then shows the queued progress. DropTransferDisplay forgets the command and the
 * unpainted text, but a queued progress stays until HideProgress or the next paint.
 */
#include "app/ResultView.h"

#include <QProgressBar>
#include <algorithm>
#include <utility>

#include "app/PacketViews.h"
#include "platform/DialogBase.h"
#include "platform/StringTable.h"
#include "platform/WidgetText.h"
#include "res/ResourceIds.h"

CResultView::CResultView(CDialogBase& dialog, CPacketViews& packets,
                         std::function<void()> refreshWindow)
    : m_dialog(dialog), m_packets(packets), m_refreshWindow(std::move(refreshWindow)),
      m_pResultBox(dialog.GetDlgItem(IDC_RESULT)),
      m_pProgressBar(qobject_cast<QProgressBar*>(dialog.GetDlgItem(IDC_PROGRESS)))
{
}

void CResultView::Refresh()
{
    kelvane::SetWidgetText(m_pResultBox, m_text);
}

void CResultView::ShowProgress(int done, int total, int textId)
{
    if (!m_pProgressBar || total <= 0)
        return;
    // The elapsed time counts as at least 1 ms, so the rate never divides by zero. For example, 50
    // of 200 done after 10 s gives a rate of 5.0 and left = 150 / 5 + 0.5, which truncates to 30
    // and is shown as "0:30".
    const double seconds = std::max(m_progressClock.elapsed(), qint64(1)) / 1000.0;
    const double rate = done / seconds;
    // With nothing done yet the rate is 0, and the time left shows as 0:00.
    const int left = rate > 0 ? static_cast<int>((total - done) / rate + 0.5) : 0;
    const QString leftText = QString::asprintf("%d:%02d", left / 60, left % 60);
    m_pProgressBar->setRange(0, total);
    m_pProgressBar->setValue(std::clamp(done, 0, total));
    m_pProgressBar->setFormat(FormatString(textId, done, total,
                                           QByteArray::number(rate, 'f', 1).constData(),
                                           leftText.toUtf8().constData()));
    m_pProgressBar->setVisible(true);
}

void CResultView::HideProgress()
{
    m_pendingProgress.reset(); // a step painted later would show the bar again
    if (m_pProgressBar)
        m_pProgressBar->setVisible(false);
}

void CResultView::BeginTransferDisplay()
{
    m_pUnshownCommand.reset();
    m_bTextUnpainted = false;
}

void CResultView::StartProgressClock()
{
    m_progressClock.start();
}

void CResultView::ShowBulkCommand(std::shared_ptr<const Packet> packet)
{
    // Only the latest command is worth showing when several came within a frame.
    m_pUnshownCommand = std::move(packet);
    m_displayPacer.Request();
}

void CResultView::AddProgressLine(const QString& line, bool restart)
{
    if (restart && m_bTextUnpainted) {
        // The lines the new text replaces are shown first: the result box skips none.
        kelvane::SetWidgetText(m_pResultBox, m_text);
        if (m_pResultBox)
            m_pResultBox->repaint();
        m_bTextUnpainted = false;
    }
    if (restart)
        m_text = line;
    else
        m_text += line;
    m_bTextUnpainted = true;
    m_displayPacer.Request();
}

void CResultView::QueueProgress(int done, int total, int textId)
{
    m_pendingProgress = PendingProgress{done, total, textId};
    m_displayPacer.Request();
}

void CResultView::FlushTransferDisplay()
{
    m_displayPacer.Cancel();
    // Paints only when something is pending, so an idle flush does not refresh the whole window.
    if (m_pUnshownCommand || m_pendingProgress || m_bTextUnpainted)
        PaintTransferDisplay();
}

void CResultView::DropTransferDisplay()
{
    m_displayPacer.Cancel();
    m_pUnshownCommand.reset();
    m_bTextUnpainted = false;
}

void CResultView::PaintTransferDisplay()
{
    // Once the dialog reports it is destroyed, nothing is painted.
    if (m_dialog.IsDestroyed())
        return;
    if (m_pUnshownCommand) {
        m_packets.ShowCommandPacketOf(m_pUnshownCommand->data()); // the whole window with it
        m_pUnshownCommand.reset();
    } else {
        // Without a new command packet the window is still refreshed, so the recorded text reaches
        // the box before the repaint below.
        m_refreshWindow();
    }
    if (m_bTextUnpainted) {
        // Painted now, so that the next line cannot replace these before they were seen.
        if (m_pResultBox)
            m_pResultBox->repaint();
        m_bTextUnpainted = false;
    }
    // The progress is taken out before it is shown, so a later paint without a new QueueProgress
    // leaves the bar as it is.
    if (const std::optional<PendingProgress> progress = std::exchange(m_pendingProgress, std::nullopt))
        ShowProgress(progress->done, progress->total, progress->textId);
}

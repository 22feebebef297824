// CResultView: the result box, the progress bar below it and a transfer's steps shown at most
// once a frame. The box's text is held here and shown in Refresh, which the window calls
// whenever it refreshes; the words come from the dialog. Dialog thread only.
//
// Up Image, Upload All and Download All hand every step to the dialog thread; what it shows is
// recorded at once (the result text above all) and painted by the pacer. No progress line is
// replaced before the result box has shown it, and FlushTransferDisplay shows everything pending
// before a closing text, a refusal or a message box.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/FramePacer.h"
#include "protocol/Packet.h"

class CDialogBase;
class CPacketViews;
class QProgressBar;
class QWidget;

class CResultView
{
public:
    using Packet = std::array<std::uint8_t, PACKET_BUF_SIZE>;

    // dialog: the window holding the box and the bar; packets: where a transfer's command
    // packet is shown; refreshWindow: shows the texts of every view of the window.
    CResultView(CDialogBase& dialog, CPacketViews& packets, std::function<void()> refreshWindow);

    // --- The result box; a new text is shown at the window's next refresh ---
    const QString& Text() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }
    void Append(const QString& text) { m_text += text; }
    void Clear() { m_text.clear(); }
    void Refresh(); // the box shows the text now

    // --- Progress bar below the result box ---
    void StartProgressClock(); // the transfer begins: the rate counts from now
    // done of total, with the rate since StartProgressClock and the time left; textId formats
    // them (%d %d %s %s). Now.
    void ShowProgress(int done, int total, int textId);
    void HideProgress(); // and forgets a progress not painted yet

    // --- A transfer's steps, at most once a frame ---
    // A transfer begins: nothing of an earlier one is pending.
    void BeginTransferDisplay();
    // The command packet the transfer sends; only the latest of a frame is shown.
    void ShowBulkCommand(std::shared_ptr<const Packet> packet);
    // A template's progress line, starting the text again (restart) or after the lines before.
    void AddProgressLine(const QString& line, bool restart);
    void QueueProgress(int done, int total, int textId);
    void FlushTransferDisplay(); // what is pending, now
    void DropTransferDisplay();  // what is pending is never painted (the transfer was ended)

private:
    void PaintTransferDisplay(); // what is pending, now (the pacer's paint)

    struct PendingProgress
    {
        int done, total, textId;
    };

    CDialogBase& m_dialog;
    CPacketViews& m_packets;
    std::function<void()> m_refreshWindow;
    QWidget* m_pResultBox = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QString m_text;
    // The command packet the display has not shown yet (steps come faster than frames).
    std::shared_ptr<const Packet> m_pUnshownCommand;
    std::optional<PendingProgress> m_pendingProgress;
    bool m_bTextUnpainted = false; // the text holds lines the result box has not shown
    QElapsedTimer m_progressClock; // since the transfer began
    CFramePacer m_displayPacer{[this] { PaintTransferDisplay(); }};
};

// Paces a display to the screen: whatever asks for a paint (Request) is painted at most once a
// frame. The first request after a quiet frame paints at once; the ones that come within the
// frame are gathered into one paint at its end. Flush paints what is pending now (before a
// closing text or a message box), Cancel forgets it. Dialog thread only.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

class CFramePacer
{
public:
    // The frame: the display is painted at most this often (a screen shows ~60 a second, the
    // eye follows far fewer).
    static constexpr int kFrameMs = 40;

    explicit CFramePacer(std::function<void()> paint, int frameMs = kFrameMs);

    void Request();
    void Flush();  // paints now when a request is pending
    void Cancel(); // a pending request is dropped
    bool IsPending() const { return m_timer.isActive(); }

private:
    void Paint();

    std::function<void()> m_paint;
    int m_frameMs;
    QTimer m_timer;
    QElapsedTimer m_sincePaint; // invalid until the first paint
};

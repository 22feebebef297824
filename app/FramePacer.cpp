/*
 * Paint stops the timer and restarts the clock before painting, so the timer runs only while a
 * gathered paint waits.
 */
#include "app/FramePacer.h"

#include <utility>

CFramePacer::CFramePacer(std::function<void()> paint, int frameMs)
    : m_paint(std::move(paint)), m_frameMs(frameMs)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Paint(); });
}

void CFramePacer::Request()
{
    if (m_timer.isActive())
        return; // the frame's paint will show this too
    // With no paint yet, since counts a whole frame and the first Request paints at once; painted
    // 15 ms ago with 40 ms frames, the timer waits 25 ms.
    const qint64 since = m_sincePaint.isValid() ? m_sincePaint.elapsed() : m_frameMs;
    if (since >= m_frameMs)
        Paint();
    else
        m_timer.start(static_cast<int>(m_frameMs - since));
}

void CFramePacer::Flush()
{
    if (m_timer.isActive())
        Paint();
}

void CFramePacer::Cancel()
{
    m_timer.stop();
}

void CFramePacer::Paint()
{
    m_timer.stop();
    m_sincePaint.start();
    m_paint();
}

// The main window's layout when it is resized. The form places every control at a fixed
// position; at that size (the smallest the window takes) nothing moves. Room beyond it goes to
// the result box and the two packet views: the width is shared by the two columns, the height
// by the two rows (the top row holds the command panel and the result box, the bottom row the
// packet views). Group boxes stretch with what they hold, the buttons at the bottom of the
// command panel and the progress bar stay at the bottom of their group, Connect and Disconnect
// at the right, and every other control where the form put it. Dialog thread only.
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

class CWindowLayout : public QObject
{
public:
    // Takes the window's size now as its smallest and lets it grow from there.
    explicit CWindowLayout(QWidget* window);

    QSize DefaultSize() const { return m_default; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The extra room each column and row has at a window size.
    struct Shares
    {
        int left = 0, right = 0, top = 0, bottom = 0;
    };
    Shares SharesAt(QSize size) const;
    void Apply(const Shares& from, const Shares& to);

    QWidget* m_window;
    QSize m_default;
    Shares m_applied; // what the controls have been moved and stretched by so far
};

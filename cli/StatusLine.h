// The one line at the bottom of a terminal on standard error that is redrawn in place: a
// prompt while the module waits for a finger, or the progress bar. Output erases it before any
// other line goes to that terminal and draws a progress bar again after it. Not thread-safe:
// Output calls it under its lock.
#pragma once

#include <string>

namespace cli {

// True when fd is a terminal and NO_COLOR is not set.
bool ColourOn(int fd);

// The columns text takes on a terminal (UTF-8; East Asian wide characters take two; escape
// sequences none).
std::size_t DisplayWidth(const std::string& text);

// The width of the terminal on standard error (TIOCGWINSZ, asked again at each call so that a
// resize counts at the next draw); 80 when it does not say.
int TerminalColumns();

class StatusLine
{
public:
    StatusLine();

    bool Enabled() const { return m_enabled; } // standard error is a terminal

    // Replaces the line. sticky: drawn again after other output (a progress bar); otherwise
    // it goes with the next output (a prompt that the next answer answers). The text is cut to
    // the terminal's width, so that it never wraps onto a second line.
    void Show(const std::string& text, bool sticky);
    // Takes the line off the screen for good.
    void Clear();

    // Around a write to the terminal: the line taken off, and put back when it is sticky.
    void Suspend();
    void Resume();

private:
    void Draw();

    bool m_enabled;
    std::string m_text;
    bool m_sticky = false;
    bool m_drawn = false;
};

} // namespace cli

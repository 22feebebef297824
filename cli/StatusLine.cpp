#include "cli/StatusLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace cli {

namespace {

constexpr int kDefaultColumns = 80;

bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The code point at text[i] and the bytes it takes (1 for a stray byte).
char32_t Decode(const std::string& text, std::size_t i, std::size_t* length)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + n > text.size())
        n = 1;
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    *length = n;
    return c;
}

// Walks text's characters, escape sequences skipped, handing each one's width in columns (1 or
// 2) to onChar; stops before the character onChar refuses. Returns where it stopped.
template <class OnChar>
std::size_t WalkColumns(const std::string& text, OnChar onChar)
{
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\x1b') {
            const std::size_t end = text.find('m', i);
            i = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        std::size_t length = 0;
        if (!onChar(IsWide(Decode(text, i, &length)) ? std::size_t{2} : std::size_t{1}))
            return i;
        i += length;
    }
    return text.size();
}

// The longest start of text that takes at most columns, escape sequences kept whole.
std::string Fit(const std::string& text, std::size_t columns)
{
    std::size_t width = 0;
    const std::size_t end = WalkColumns(text, [&](std::size_t w) {
        if (width + w > columns)
            return false;
        width += w;
        return true;
    });
    if (end == text.size())
        return text;
    return text.substr(0, end) + (text.find('\x1b') != std::string::npos ? "\x1b[0m" : "");
}

} // namespace

bool ColourOn(int fd)
{
    const char* noColour = std::getenv("NO_COLOR");
    return isatty(fd) && !(noColour && *noColour);
}

std::size_t DisplayWidth(const std::string& text)
{
    std::size_t width = 0;
    WalkColumns(text, [&](std::size_t w) {
        width += w;
        return true;
    });
    return width;
}

int TerminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return kDefaultColumns;
}

StatusLine::StatusLine() : m_enabled(isatty(STDERR_FILENO)) {}

void StatusLine::Show(const std::string& text, bool sticky)
{
    if (!m_enabled)
        return;
    m_text = text;
    m_sticky = sticky;
    Draw();
}

void StatusLine::Clear()
{
    Suspend();
    m_text.clear();
    m_sticky = false;
}

void StatusLine::Suspend()
{
    if (!m_drawn)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
    if (!m_sticky)
        m_text.clear();
}

void StatusLine::Resume()
{
    if (m_sticky && !m_text.empty())
        Draw();
}

void StatusLine::Draw()
{
    // One column short of the width: a line that fills the last column wraps on some terminals.
    const int columns = TerminalColumns();
    const std::string line = Fit(m_text, static_cast<std::size_t>(columns > 1 ? columns - 1 : 1));
    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

} // namespace cli

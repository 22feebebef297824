#include "cli/Texts.h"

#include "protocol/Strings.h"

namespace cli {

std::string Text(int id)
{
    return LoadStr(id);
}

std::string TerminalLines(const std::string& text)
{
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lines += text[i];
    }
    return lines;
}

std::string OneLine(const std::string& text)
{
    std::string line;
    bool gap = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            gap = true;
            continue;
        }
        if (gap && !line.empty() && line.back() != ' ' && c != ' ')
            line += ' ';
        gap = false;
        line += c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

} // namespace cli

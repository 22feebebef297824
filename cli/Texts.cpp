/*
 * Routes string lookups to the user's language and turns the window's line breaks into a
 * terminal's.
 */
#include "cli/Texts.h"

#include "platform/StringTableData.h"
#include "platform/StringTableLanguage.h"
#include "protocol/Strings.h"

namespace cli {

void UseStringTable()
{
    const std::string language = texts::ChooseTableLanguage(texts::LocaleCandidates(), texts::TableOfLocale);
    // The chosen language is copied into each lookup, so both keep using it after this returns.
    SetStringLookup([language](int id) { return std::string(texts::TextOrEnglish(language, id)); });
    SetNumerusLookup([language](int id, long long count) {
        return std::string(texts::TextOrEnglish(language, id, count));
    });
}

std::string Text(int id)
{
    return LoadStr(id);
}

std::string TerminalLines(const std::string& text)
{
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a '\r' directly before '\n' is dropped: "a\r\nb" becomes "a\nb", while a lone '\r'
        // stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lines += text[i];
    }
    return lines;
}

} // namespace cli

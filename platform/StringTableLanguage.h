// Which language's string table a user gets, from the locale variables, without Qt. The window
// runs the same choice with QTranslator's matching of a locale to a file (StringTable.h); the
// command line with TableOfLocale, which answers as QTranslator does for the tables there are.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace texts {

// "zh_CN.UTF-8" or "zh_CN@latin" -> "zh_CN".
std::string BareLocaleName(std::string_view name);

// "", "C", "POSIX" and English names ("en", "en_GB"): the English table.
bool IsEnglishOrPosix(std::string_view bareName);

// The locale names to try, in the order the C library reads them for messages: LANGUAGE's
// entries ("zh_CN:en" is two), then the first of LC_ALL, LC_MESSAGES and LANG that is set.
std::vector<std::string> LocaleCandidates();

// The table of a locale name (bare) as QTranslator's load of QLocale(name) picks a file among
// the tables: its language ("zh_CN", "en"), or "" when none fits. "zh", "zh_Hans" and "zh_SG"
// differ: Qt completes a name to a locale it knows (zh -> zh_Hans_CN, zh_Hant -> zh_Hant_TW),
// then tries that locale's names. A table of a language alone ("de") fits each of its
// locales; one of a territory needs that language's locale data here, which Chinese has.
std::string TableOfLocale(std::string_view bareName);

// The language of the table to use: the candidates in turn, an English one (or C) ends the
// search with English, one without a table goes on to the next; English when none fits.
// tableOf is TableOfLocale or the window's QTranslator matching.
std::string ChooseTableLanguage(const std::vector<std::string>& candidates,
                                const std::function<std::string(const std::string&)>& tableOf);

} // namespace texts

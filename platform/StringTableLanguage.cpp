#include "platform/StringTableLanguage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/StringTableData.h"

namespace texts {

namespace {

// A locale name in Qt's reading: language, then a script (four letters) and a territory, each
// optional; parts after the territory are ignored. Tags are split at '_', '-', '.' and '@'.
struct LocaleParts
{
    bool valid = false;
    std::string language;  // lower case: "zh"
    std::string script;    // as written: "Hans"
    std::string territory; // upper case: "CN"; "" for none or one Qt does not read as a region
};

bool IsAlnum(std::string_view tag)
{
    return !tag.empty() && std::all_of(tag.begin(), tag.end(),
                                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

LocaleParts SplitLocaleName(std::string_view name)
{
    std::vector<std::string_view> tags;
    while (true) {
        const std::size_t cut = name.find_first_of("_-.@");
        tags.push_back(name.substr(0, cut));
        if (cut == std::string_view::npos)
            break;
        name.remove_prefix(cut + 1);
    }
    LocaleParts parts;
    if (tags.empty() || !IsAlnum(tags[0]) || tags[0].size() < 2 || tags[0].size() > 3)
        return parts;
    parts.valid = true;
    parts.language = Lower(tags[0]);
    std::size_t next = 1;
    if (next < tags.size() && IsAlnum(tags[next]) && tags[next].size() == 4)
        parts.script = std::string(tags[next++]);
    if (next < tags.size() && IsAlnum(tags[next]) && tags[next].size() == 2
        && std::isalpha(static_cast<unsigned char>(tags[next][0]))
        && std::isalpha(static_cast<unsigned char>(tags[next][1])))
        parts.territory = Upper(tags[next]);
    return parts;
}

// The two-letter code of a language Qt also reads by its three-letter ones (ISO 639-2).
std::string ShortLanguage(const std::string& language)
{
    if (language == "eng")
        return "en";
    if (language == "zho" || language == "chi")
        return "zh";
    return language;
}

// Chinese as Qt's locale data holds it: the script a territory writes, the locales there are,
// and the territory a script alone stands for.
std::string ChineseScriptOf(const std::string& territory)
{
    return territory == "TW" || territory == "HK" || territory == "MO" ? "Hant" : "Hans";
}

bool IsChineseLocale(const std::string& script, const std::string& territory)
{
    static const char* const kLocales[][2] = {{"Hans", "CN"}, {"Hans", "HK"}, {"Hans", "MO"}, {"Hans", "SG"},
                                              {"Hant", "HK"}, {"Hant", "MO"}, {"Hant", "TW"}};
    return std::any_of(std::begin(kLocales), std::end(kLocales), [&](const auto& locale) {
        return script == locale[0] && territory == locale[1];
    });
}

// The territory of the Chinese locale Qt completes a name to.
std::string ChineseTerritory(const LocaleParts& parts)
{
    std::string script = parts.script;
    const bool scriptRead = script.size() == 4 && std::isupper(static_cast<unsigned char>(script[0]))
                            && Lower(script.substr(1)) == script.substr(1);
    if (!script.empty() && !scriptRead)
        return "CN"; // a script Qt does not read: the language's own locale
    if (script != "Hans" && script != "Hant")
        script = ChineseScriptOf(parts.territory); // another script: as the territory writes
    if (IsChineseLocale(script, parts.territory))
        return parts.territory;
    return script == "Hant" ? "TW" : "CN";
}

} // namespace

std::string BareLocaleName(std::string_view name)
{
    std::string bare(name.substr(0, name.find_first_of(".@")));
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    bare.erase(bare.begin(), std::find_if_not(bare.begin(), bare.end(), blank));
    bare.erase(std::find_if_not(bare.rbegin(), bare.rend(), blank).base(), bare.end());
    return bare;
}

bool IsEnglishOrPosix(std::string_view bareName)
{
    return bareName.empty() || bareName == "C" || bareName == "POSIX" || bareName.substr(0, 2) == "en";
}

std::vector<std::string> LocaleCandidates()
{
    std::vector<std::string> candidates;
    if (const char* language = std::getenv("LANGUAGE")) {
        std::string_view list(language);
        while (!list.empty()) {
            const std::size_t cut = list.find(':');
            if (cut != 0)
                candidates.emplace_back(list.substr(0, cut));
            list.remove_prefix(cut == std::string_view::npos ? list.size() : cut + 1);
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            candidates.emplace_back(value);
            break;
        }
    }
    return candidates;
}

std::string TableOfLocale(std::string_view bareName)
{
    const LocaleParts parts = SplitLocaleName(bareName);
    if (!parts.valid)
        return {};
    for (std::string_view table : TableLanguages()) {
        const LocaleParts tableParts = SplitLocaleName(table);
        if (tableParts.language != ShortLanguage(parts.language))
            continue;
        // A table of a language alone fits each of its locales; a Chinese one of a territory
        // fits the names Qt completes to a locale of that territory.
        if (tableParts.territory.empty())
            return std::string(table);
        if (tableParts.language == "zh" && ChineseTerritory(parts) == tableParts.territory)
            return std::string(table);
    }
    return {};
}

std::string ChooseTableLanguage(const std::vector<std::string>& candidates,
                                const std::function<std::string(const std::string&)>& tableOf)
{
    for (const std::string& candidate : candidates) {
        const std::string name = BareLocaleName(candidate);
        if (IsEnglishOrPosix(name))
            return "en";
        if (std::string table = tableOf(name); !table.empty())
            return table;
    }
    return "en";
}

} // namespace texts

#include "platform/StringTableData.h"

#include <iterator>

namespace texts {

namespace {

struct IdText
{
    int id;
    int form; // a text with numerus forms has one entry a form; other texts have form 0
    const char* text;
};

struct LanguageTable
{
    std::string_view language;
    const IdText* begin;
    const IdText* end;
};

// The tables of StringTables.cmake, one per language, and kTables, their index (made by CMake
// from the list of .ts files).
#include "StringTables.inc"

} // namespace

std::vector<std::string_view> TableLanguages()
{
    std::vector<std::string_view> languages;
    for (const LanguageTable& table : kTables)
        languages.push_back(table.language);
    return languages;
}

int NumerusForm(std::string_view language, long long count)
{
    if (language.substr(0, 2) == "zh")
        return 0;
    return count == 1 ? 0 : 1;
}

const char* TableText(std::string_view language, int id, long long count)
{
    const int form = NumerusForm(language, count);
    for (const LanguageTable& table : kTables) {
        if (table.language != language)
            continue;
        const char* first = nullptr; // a text without numerus forms has only this one
        for (const IdText* entry = table.begin; entry != table.end; ++entry) {
            if (entry->id != id)
                continue;
            if (entry->form == form)
                return entry->text;
            if (entry->form == 0)
                first = entry->text;
        }
        return first;
    }
    return nullptr;
}

const char* TextOrEnglish(std::string_view language, int id, long long count)
{
    if (const char* text = TableText(language, id, count))
        return text;
    const char* english = TableText("en", id, count);
    return english ? english : "";
}

} // namespace texts

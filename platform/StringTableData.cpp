#include "platform/StringTableData.h"

#include <iterator>

namespace texts {

namespace {

struct IdText
{
    int id;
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

const char* TableText(std::string_view language, int id)
{
    for (const LanguageTable& table : kTables) {
        if (table.language != language)
            continue;
        for (const IdText* entry = table.begin; entry != table.end; ++entry)
            if (entry->id == id)
                return entry->text;
    }
    return nullptr;
}

const char* TextOrEnglish(std::string_view language, int id)
{
    if (const char* text = TableText(language, id))
        return text;
    const char* english = TableText("en", id);
    return english ? english : "";
}

} // namespace texts

/*
 * Installs, once per process, string and plural lookups that answer each text id with its English
 * entry from the built-in table.
 */
#include "EnglishTexts.h"

#include <mutex>

#include "platform/StringTableData.h"
#include "protocol/Strings.h"

namespace kelvane::detail {

void UseEnglishTexts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        SetStringLookup([](int id) { return std::string(texts::TextOrEnglish("en", id)); });
        SetNumerusLookup([](int id, long long count) { return std::string(texts::TextOrEnglish("en", id, count)); });
    });
}

} // namespace kelvane::detail

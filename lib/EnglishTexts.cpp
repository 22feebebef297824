#include "EnglishTexts.h"

#include <mutex>

#include "protocol/Strings.h"

namespace kelvane::detail {

namespace {

struct TableText
{
    int id;
    const char* text;
};

constexpr TableText kEnglish[] = {
#include "EnglishStrings.inc"
};

std::string EnglishText(int id)
{
    for (const TableText& entry : kEnglish)
        if (entry.id == id)
            return entry.text;
    return {};
}

} // namespace

void UseEnglishTexts()
{
    static std::once_flag once;
    std::call_once(once, [] { SetStringLookup([](int id) { return EnglishText(id); }); });
}

} // namespace kelvane::detail

// Reading a result's values.
#include "store/SqlEngine.h"

namespace store {

namespace {

// Each accessor below ends here when the value holds another alternative, so a column of an
// unexpected type throws SqlFailure::Other naming the type that was wanted.
[[noreturn]] void WrongType(const char* wanted)
{
    throw SqlError(SqlFailure::Other, std::string("the database holds another type where ") + wanted +
                                          " was expected");
}

} // namespace

std::int64_t AsInt(const SqlValue& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return *number;
    WrongType("a number");
}

// Returns a reference into value, so it stays valid only as long as the row holding it.
const std::string& AsText(const SqlValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    WrongType("text");
}

const SqlBytes& AsBytes(const SqlValue& value)
{
    if (const auto* bytes = std::get_if<SqlBytes>(&value))
        return *bytes;
    WrongType("bytes");
}

bool IsNull(const SqlValue& value) { return std::holds_alternative<std::nullptr_t>(value); }

// Moves the string out, leaving value's text in a moved-from state; meant for a row that is not
// read again.
std::string TakeText(SqlValue& value)
{
    if (auto* text = std::get_if<std::string>(&value))
        return std::move(*text);
    WrongType("text");
}

} // namespace store

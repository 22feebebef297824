/*
 * Gives SerialError its std::error_category and turns any std::error_code into the number a
 * message shows. make_error_code ties each enum value to the one category object from
 * SerialCategory(), which is what makes comparisons such as ec == SerialError::Timeout work.
 * SerialErrorNumber then picks the fixed number for a port condition and offsets any other code's
 * value.
 */
#include "serial/SerialError.h"

#include <string>

namespace {

class Category : public std::error_category
{
public:
    const char* name() const noexcept override { return "serial"; }

    std::string message(int value) const override
    {
        // A value outside the enumeration falls out of the switch and gets the generic text.
        switch (static_cast<SerialError>(value)) {
        case SerialError::Timeout: return "timed out";
        case SerialError::Aborted: return "aborted";
        case SerialError::NotOpen: return "port not open";
        case SerialError::AlreadyOpen: return "port already open";
        case SerialError::BadLineFormat: return "line format not supported";
        case SerialError::BadMode: return "no such mode";
        case SerialError::Unsupported: return "time limit on a port opened without time limits";
        }
        return "unknown serial error";
    }
};

// The port's old status codes, which messages show as "error <n>".
std::uint32_t NumberOf(SerialError e)
{
    switch (e) {
    case SerialError::Timeout: return 1460;
    case SerialError::Aborted: return 995;
    case SerialError::NotOpen: return 6;
    case SerialError::AlreadyOpen: return 1247;
    case SerialError::BadLineFormat: return 87;
    case SerialError::BadMode: return 0x80070057;
    case SerialError::Unsupported: return 1;
    }
    return 0;
}

// Added to a system errno, so errno 13 is shown as 0x2000000D.
constexpr std::uint32_t kSystemErrorBase = 0x20000000;

} // namespace

const std::error_category& SerialCategory()
{
    static const Category category;
    return category;
}

std::error_code make_error_code(SerialError e)
{
    return {static_cast<int>(e), SerialCategory()};
}

std::uint32_t SerialErrorNumber(const std::error_code& ec)
{
    if (!ec)
        return 0;
    // Categories compare by object identity, so only codes made by make_error_code match here; a
    // code of any other category, not only the generic one, is offset as a system errno.
    if (ec.category() == SerialCategory())
        return NumberOf(static_cast<SerialError>(ec.value()));
    return kSystemErrorBase + static_cast<std::uint32_t>(ec.value());
}

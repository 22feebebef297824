/*
 * Checks text the store will keep. CheckText walks the bytes one code point at a time through
 * NextCodePoint and rejects the first malformed sequence or control character, giving the 1-based
 * byte where it starts; CheckName also refuses an empty name. Each failure goes through Bad, which
 * throws a BadValue StoreError whose message begins with the caller's description of the text.
 */
#include "store/Names.h"

#include "store/Store.h"

#include <cstdint>
#include <string>

namespace store {

namespace {

[[noreturn]] void Bad(std::string_view what, const std::string& why)
{
    throw StoreError(StoreErrorKind::BadValue, std::string(what) + " " + why);
}

// The code point at text[*at] (advancing *at), or -1 when the bytes are not UTF-8.
long NextCodePoint(std::string_view text, std::size_t* at)
{
    // The lead byte fixes how many continuation bytes follow and which bits it contributes; 0xc0
    // and 0xc1 fall to -1 because they could only start overlong two-byte forms.
    const auto lead = static_cast<std::uint8_t>(text[*at]);
    int extra = 0;
    long point = 0;
    if (lead < 0x80)
        point = lead;
    else if (lead >= 0xc2 && lead <= 0xdf)
        extra = 1, point = lead & 0x1f;
    else if (lead >= 0xe0 && lead <= 0xef)
        extra = 2, point = lead & 0x0f;
    else if (lead >= 0xf0 && lead <= 0xf4)
        extra = 3, point = lead & 0x07;
    else
        return -1;
    ++*at;
    for (int i = 0; i < extra; ++i, ++*at)
    {
        if (*at >= text.size() || (static_cast<std::uint8_t>(text[*at]) & 0xc0) != 0x80)
            return -1;
        // Each continuation byte adds six bits: 0xc3 0xa9 gives 0x03 << 6 | 0x29 = 0xe9.
        point = point << 6 | (static_cast<std::uint8_t>(text[*at]) & 0x3f);
    }
    // Overlong forms, surrogates and points beyond Unicode are not UTF-8.
    static constexpr long kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[extra] || (point >= 0xd800 && point <= 0xdfff) || point > 0x10ffff)
        return -1;
    return point;
}

} // namespace

void CheckText(std::string_view text, std::string_view what)
{
    // The length is checked in bytes before decoding, so a 201-byte text fails here even when it
    // is valid UTF-8.
    if (text.size() > kMaxNameBytes)
        Bad(what, "is longer than " + std::to_string(kMaxNameBytes) + " bytes");
    for (std::size_t at = 0; at < text.size();)
    {
        const std::size_t start = at;
        const long point = NextCodePoint(text, &at);
        if (point < 0)
            Bad(what, "is not UTF-8 text (byte " + std::to_string(start + 1) + ")");
        if (point < 0x20 || point == 0x7f || (point >= 0x80 && point <= 0x9f))
            Bad(what, "holds a control character (byte " + std::to_string(start + 1) + ")");
    }
    // Only the ASCII space is tested at either end; a malformed byte anywhere is reported before
    // this.
    if (!text.empty() && (text.front() == ' ' || text.back() == ' '))
        Bad(what, "begins or ends with a space");
}

void CheckName(std::string_view text, std::string_view what)
{
    if (text.empty())
        Bad(what, "is empty");
    CheckText(text, what);
}

} // namespace store

/*
 * Turns answers and string-table ids into the window's text. FormatStr and FormatCountStr load an
 * id's text (FormatCountStr's form is picked by count) and fill it with their variadic arguments
 * through FormatText's two vsnprintf passes. DescribeAnswer answers the outcomes that carry no
 * module answer itself and hands done or refused answers to the describer in their command's
 * catalogue row. DeviceNameOf reads the bounded name field from a raw answer, and OneLine folds
 * text onto one line.
 */
#include "ops/Describe.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ops/Catalog.h"
#include "ops/Describers.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace ops {

namespace {

// The most name bytes read from the answer's data, whatever its LEN claims.
constexpr int kDeviceNameBytes = 14;

// Measures first with a null buffer, then writes into size + 1 bytes so the terminator vsnprintf
// always writes fits, and drops it afterwards; a format error (negative size) or an empty result
// gives an empty string.
std::string FormatText(const std::string& format, va_list args)
{
    va_list copy;
    // The measuring pass consumes a va_list, so it runs on a copy and args stays usable for the
    // second pass.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format.c_str(), copy);
    va_end(copy);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format.c_str(), args);
        text.resize(static_cast<std::size_t>(size));
    }
    return text;
}

} // namespace

std::string DeviceNameOf(const Answer& answer)
{
    // An answer cut off before its data offset has no name to read.
    if (answer.response.size() < OFF_RESP_DAT)
        return {};
    const int len = GetWord(answer.response.data(), OFF_LEN);
    // The name is LEN minus two bytes, at most 14: LEN 16 gives 14 bytes, LEN 10 gives 8.
    int count = std::min(len - 2, kDeviceNameBytes);
    // Also no more than the bytes actually received after the data offset, and never below 0 when
    // LEN is under 2; strnlen then stops at the first NUL inside that count.
    count = std::max(0, std::min<int>(count, static_cast<int>(answer.response.size() - OFF_RESP_DAT)));
    const char* name = reinterpret_cast<const char*>(answer.response.data() + OFF_RESP_DAT);
    const std::size_t length = strnlen(name, static_cast<std::size_t>(count));
    // The name's bytes are 8-bit characters: shown as Latin-1, written as UTF-8.
    std::string utf8;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // A byte of 0x80 or more becomes two bytes: 0xE9 gives 0xC3 (0xC0 | 3) then 0xA9 (0x80
            // | 0x29).
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string FormatStr(int id, ...)
{
    va_list args;
    va_start(args, id);
    std::string text = FormatText(LoadStr(id), args);
    va_end(args);
    return text;
}

std::string FormatCountStr(int id, long long count, ...)
{
    va_list args;
    va_start(args, count);
    // count only picks the text's form; it fills the text only if it is passed again among the
    // variadic arguments.
    std::string text = FormatText(LoadNumerusStr(id, count), args);
    va_end(args);
    return text;
}

std::string DescribeAnswer(const Answer& answer)
{
    switch (answer.outcome) {
    case Outcome::Unsupported:
        return LoadStr(IDS_UNSUPPORTED_COMMAND);
    case Outcome::Communication:
        // A communication failure shows its own reason when it carries one.
        return answer.reason.empty() ? LoadStr(IDS_NO_RESPONSE) : answer.reason;
    case Outcome::Stopped:
        return LoadStr(IDS_FP_CANCEL_SUCCESS);
    case Outcome::Done:
    case Outcome::Refused:
        break;
    }
    // Only done and refused answers get here; their words come from the command row's describer.
    const CatalogRow* row = CommandRowOfCode(answer.wCode);
    if (row && row->describe)
        return row->describe(answer);
    // A code the host never sends: the refusal's words, no success text.
    return answer.outcome == Outcome::Refused ? DescribeRefusal(answer) : std::string();
}

std::string OneLine(const std::string& text)
{
    std::string line;
    bool gap = false;
    // A run of line breaks becomes at most one space, and none next to an existing space: "a\r\nb"
    // gives "a b", "a \nb" gives "a b", and leading breaks add nothing.
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            gap = true;
            continue;
        }
        if (gap && !line.empty() && line.back() != ' ' && c != ' ')
            line += ' ';
        gap = false;
        line += c;
    }
    // Trailing spaces go too, including those of the original text.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

} // namespace ops

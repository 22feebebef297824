/*
 * Reads and checks a names CSV of slot, name and finger rows for an import. ReadNamesFile loads up
 * to 4 MiB and hands the text to ParseNames. ParseNames splits lines, checks each line's bytes,
 * splits fields with CSV quoting, skips blank lines and one optional header, parses each row, and
 * rejects a slot or a (name, finger) that appears twice. Each failure becomes a NamesProblem
 * carrying the line number, which DescribeNamesProblem turns into text. When ParseNames fails, it
 * empties rows, so a caller never sees a partial list.
 */
#include "fleet/NamesFile.h"

#include <cstdio>
#include <map>
#include <utility>

#include "fleet/Texts.h"
#include "ops/BackupFolder.h"
#include "ops/Describe.h"
#include "res/ResourceIds.h"
#include "store/Store.h"

namespace fleet {

namespace {

constexpr std::size_t kLargestFile = 4u << 20;

// value carries the offending text; finger is used only by FingerTwice, otherLine by the two
// repeat kinds, and detail only by Unreadable.
NamesProblem Problem(NamesProblemKind kind, int line, std::string value = {}, int finger = 0,
                     int otherLine = 0, std::string detail = {})
{
    NamesProblem problem;
    problem.kind = kind;
    problem.line = line;
    problem.value = std::move(value);
    problem.finger = finger;
    problem.otherLine = otherLine;
    problem.detail = std::move(detail);
    return problem;
}

// A byte as hex text, e.g. 9 gives "0x09", for the control-byte message.
std::string ByteText(unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", byte);
    return text;
}

// The length of the UTF-8 sequence at text[i], 0 when it is none (an overlong form, a
// surrogate, beyond U+10FFFF, cut short). *c1 is set for the C1 controls U+0080..U+009F.
std::size_t Utf8Length(std::string_view text, std::size_t i, bool* c1)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    *c1 = false;
    std::size_t length = 0;
    // The lead byte fixes the length and narrows the second byte's range. After E0 it must be
    // A0..BF (lower is overlong), after ED 80..9F (higher is a surrogate), after F0 90..BF, and
    // after F4 80..8F (higher passes U+10FFFF). Leads C0, C1, F5..FF and stray 80..BF return 0.
    unsigned int low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        // U+0080..U+009F are C2 80..C2 9F; the flag is set only when the second byte exists.
        length = 2;
        *c1 = lead == 0xC2 && i + 1 < text.size() && at(i + 1) <= 0x9F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the line counts as invalid.
    if (i + length > text.size())
        return 0;
    if (at(i + 1) < low || at(i + 1) > high)
        return 0;
    // The third and fourth bytes must be plain continuation bytes.
    for (std::size_t k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return length;
}

// A line's bytes: no control byte (a tab included), no DEL, no C1 control, valid UTF-8.
bool CheckBytes(std::string_view line, int number, NamesProblem* problem)
{
    for (std::size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        // Tab is below 0x20, so a tab-separated file fails here with 0x09.
        if (c < 0x20 || c == 0x7F) {
            *problem = Problem(NamesProblemKind::ControlByte, number, ByteText(c));
            return false;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        bool c1 = false;
        const std::size_t length = Utf8Length(line, i, &c1);
        if (length == 0) {
            *problem = Problem(NamesProblemKind::NotUtf8, number);
            return false;
        }
        // Validity is checked before the C1 flag, so a C1 control is reported only for a
        // well-formed sequence, showing its second byte, e.g. 0x85.
        if (c1) {
            *problem = Problem(NamesProblemKind::ControlByte, number, ByteText(static_cast<unsigned char>(line[i + 1])));
            return false;
        }
        i += length;
    }
    return true;
}

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The fields of one line (its bytes checked already). False on a quote problem.
bool SplitFields(std::string_view line, std::vector<std::string>* fields)
{
    fields->clear();
    std::size_t i = 0;
    while (true) {
        // start stays before any leading spaces, so an unquoted field is re-read from there and
        // then trimmed.
        std::size_t start = i;
        while (i < line.size() && line[i] == ' ')
            ++i;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    // A doubled quote inside a quoted field is one literal quote, e.g. "a""b"
                    // gives a"b.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += line[i++];
            }
            if (!closed)
                return false;
            // Only spaces may follow the closing quote, and then only a comma or the end of the
            // line.
            while (i < line.size() && line[i] == ' ')
                ++i;
            if (i < line.size() && line[i] != ',')
                return false;
        } else {
            i = start;
            while (i < line.size() && line[i] != ',') {
                if (line[i] == '"')
                    return false; // a quote inside an unquoted field
                ++i;
            }
            field = std::string(TrimSpaces(line.substr(start, i - start)));
        }
        fields->push_back(std::move(field));
        // A trailing comma leaves i at the line's end, and the next round yields an empty last
        // field: "1,Ann," gives three fields, the last one empty.
        if (i >= line.size())
            return true;
        ++i; // the comma
    }
}

bool IsHeader(const std::vector<std::string>& fields)
{
    // Exactly three fields that equal slot, name and finger after lower-casing ASCII letters, so
    // "Slot,NAME,Finger" matches.
    static const char* const names[] = {"slot", "name", "finger"};
    if (fields.size() != 3)
        return false;
    for (std::size_t k = 0; k < 3; ++k) {
        std::string lower;
        for (const char c : fields[k])
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower != names[k])
            return false;
    }
    return true;
}

bool ParseSlot(const std::string& text, int* slot)
{
    // At most nine digits keeps value within int (999999999 at most) before the range check; "0"
    // and "65536" parse but fail it, with *slot written all the same.
    if (text.empty() || text.size() > 9)
        return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    *slot = value;
    return value >= 1 && value <= 65535;
}

std::optional<int> ParseFinger(const std::string& text)
{
    std::string lower;
    // Only ASCII letters are lower-cased before the store's finger lookup.
    for (const char c : text)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return store::FingerFromName(lower);
}

// One row's fields into *row; false with the problem.
bool TakeRow(const std::vector<std::string>& fields, int number, NameRow* row, NamesProblem* problem)
{
    // A field count other than three fails first, with the count as the value.
    if (fields.size() != 3) {
        *problem = Problem(NamesProblemKind::FieldCount, number, std::to_string(fields.size()));
        return false;
    }
    row->line = number;
    if (!ParseSlot(fields[0], &row->slot)) {
        *problem = Problem(NamesProblemKind::Slot, number, fields[0]);
        return false;
    }
    row->name = fields[1];
    if (row->name.empty()) {
        *problem = Problem(NamesProblemKind::EmptyName, number);
        return false;
    }
    const std::optional<int> finger = ParseFinger(fields[2]);
    if (!finger) {
        *problem = Problem(NamesProblemKind::Finger, number, fields[2]);
        return false;
    }
    row->finger = *finger;
    return true;
}

} // namespace

bool ParseNames(std::string_view text, std::vector<NameRow>* rows, NamesProblem* problem)
{
    rows->clear();
    *problem = {};
    // Only the three-byte mark at the very start is dropped.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") // the byte order mark a spreadsheet writes first
        text.remove_prefix(3);
    std::map<int, int> slotLines;                              // slot -> line
    std::map<std::pair<std::string, int>, int> fingerLines;    // (name, finger) -> line
    std::vector<std::string> fields;
    bool first = true;
    int number = 0;
    // Lines are numbered from 1, counting blank and header lines; a final newline ends the text
    // without adding a line.
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A CR before the LF is dropped, so CRLF files parse the same.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!CheckBytes(line, number, problem)) {
            rows->clear();
            return false;
        }
        // Blank or all-space lines are skipped after their bytes are checked, and they do not use
        // up the header chance.
        if (TrimSpaces(line).empty())
            continue;
        if (!SplitFields(line, &fields)) {
            *problem = Problem(NamesProblemKind::Quotes, number);
            rows->clear();
            return false;
        }
        // Only the first non-blank line may be a header; a header-like line later fails in TakeRow
        // as a bad slot.
        const bool header = first && IsHeader(fields);
        first = false;
        if (header)
            continue;
        NameRow row;
        if (!TakeRow(fields, number, &row, problem)) {
            rows->clear();
            return false;
        }
        if (const auto [at, fresh] = slotLines.emplace(row.slot, number); !fresh) {
            *problem = Problem(NamesProblemKind::SlotTwice, number, std::to_string(row.slot), 0, at->second);
            rows->clear();
            return false;
        }
        if (const auto [at, fresh] = fingerLines.emplace(std::make_pair(row.name, row.finger), number); !fresh) {
            *problem = Problem(NamesProblemKind::FingerTwice, number, row.name, row.finger, at->second);
            rows->clear();
            return false;
        }
        rows->push_back(std::move(row));
    }
    // A text with no rows, e.g. only a header, fails as Empty with the last line's number.
    if (rows->empty()) {
        *problem = Problem(NamesProblemKind::Empty, number);
        return false;
    }
    return true;
}

bool ReadNamesFile(const std::string& path, std::vector<NameRow>* rows, NamesProblem* problem)
{
    std::string text, error;
    std::uint64_t length = 0;
    switch (ops::ReadSmallFile(path, kLargestFile, &text, &error, &length)) {
    case ops::SmallFileStatus::Ok:
        return ParseNames(text, rows, problem);
    case ops::SmallFileStatus::NotRegularFile:
        *problem = Problem(NamesProblemKind::Unreadable, 0, {}, 0, 0, ops::FormatStr(IDS_NAMES_NOT_A_FILE));
        return false;
    case ops::SmallFileStatus::Unreadable:
        *problem = Problem(NamesProblemKind::Unreadable, 0, {}, 0, 0, error);
        return false;
    case ops::SmallFileStatus::TooLong:
        *problem = Problem(NamesProblemKind::Unreadable, 0, {}, 0, 0,
                    ops::FormatStr(IDS_NAMES_TOO_LARGE, static_cast<unsigned long long>(length),
                                   static_cast<unsigned long long>(kLargestFile)));
        return false;
    }
    return false;
}

std::string DescribeNamesProblem(const std::string& path, const NamesProblem& problem)
{
    const char* file = path.c_str();
    const char* value = problem.value.c_str();
    const int line = problem.line;
    std::string what;
    switch (problem.kind) {
    // Unreadable and Empty concern the whole file and return without a line; every other kind is
    // wrapped with the file name and line number.
    case NamesProblemKind::None:
        return {};
    case NamesProblemKind::Unreadable:
        return ops::FormatStr(IDS_NAMES_UNREADABLE, file, problem.detail.c_str());
    case NamesProblemKind::Empty:
        return ops::FormatStr(IDS_NAMES_EMPTY, file);
    case NamesProblemKind::ControlByte: what = ops::FormatStr(IDS_NAMES_CONTROL_BYTE, value); break;
    case NamesProblemKind::NotUtf8: what = ops::FormatStr(IDS_NAMES_NOT_UTF8); break;
    case NamesProblemKind::Quotes: what = ops::FormatStr(IDS_NAMES_QUOTES); break;
    case NamesProblemKind::FieldCount: what = ops::FormatStr(IDS_NAMES_FIELD_COUNT, value); break;
    case NamesProblemKind::Slot: what = ops::FormatStr(IDS_NAMES_BAD_SLOT, value); break;
    case NamesProblemKind::EmptyName: what = ops::FormatStr(IDS_NAMES_EMPTY_NAME); break;
    case NamesProblemKind::Finger: what = ops::FormatStr(IDS_NAMES_BAD_FINGER, value); break;
    case NamesProblemKind::SlotTwice:
        what = ops::FormatStr(IDS_NAMES_SLOT_TWICE, value, problem.otherLine);
        break;
    case NamesProblemKind::FingerTwice:
        what = ops::FormatStr(IDS_NAMES_FINGER_TWICE, value,
                              FingerText(problem.finger).c_str(), problem.otherLine);
        break;
    }
    return ops::FormatStr(IDS_NAMES_LINE, file, line, what.c_str());
}

} // namespace fleet

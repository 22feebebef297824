#include "cli/Arguments.h"

#include <algorithm>
#include <cctype>

#include "cli/Options.h"
#include "cli/TemplateFileText.h"
#include "cli/Texts.h"
#include "ops/ModelTable.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

using ops::ParamKind;

// A value as the command line takes it: the whole word, decimal (with an optional minus sign)
// or hexadecimal after 0x, into the decimal the panel's checks read ("0x1F" and "031" become
// "31"; a value too large for them becomes one they refuse as out of range). An empty word
// stays empty: the panel's check of an empty box decides. False for anything else ("115200x").
bool WholeNumber(const std::string& text, std::string* decimal)
{
    *decimal = text;
    if (text.empty())
        return true;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const bool negative = !hex && text[0] == '-';
    const std::size_t first = hex ? 2 : negative ? 1 : 0;
    if (first == text.size())
        return false;
    constexpr unsigned long long kLarge = 1'000'000'000'000ULL;
    unsigned long long value = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (hex ? !std::isxdigit(c) : !std::isdigit(c))
            return false;
        const unsigned digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        value = std::min(value * (hex ? 16 : 10) + digit, kLarge);
    }
    *decimal = (negative && value != 0 ? "-" : "") + std::to_string(value);
    return true;
}

// The panel's warning for kind in a terminal's words, naming the value as the user wrote it.
Failure ValueFailure(ParamKind kind, const std::string& text, int maxSlot)
{
    // Only the slot's words use the last slot; the others' formats end before it.
    const int messageId = ops::RuleOf(kind).nOutOfRangeId;
    return Fail(EXIT_USAGE, messageId ? Format(messageId, text, maxSlot) : Format(IDS_NOT_A_NUMBER, text));
}

// The last slot a run's module can have before it is asked: the simulated model's when the
// one port is a simulated module of a known model, else the largest of any model.
int KnownLastSlot(const Options& options)
{
    if (options.ports.size() == 1) {
        const std::string& port = options.ports[0];
        if (port.rfind("sim:", 0) == 0)
            return ops::ModelFromReportedName(port.substr(4)).nMaxTemplateNo;
        if (port == "sim" && options.simStates.empty())
            return ops::ModelFromReportedName("KT06").nMaxTemplateNo;
    }
    return ops::LargestTemplateNo();
}

// Whether the row's words are as many as it takes, and none of them a dedicated sub-command's.
Failure CheckCount(const ops::CatalogRow& row, const std::vector<std::string>& values)
{
    if (row.szSubcommand)
        return Fail(EXIT_USAGE, Format(IDS_USE_SUBCOMMAND, row.szName, row.szSubcommand));
    const RowArguments arguments = ArgumentsOf(row);
    if (arguments.count == 0 && !values.empty())
        return Fail(EXIT_USAGE, Format(IDS_TAKES_NO_VALUE, row.szName));
    if (values.size() > arguments.count || (!arguments.panelValue && values.size() < arguments.count))
        return Fail(EXIT_USAGE, Format(IDS_NEEDS_VALUES, row.szName, arguments.usage));
    // An empty box of the panel means 0 for the finger time-out (no limit) and nothing else.
    if (arguments.panelValue && values.empty() && row.param != ParamKind::FingerTimeOut)
        return Fail(EXIT_USAGE, Format(IDS_NEEDS_VALUES, row.szName, arguments.usage));
    return {};
}

Failure ReadRecord(const std::string& path, std::vector<std::uint8_t>* bytes)
{
    std::string reason;
    switch (ReadTemplateBytes(path, bytes, &reason)) {
    case TemplateReadStatus::Ok:
        return {};
    case TemplateReadStatus::OpenFailed:
        return Fail(EXIT_FILE, Text(IDS_OPEN_TEMPLATE_FAILED) + " " + path + ": " + reason);
    case TemplateReadStatus::TooLong:
        return Fail(EXIT_FILE, path + ": " + reason);
    }
    return {};
}

// The template files a row sends: the words after its slot, if it takes one.
std::vector<std::string> RecordPaths(const ops::CatalogRow& row, const std::vector<std::string>& values)
{
    if (row.param != ParamKind::TemplateFile && row.param != ParamKind::TwoTemplateFiles)
        return {};
    if (row.bSlotFirst)
        return {values.begin() + 1, values.end()};
    return values;
}

} // namespace

RowArguments ArgumentsOf(const ops::CatalogRow& row)
{
    const ops::ParamRule& rule = ops::RuleOf(row.param);
    // A slot before the file: both slot-first rows take one file.
    if (row.bSlotFirst)
        return {"SLOT FILE", rule.nValues + 1, false};
    return {rule.szUsage, rule.nValues, rule.bPanelValue};
}

Failure CheckValue(const ModuleSession& session, ParamKind kind, const std::string& value,
                   std::vector<std::uint8_t>* bytes)
{
    std::string decimal;
    if (!WholeNumber(value, &decimal))
        return Fail(EXIT_USAGE, Format(IDS_NOT_A_NUMBER, value));
    if (!ops::CheckParam(session, kind, decimal, bytes))
        return {};
    return ValueFailure(kind, value, session.nMaxTemplateNo);
}

Failure PrepareRow(const Options& options, const ops::CatalogRow& row,
                   std::vector<std::string> values, RowRequest* request)
{
    if (Failure failure = CheckCount(row, values))
        return failure;
    ModuleSession largest; // a module of the largest slot range this run can meet
    largest.nMaxTemplateNo = KnownLastSlot(options);
    const std::string first = values.empty() ? std::string() : values[0];
    std::vector<std::uint8_t> unused;
    if (ArgumentsOf(row).panelValue)
        if (Failure failure = CheckValue(largest, row.param, first, &unused))
            return failure;
    if (row.bSlotFirst)
        if (Failure failure = CheckValue(largest, ParamKind::TemplateNo, first, &unused))
            return failure;
    request->row = &row;
    request->recordPaths = RecordPaths(row, values);
    for (const std::string& path : request->recordPaths) {
        request->records.emplace_back();
        if (Failure failure = ReadRecord(path, &request->records.back()))
            return failure;
    }
    request->values = std::move(values);
    return {};
}

} // namespace cli

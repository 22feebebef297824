// send COMMAND [VALUE...], and the finger commands named on their own: enroll, verify,
// identify, clear.

#include <algorithm>
#include <cctype>

#include "cli/Commands.h"
#include "cli/Confirm.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/PacketLog.h"
#include "cli/TemplateFileText.h"
#include "cli/Texts.h"
#include "data/TemplateFile.h"
#include "ops/Catalog.h"
#include "ops/Command.h"
#include "ops/Describe.h"
#include "ops/TemplateSize.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

using ops::ParamKind;

// What a row takes after its name on the command line, and how many words that is. A value
// of the panel (slot, level, ...) may be left out: the panel's check of an empty box decides.
struct Arguments
{
    const char* usage;
    std::size_t count;
    bool panelValue;
};

Arguments ArgumentsOf(const ops::CatalogRow& row)
{
    switch (row.param) {
    case ParamKind::None:
    case ParamKind::Image:
    case ParamKind::Folder:
        return {"", 0, false};
    case ParamKind::TemplateNo:
        return {"SLOT", 1, true};
    case ParamKind::SecurityLevel:
        return {"1-5", 1, true};
    case ParamKind::FingerTimeOut:
        return {"0-60", 1, true};
    case ParamKind::DeviceId:
        return {"1-254", 1, true};
    case ParamKind::BaudRate:
        return {"RATE", 1, true};
    case ParamKind::DuplicationCheck:
        return {"1|0", 1, true};
    case ParamKind::OperationMode:
        return {"1|2", 1, true};
    case ParamKind::SaveFile:
        return row.wCode == CMD_READ_TEMPLATE ? Arguments{"SLOT FILE", 2, false}
                                              : Arguments{"FILE", 1, false};
    case ParamKind::TemplateFile:
        return row.wCode == CMD_WRITE_TEMPLATE ? Arguments{"SLOT FILE", 2, false}
                                               : Arguments{"FILE", 1, false};
    case ParamKind::TwoTemplateFiles:
        return {"FILE FILE", 2, false};
    }
    return {"", 0, false};
}

// The sub-command that does what a file, folder or image row does.
const char* DedicatedSubcommand(const ops::CatalogRow& row)
{
    switch (row.wCode) {
    case CMD_UP_IMAGE:
        return "image FILE.png|FILE.bmp";
    case HOST_UPLOAD_ALL_TEMPLATES:
        return "backup DIR";
    case HOST_DOWNLOAD_ALL_TEMPLATES:
        return "restore DIR";
    default:
        return nullptr;
    }
}

// The catalogue row and its values, as the sub-command names them.
Failure ChooseRow(const Options& o, const ops::CatalogRow** row, std::vector<std::string>* values)
{
    auto rowOf = [](std::uint16_t code) { return ops::CatalogRowOfCode(code); };
    *values = {o.command};
    if (o.subcommand == "enroll") {
        *row = rowOf(CMD_ENROLL);
    } else if (o.subcommand == "verify") {
        *row = rowOf(CMD_VERIFY);
    } else if (o.subcommand == "identify") {
        *row = rowOf(CMD_IDENTIFY);
        values->clear();
    } else if (o.subcommand == "clear") {
        if (o.all) {
            *row = rowOf(CMD_CLEAR_ALL_TEMPLATE);
            values->clear();
        } else if (o.command.empty()) {
            return Fail(EXIT_USAGE, Format(IDS_NEEDS_VALUES, "clear", "SLOT | --all"));
        } else {
            *row = rowOf(CMD_CLEAR_TEMPLATE);
        }
    } else {
        if (o.command.empty())
            return Fail(EXIT_USAGE, Format(IDS_NEEDS_VALUES, "send", "COMMAND"));
        *row = ops::FindCatalogRow(o.command);
        if (!*row)
            return Fail(EXIT_USAGE, Format(IDS_UNKNOWN_COMMAND, o.command));
        *values = o.values;
    }

    if (const char* dedicated = DedicatedSubcommand(**row))
        return Fail(EXIT_USAGE, Format(IDS_USE_SUBCOMMAND, (*row)->szName, dedicated));
    const Arguments arguments = ArgumentsOf(**row);
    if (arguments.count == 0 && !values->empty())
        return Fail(EXIT_USAGE, Format(IDS_TAKES_NO_VALUE, (*row)->szName));
    if (values->size() > arguments.count ||
        (!arguments.panelValue && values->size() < arguments.count))
        return Fail(EXIT_USAGE, Format(IDS_NEEDS_VALUES, (*row)->szName, arguments.usage));
    return {};
}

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

// The panel's check of a value; a usage failure with the window's warning.
Failure CheckValue(const ModuleSession& session, ParamKind kind, const std::string& text,
                   std::vector<std::uint8_t>* bytes)
{
    std::string decimal;
    if (!WholeNumber(text, &decimal))
        return Fail(EXIT_USAGE, Format(IDS_NOT_A_NUMBER, text));
    const auto warning = ops::CheckParam(session, kind, decimal, bytes);
    if (!warning)
        return {};
    if (warning->nStringId == 0)
        return Fail(EXIT_USAGE, Format(IDS_INVALID_BAUD_RATE, text));
    return Fail(EXIT_USAGE, Format(warning->nStringId, warning->nArg));
}

int SlotOf(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() == 2 ? bytes[0] | (bytes[1] << 8) : 0;
}

// A template file as the template commands send it, checked as the window checks it.
Failure LoadRecord(const ModuleSession& session, std::uint16_t code, const std::string& path,
                   bool second, ops::TemplateRecord* record)
{
    std::vector<std::uint8_t> bytes;
    std::string reason;
    switch (ReadTemplateBytes(path, &bytes, &reason)) {
    case TemplateReadStatus::Ok:
        break;
    case TemplateReadStatus::OpenFailed:
        return Fail(EXIT_FILE, Text(IDS_OPEN_TEMPLATE_FAILED) + " " + path + ": " + reason);
    case TemplateReadStatus::TooLong:
        return Fail(EXIT_FILE, path + ": " + reason);
    }
    const std::size_t length = bytes.size();
    const ops::RecordPlan plan = ops::PlanRecord(session, code, length, second);
    switch (plan.fit) {
    case ops::RecordFit::Ok: {
        // The record goes out whole or not at all: a longer file is not cut to the size in
        // force. Where the file decides the size (the first record on a PLX model), it fits.
        const std::size_t expected = static_cast<std::size_t>(plan.templateSize) + 2;
        if (length != expected)
            return Fail(EXIT_FILE, path + ": " + Format(IDS_TEMPLATE_FILE_WRONG_SIZE, int(length),
                                                        int(expected)));
        break;
    }
    case ops::RecordFit::TooShort:
        return Fail(EXIT_FILE, path + ": " + (length == 0 ? Text(IDS_TEMPLATE_FILE_EMPTY)
                                                          : Format(IDS_TEMPLATE_FILE_TOO_SHORT,
                                                                   int(length), int(plan.shortest))));
    case ops::RecordFit::TooLong:
        return Fail(EXIT_FILE, path + ": " + Format(IDS_TEMPLATE_FILE_TOO_LONG, int(length),
                                                    int(TEMPLATE_BUF_SIZE)));
    case ops::RecordFit::Unsendable:
        return Fail(EXIT_REFUSED, OneLine(Format(IDS_TEMPLATE_TOO_LARGE, int(plan.templateSize))));
    }
    *record = std::move(bytes);
    return {};
}

class RowRun
{
public:
    RowRun(Context& context, ModulePort& port, const ops::CatalogRow& row, PortReport& report)
        : m_context(context), m_session(port.Session()), m_row(row), m_report(report)
    {
        m_report.json["command"] = row.szName;
        m_report.json["code"] = row.wCode;
        m_report.json["progress"] = nlohmann::ordered_json::array();
    }

    void Run(const std::vector<std::string>& values)
    {
        ops::Answer answer;
        if (Failure failure = Exchange(values, &answer)) {
            m_report.Failed(failure);
            return;
        }
        Finish(answer);
    }

private:
    Failure Exchange(const std::vector<std::string>& values, ops::Answer* answer);
    bool OnAnswer(const ops::Answer& answer);
    void ShowCommand(const ops::Answer& answer);
    void Finish(const ops::Answer& answer);
    Failure SaveRecord(const std::string& path, const ops::TemplateRecord& record);
    Failure ConfirmClearAll();

    Context& m_context;
    ModuleSession& m_session;
    const ops::CatalogRow& m_row;
    PortReport& m_report;
    bool m_commandShown = false;
};

void RowRun::ShowCommand(const ops::Answer& answer)
{
    if (m_commandShown || answer.command.empty())
        return;
    m_commandShown = true;
    if (m_context.out.Verbose())
        m_context.out.Progress("> " + Hex(answer.command.data(), answer.command.size()));
}

bool RowRun::OnAnswer(const ops::Answer& answer)
{
    ShowCommand(answer);
    const std::string text = TerminalLines(ops::DescribeAnswer(answer));
    const std::string response = Hex(answer.response.data(), answer.response.size());
    if (m_context.out.Verbose())
        m_context.out.Progress("< " + response);
    m_context.out.Progress(text);
    m_report.json["progress"].push_back(
        {{"dat", answer.wDat}, {"text", text}, {"response_packet", response}});
    return true;
}

Failure RowRun::SaveRecord(const std::string& path, const ops::TemplateRecord& record)
{
    std::string error;
    if (!WriteTemplateFile(path, record.data(), record.size(), &error))
        return Fail(EXIT_FILE, Text(IDS_SAVE_TEMPLATE_FAILED) + " " + path + ": " + error);
    m_report.json["file"] = path;
    return {};
}

// Clearing every template asks first, unless --yes or the module holds none.
Failure RowRun::ConfirmClearAll()
{
    return ConfirmWhenModuleHolds(
        m_session, [](int count) { return Format(IDS_CLEAR_ALL_QUESTION, count); },
        m_context.options.yes);
}

Failure RowRun::Exchange(const std::vector<std::string>& values, ops::Answer* answer)
{
    const std::uint16_t code = m_row.wCode;
    const auto onAnswer = [this](const ops::Answer& a) { return OnAnswer(a); };
    const std::string first = values.empty() ? std::string() : values[0];
    std::vector<std::uint8_t> bytes;
    ops::TemplateRecord record, second;

    // Everything that can be refused without the module is checked before anything is sent.
    if (ArgumentsOf(m_row).panelValue) {
        if (Failure failure = CheckValue(m_session, m_row.param, first, &bytes))
            return failure;
    }
    if (code == CMD_READ_TEMPLATE || code == CMD_WRITE_TEMPLATE) {
        if (Failure failure = CheckValue(m_session, ParamKind::TemplateNo, first, &bytes))
            return failure;
    }
    if (code == CMD_WRITE_TEMPLATE) {
        if (Failure failure = LoadRecord(m_session, code, values[1], false, &record))
            return failure;
    } else if (m_row.param == ParamKind::TemplateFile || m_row.param == ParamKind::TwoTemplateFiles) {
        if (Failure failure = LoadRecord(m_session, code, first, false, &record))
            return failure;
        if (m_row.param == ParamKind::TwoTemplateFiles)
            if (Failure failure = LoadRecord(m_session, code, values[1], true, &second))
                return failure;
    }
    if (code == CMD_CLEAR_ALL_TEMPLATE)
        if (Failure failure = ConfirmClearAll())
            return failure;
    if (interrupt::Requested())
        return Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED));

    interrupt::Activity activity(m_session, interrupt::WaitsForFinger(code));
    switch (code) {
    case CMD_READ_TEMPLATE:
        *answer = ops::ReadTemplate(m_session, SlotOf(bytes), &record);
        break;
    case CMD_WRITE_TEMPLATE:
        *answer = ops::WriteTemplate(m_session, SlotOf(bytes), record);
        break;
    case CMD_GET_ENROLL_DATA:
        *answer = ops::GetEnrollData(m_session, &record);
        break;
    case CMD_GET_FEATURE_DATA_OF_CAPTURED_FP:
        *answer = ops::GetFeatureData(m_session, &record, onAnswer);
        break;
    case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        *answer = ops::VerifyDownloadedFeature(m_session, record, onAnswer);
        break;
    case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        *answer = ops::IdentifyDownloadedFeature(m_session, record, second, onAnswer);
        break;
    default:
        *answer = ops::RunCommand(m_session, code, bytes, onAnswer);
        break;
    }
    if (answer->Ok() && m_row.param == ParamKind::SaveFile && !interrupt::Requested())
        return SaveRecord(values.back(), record);
    return {};
}

void RowRun::Finish(const ops::Answer& answer)
{
    ShowCommand(answer);
    const std::string text = TerminalLines(ops::DescribeAnswer(answer));
    const std::string response = Hex(answer.response.data(), answer.response.size());
    nlohmann::ordered_json& json = m_report.json;
    json["outcome"] = ops::OutcomeName(answer.outcome);
    json["ret"] = answer.wRet;
    json["dat"] = answer.wDat;
    json["dat2"] = answer.wDat2;
    json["text"] = text;
    json["command_packet"] = Hex(answer.command.data(), answer.command.size());
    json["response_packet"] = response;
    if (m_context.out.Verbose() && !answer.response.empty())
        m_report.lines.push_back("< " + response);

    switch (answer.outcome) {
    case ops::Outcome::Done:
        m_report.lines.push_back(text);
        break;
    case ops::Outcome::Refused:
    case ops::Outcome::Unsupported:
        // The module's answer is the result: shown as the window shows it.
        m_report.lines.push_back(text);
        m_report.Failed(AnswerFailure(m_session, answer), true);
        break;
    case ops::Outcome::Communication:
    case ops::Outcome::Stopped:
        m_report.Failed(AnswerFailure(m_session, answer));
        break;
    }
}

int ListCommands(Output& out)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ops::CatalogRow& row : ops::g_Catalog) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%03x", row.wCode);
        const char* dedicated = DedicatedSubcommand(row);
        const std::string usage = dedicated ? std::string("(") + dedicated + ")" : ArgumentsOf(row).usage;
        char line[160];
        std::snprintf(line, sizeof line, "%-56s %s  ", (std::string(row.szName) + " " + usage).c_str(), code);
        out.Result(line + OneLine(Text(row.nStringId)));
        list.push_back({{"name", row.szName}, {"code", row.wCode}, {"text", Text(row.nStringId)}});
    }
    nlohmann::ordered_json doc;
    doc["commands"] = std::move(list);
    doc["exit_code"] = EXIT_OK;
    out.Document(doc);
    return EXIT_OK;
}

} // namespace

int RunSend(Context& context)
{
    const Options& o = context.options;
    if (o.subcommand == "send" && o.list)
        return ListCommands(context.out);
    const ops::CatalogRow* row = nullptr;
    std::vector<std::string> values;
    if (Failure failure = ChooseRow(o, &row, &values))
        return Refuse(context.out, failure);
    std::vector<PortChoice> choices;
    if (Failure failure = OnePort(context, &choices))
        return Refuse(context.out, failure);

    std::vector<PortReport> reports = ForEachPort(choices, [&](const PortChoice& choice, int, PortReport& report) {
        ModulePort port(choice);
        if (Failure failure = port.Connect(o.baud, context.log)) {
            report.Failed(failure);
            return;
        }
        RowRun(context, port, *row, report).Run(values);
    });
    return Publish(context.out, reports);
}

} // namespace cli

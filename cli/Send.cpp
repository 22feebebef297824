// send COMMAND [VALUE...], and the finger commands named on their own: enroll, verify,
// identify, clear. The result has the module's facts by name beside the window's text.

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Confirm.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/PacketLog.h"
#include "cli/Prompts.h"
#include "cli/RowExtras.h"
#include "cli/TemplateFileText.h"
#include "cli/Texts.h"
#include "files/TemplateFile.h"
#include "ops/AnswerFields.h"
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

// Two value bytes read little-endian: {0x2c, 0x01} gives slot 300; any other length gives slot 0.
int SlotOf(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() == 2 ? bytes[0] | (bytes[1] << 8) : 0;
}

// A template file read before the port was opened, checked as the window checks it against
// the module's template size.
Failure FitRecord(const ModuleSession& session, std::uint16_t code, const std::string& path,
                  std::vector<std::uint8_t> bytes, bool second, ops::TemplateRecord* record)
{
    // The file's length includes two bytes beyond the template: with a template size of 498, the
    // file must be exactly 500 bytes.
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
        // An empty file gets its own text instead of a length of 0 compared with the shortest
        // allowed.
        return Fail(EXIT_FILE, path + ": " + (length == 0 ? Text(IDS_TEMPLATE_FILE_EMPTY)
                                                          : Format(IDS_TEMPLATE_FILE_TOO_SHORT,
                                                                   int(length), int(plan.shortest))));
    case ops::RecordFit::TooLong:
        // TooLong reports TEMPLATE_BUF_SIZE as the limit, not the planned template size.
        return Fail(EXIT_FILE, path + ": " + Format(IDS_TEMPLATE_FILE_TOO_LONG, int(length),
                                                    int(TEMPLATE_BUF_SIZE)));
    case ops::RecordFit::Unsendable:
        // Unsendable exits with EXIT_REFUSED rather than EXIT_FILE, and its message names the
        // module's template size, not the file.
        return Fail(EXIT_REFUSED, OneLine(Format(IDS_TEMPLATE_TOO_LARGE, int(plan.templateSize))));
    }
    *record = std::move(bytes);
    return {};
}

void PutFields(const ops::Answer& answer, nlohmann::ordered_json& json)
{
    // Each field the answer yields is stored under its own name with its JSON type, so numbers and
    // flags appear as JSON values beside the text.
    for (const ops::AnswerField& field : ops::AnswerFields(answer)) {
        switch (field.kind) {
        case ops::AnswerField::Kind::Number:
            json[field.name] = field.number;
            break;
        case ops::AnswerField::Kind::Flag:
            json[field.name] = field.flag;
            break;
        case ops::AnswerField::Kind::Text:
            json[field.name] = field.text;
            break;
        }
    }
}

// Runs one catalog row on one connected port. Exchange checks everything against the module, asks
// its question and sends. Finish then fills the report from the answer, and afterAnswer runs last.
// It holds only references, so the request, extras, port and report must outlive it; RunRow builds
// and runs it in one statement.
class RowRun
{
public:
    RowRun(Context& context, ModulePort& port, const RowRequest& request, const RowExtras& extras,
           PortReport& report)
        : m_context(context), m_port(port), m_session(port.Session()), m_request(request),
          m_row(*request.row), m_extras(extras), m_report(report)
    {
        // Set first, so the report names the command even when a check fails before anything is
        // sent.
        m_report.json["command"] = m_row.szName;
        m_report.json["code"] = m_row.wCode;
        // Starts as an empty array, so the result has "progress" even when no further answer
        // comes; RelayPrompts appends to it.
        m_report.json["progress"] = nlohmann::ordered_json::array();
    }

    void Run()
    {
        ops::Answer answer;
        // A failed check, confirmation or save leaves no finished answer, so Finish and
        // afterAnswer are both skipped.
        if (Failure failure = Exchange(&answer)) {
            m_report.Failed(failure);
            return;
        }
        Finish(answer);
        // Runs for every outcome that reached Finish, including refusals and communication
        // failures.
        if (m_extras.afterAnswer)
            m_extras.afterAnswer(m_port, answer, m_report);
    }

private:
    Failure CheckForModule(std::vector<std::uint8_t>* bytes, ops::TemplateRecord* record,
                           ops::TemplateRecord* second);
    Failure Exchange(ops::Answer* answer);
    ops::Answer Send(const std::vector<std::uint8_t>& bytes, ops::TemplateRecord& record,
                     const ops::TemplateRecord& second);
    void Finish(const ops::Answer& answer);
    Failure SaveRecord(const std::string& path, const ops::TemplateRecord& record);
    Failure ConfirmFirst();

    Context& m_context;
    ModulePort& m_port;
    ModuleSession& m_session;
    const RowRequest& m_request;
    const ops::CatalogRow& m_row;
    const RowExtras& m_extras;
    PortReport& m_report;
};

Failure RowRun::SaveRecord(const std::string& path, const ops::TemplateRecord& record)
{
    std::string error;
    // On a failed write the report gets no "file" key, and the failure replaces the answer's
    // result in Run.
    if (!WriteTemplateFile(path, record.data(), record.size(), &error))
        return Fail(EXIT_FILE, Text(IDS_SAVE_TEMPLATE_FAILED) + " " + path + ": " + error);
    m_report.json["file"] = path;
    return {};
}

// A row that cannot be undone (Clear All) asks its question first, unless --yes or the module
// holds no template.
Failure RowRun::ConfirmFirst()
{
    // Copied into an int so the lambda captures the number, not the row.
    const int questionId = m_row.nQuestionId;
    // The module's template count goes both into the plural choice and into the message.
    return ConfirmWhenModuleHolds(
        m_session, [questionId](int count) { return FormatCount(questionId, count, count); },
        m_context.options.yes);
}

// What only the connected module decides: its last slot, its template size.
Failure RowRun::CheckForModule(std::vector<std::uint8_t>* bytes, ops::TemplateRecord* record,
                               ops::TemplateRecord* second)
{
    const std::uint16_t code = m_row.wCode;
    const std::vector<std::string>& values = m_request.values;
    // A missing first value is passed on as an empty string for CheckValue to judge.
    const std::string first = values.empty() ? std::string() : values[0];
    if (ArgumentsOf(m_row).panelValue)
        if (Failure failure = CheckValue(m_session, m_row.param, first, bytes))
            return failure;
    // The module decides its last slot, so a slot given first is checked only now that the module
    // is connected.
    if (m_row.bSlotFirst)
        if (Failure failure = CheckValue(m_session, ParamKind::TemplateNo, first, bytes))
            return failure;
    const auto& records = m_request.records;
    const auto& paths = m_request.recordPaths;
    // recordPaths is indexed in step with records, so each record needs its path at the same
    // position.
    if (!records.empty())
        if (Failure failure = FitRecord(m_session, code, paths[0], records[0], false, record))
            return failure;
    // The second record is planned with second set to true.
    if (records.size() > 1)
        if (Failure failure = FitRecord(m_session, code, paths[1], records[1], true, second))
            return failure;
    return {};
}

ops::Answer RowRun::Send(const std::vector<std::uint8_t>& bytes, ops::TemplateRecord& record,
                         const ops::TemplateRecord& second)
{
    // For a command that waits on a finger, the place-finger prompt goes out before sending. The
    // relay is told so, and the module's first InputFinger does not prompt twice.
    const bool fingerWait = interrupt::WaitsForFinger(m_row);
    if (fingerWait)
        PromptForFinger(m_context, m_port.Name());
    const ops::AnswerCallback onAnswer = RelayPrompts(m_context, m_port.Name(), m_report.json, fingerWait);
    // Lives until Send returns, so it covers whichever exchange the switch picks.
    interrupt::Activity activity(m_session, fingerWait);
    switch (m_row.phase) {
    case ops::DataPhase::ReadTemplate:
        // The slot comes from the checked value bytes. ReadTemplate fills record, which Exchange
        // saves afterwards for a SaveFile row.
        return ops::ReadTemplate(m_session, SlotOf(bytes), &record);
    case ops::DataPhase::WriteTemplate:
        // Writes the record that FitRecord accepted, unchanged.
        return ops::WriteTemplate(m_session, SlotOf(bytes), record);
    case ops::DataPhase::EnrollData:
        return ops::GetEnrollData(m_session, &record);
    case ops::DataPhase::FeatureData:
        return ops::GetFeatureData(m_session, &record, onAnswer);
    case ops::DataPhase::VerifyFeature:
        return ops::VerifyDownloadedFeature(m_session, record, onAnswer);
    case ops::DataPhase::IdentifyFeatures:
        return ops::IdentifyDownloadedFeature(m_session, record, second, onAnswer);
    case ops::DataPhase::None:
        break;
    case ops::DataPhase::Image:
    case ops::DataPhase::UploadAll:
    case ops::DataPhase::DownloadAll:
        // Their own sub-commands run these (image, backup, restore): PrepareRow refused them.
        break;
    }
    // Rows without a data phase, and the three phases with their own sub-commands, fall through to
    // the plain command with the checked bytes.
    return ops::RunCommand(m_session, m_row.wCode, bytes, onAnswer);
}

Failure RowRun::Exchange(ops::Answer* answer)
{
    std::vector<std::uint8_t> bytes;
    ops::TemplateRecord record, second;
    // Everything that can be refused without sending is checked before anything is sent.
    if (Failure failure = CheckForModule(&bytes, &record, &second))
        return failure;
    if (m_extras.beforeSend)
        if (Failure failure = m_extras.beforeSend(m_port))
            return failure;
    if (m_row.nQuestionId)
        if (Failure failure = ConfirmFirst())
            return failure;
    // An interrupt taken during the checks or the question stops the run here, before anything is
    // sent.
    if (interrupt::Requested())
        return Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED));
    *answer = Send(bytes, record, second);
    // A SaveFile row writes its record to the last value as a path, only when the answer is Ok and
    // no interrupt came.
    if (answer->Ok() && m_row.param == ParamKind::SaveFile && !interrupt::Requested())
        return SaveRecord(m_request.values.back(), record);
    return {};
}

void RowRun::Finish(const ops::Answer& answer)
{
    const std::string text = TerminalLines(ops::DescribeAnswer(answer));
    const std::string response = Hex(answer.response.data(), answer.response.size());
    nlohmann::ordered_json& json = m_report.json;
    // The raw return values are kept beside the named fields and the window's text, with both
    // packets in hex.
    json["outcome"] = ops::OutcomeName(answer.outcome);
    json["ret"] = answer.wRet;
    json["dat"] = answer.wDat;
    json["dat2"] = answer.wDat2;
    PutFields(answer, json);
    json["text"] = text;
    json["command_packet"] = Hex(answer.command.data(), answer.command.size());
    json["response_packet"] = response;

    // Done, Refused and Unsupported all print the module's text. The latter two also fail the port
    // with the flag set; Communication and Stopped fail it without printing the text.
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
        // The code as at least three hex digits, for example 0x012.
        std::snprintf(code, sizeof code, "0x%03x", row.wCode);
        // A row run by its own sub-command shows that sub-command in parentheses instead of its
        // argument usage.
        const std::string usage = row.szSubcommand ? std::string("(") + row.szSubcommand + ")"
                                                   : ArgumentsOf(row).usage;
        char line[160];
        // Name and usage are padded to 56 columns, and the code follows; snprintf cuts the line at
        // 159 characters.
        std::snprintf(line, sizeof line, "%-56s %s  ", (std::string(row.szName) + " " + usage).c_str(), code);
        out.Result(line + OneLine(Text(row.nStringId)));
        nlohmann::ordered_json aliases = nlohmann::ordered_json::array();
        // Every alias whose code matches the row is listed with it.
        for (const ops::CatalogAlias& alias : ops::g_CatalogAliases)
            if (alias.wCode == row.wCode)
                aliases.push_back(alias.szName);
        list.push_back({{"name", row.szName}, {"aliases", aliases}, {"code", row.wCode},
                        {"text", Text(row.nStringId)}});
    }
    nlohmann::ordered_json doc;
    doc["commands"] = std::move(list);
    doc["exit_code"] = EXIT_OK;
    out.Document(doc);
    return EXIT_OK;
}

// One row on one port: every argument checked before the port is opened.
int RunRow(Context& context, const ops::CatalogRow& row, std::vector<std::string> values,
           const RowExtras& extras = {})
{
    RowRequest request;
    // Every value is checked before any port is opened, so a usage error costs no connection.
    if (Failure failure = PrepareRow(context.options, row, std::move(values), &request))
        return Refuse(context.out, failure);
    std::vector<PortChoice> choices;
    if (Failure failure = OnePort(context, &choices))
        return Refuse(context.out, failure);
    // The part index is unused: a single row draws no progress bar.
    std::vector<PortReport> reports = ForEachPort(choices, [&](const PortChoice& choice, int, PortReport& report) {
        // Built inside the callback, so its port is closed, and a simulated module stopped, when
        // the callback returns.
        ModulePort port(choice);
        if (Failure failure = port.Connect(context)) {
            report.Failed(failure);
            return;
        }
        RowRun(context, port, request, extras, report).Run();
    });
    return Publish(context.out, reports);
}

} // namespace

int RunCode(Context& context, std::uint16_t code, std::vector<std::string> values, const RowExtras& extras)
{
    // code must be one the catalog holds; its row is run exactly as a send of that row would be.
    return RunRow(context, *ops::CatalogRowOfCode(code), std::move(values), extras);
}

int RunSend(Context& context)
{
    const Options& o = context.options;
    // --list prints the table and ignores any command given.
    if (o.list)
        return ListCommands(context.out);
    if (o.command.empty())
        return Refuse(context.out, Fail(EXIT_USAGE, Format(IDS_NEEDS_VALUES, "send", "COMMAND")));
    const ops::CatalogRow* row = ops::FindCatalogRow(o.command);
    if (!row)
        return Refuse(context.out, Fail(EXIT_USAGE, Format(IDS_UNKNOWN_COMMAND, o.command)));
    return RunRow(context, *row, o.values);
}

int RunClear(Context& context)
{
    const Options& o = context.options;
    // --all runs Clear All with no values; its row's question is asked first unless --yes is given
    // or the module holds no template.
    if (o.all)
        return RunCode(context, CMD_CLEAR_ALL_TEMPLATE, {});
    if (o.command.empty())
        return Refuse(context.out, Fail(EXIT_USAGE, Format(IDS_NEEDS_VALUES, "clear", "SLOT | --all")));
    // The word after clear is passed as the slot value, checked against the module like any slot.
    return RunCode(context, CMD_CLEAR_TEMPLATE, {o.command});
}

} // namespace cli

// ports and info.
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/PacketLog.h"
#include "cli/SystemPorts.h"
#include "cli/Texts.h"
#include "ops/AnswerFields.h"
#include "ops/Catalog.h"
#include "ops/Command.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"
#include "serial/PortPath.h"

namespace cli {

namespace {

// Unknown port properties appear in the JSON as null rather than as "".
nlohmann::ordered_json NullIfEmpty(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

// "  description  (maker, S/N ..., vid:pid)", the parts the system knows.
std::string PortDetails(const SystemPort& port)
{
    // Only the parts the system reports are shown. With no description, maker "M", serial "42" and
    // vid:pid "1234:5678", the result is "  (M, S/N 42, 1234:5678)". With none of the three, only
    // the description part remains.
    std::string details = port.description.empty() ? std::string() : "  " + port.description;
    std::string more;
    for (const std::string& part : {port.manufacturer,
                                    port.serialNumber.empty() ? std::string() : "S/N " + port.serialNumber,
                                    port.vidPid})
        if (!part.empty())
            more += (more.empty() ? "" : ", ") + part;
    return more.empty() ? details : details + "  (" + more + ")";
}

} // namespace

int RunPorts(Context& context)
{
    std::vector<SystemPort> ports;
    if (Failure failure = ListSystemPorts(&ports))
        return Refuse(context.out, failure);
    const int preferred = PreferredPortIndex(ports);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < int(ports.size()); ++i) {
        const SystemPort& port = ports[i];
        list.push_back({{"name", port.name},
                        {"device", PortDevicePath(port.name)},
                        {"description", port.description},
                        {"manufacturer", NullIfEmpty(port.manufacturer)},
                        {"serial_number", NullIfEmpty(port.serialNumber)},
                        {"vid_pid", NullIfEmpty(port.vidPid)},
                        {"adapter", port.adapter},
                        {"preferred", i == preferred}});
        // The preferred port is marked with " *" in the text and with "preferred": true in the
        // JSON.
        context.out.Result(port.name + (i == preferred ? " *" : "") + PortDetails(port));
    }
    // The window's last entry: the simulated module, reached here as --sim or --port sim.
    const std::string simulated = Text(IDS_SIMULATED_MODULE);
    // The simulated module is listed on every run, after the system ports, with null for every
    // property it lacks.
    list.push_back({{"name", "sim"}, {"device", nullptr}, {"description", simulated},
                    {"manufacturer", nullptr}, {"serial_number", nullptr}, {"vid_pid", nullptr},
                    {"adapter", false}, {"preferred", false}});
    context.out.Result("sim  " + simulated);

    nlohmann::ordered_json doc;
    doc["ports"] = std::move(list);
    doc["exit_code"] = EXIT_OK;
    context.out.Document(doc);
    return EXIT_OK;
}

namespace {

// One of the get commands of info. Supported: false when the module lacks the command (its
// fact is then null); a failure of any other kind is recorded and ends info.
struct Fact
{
    // The command's reply; for a supported query, its wDat holds the value.
    ops::Answer answer;
    bool supported = true;
};

// Returns true when the query answered or the module does not support it, and false once a failure
// has been recorded in report. An Unsupported outcome that arrives during an interrupt counts as a
// failure, so info stops. The activity is not a finger wait, so a first signal sends no cancel for
// it.
bool Query(ModuleSession& session, std::uint16_t code, Fact* fact, PortReport& report)
{
    {
        interrupt::Activity activity(session, false);
        fact->answer = ops::RunCommand(session, code, {}, nullptr);
    }
    if (fact->answer.Ok())
        return true;
    if (fact->answer.outcome == ops::Outcome::Unsupported && !interrupt::Requested()) {
        fact->supported = false;
        return true;
    }
    report.Failed(AnswerFailure(session, fact->answer));
    return false;
}

// The line of a module that lacks some of the queries: what it has, then what it lacks.
std::string PartialLine(const ops::DeviceInfo& info, const ModuleSession& session, const Fact& version,
                        const Fact& id, const Fact& duplication, const Fact& count,
                        std::vector<std::string>* lacking)
{
    const std::string separator = Text(IDS_INFO_SEPARATOR);
    std::string line = Format(IDS_INFO_PARTIAL, info.reportedName, session.strDeviceName,
                              info.nSecurityLevel, info.nFingerTimeOut);
    const auto add = [&](const Fact& fact, const std::string& text) {
        if (fact.supported) {
            line += separator + text;
            return;
        }
        // An unsupported fact is named by the catalog row for the answer's code, or by a generic
        // label when the code has no row.
        const ops::CatalogRow* row = ops::CatalogRowOfCode(fact.answer.wCode);
        lacking->push_back(Format(IDS_INFO_NOT_SUPPORTED, Text(row ? row->nStringId : IDS_UNSUPPORTED_COMMAND)));
    };
    // The firmware version is shown as low byte, then high byte: wDat 0x0102 gives 2 and 1.
    add(version, Format(IDS_INFO_FW_VERSION, version.answer.wDat & 0xFF, version.answer.wDat >> 8));
    add(id, Format(IDS_INFO_DEVICE_ID, int(id.answer.wDat)));
    // Duplication checking counts as on only when wDat is exactly 1.
    add(duplication, Format(IDS_INFO_DUPLICATION, Text(duplication.answer.wDat == 1 ? IDS_ON : IDS_OFF)));
    add(count, Format(IDS_INFO_ENROLLED, int(count.answer.wDat)));
    return line;
}

// A fact as JSON: its value, or null where the module lacks the query.
template <class Value> nlohmann::ordered_json Known(const Fact& fact, Value value)
{
    // Value is built even when it is unused, so it has to be computable from an unsupported answer
    // too.
    return fact.supported ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
}

void Info(Context& context, const PortChoice& choice, PortReport& report)
{
    ModulePort port(choice);
    if (Failure failure = port.Connect(context)) {
        report.Failed(failure);
        return;
    }
    ModuleSession& session = port.Session();
    Fact version, id, duplication, count;
    // The queries run in order and stop at the first real failure, which Query has already
    // recorded. Later facts are then never asked.
    if (!Query(session, CMD_GET_FW_VERSION, &version, report) ||
        !Query(session, CMD_GET_DEVICE_ID, &id, report) ||
        !Query(session, CMD_GET_DUPLICATION_CHECK, &duplication, report) ||
        !Query(session, CMD_GET_ENROLL_COUNT, &count, report))
        return;

    const ops::DeviceInfo& info = port.Info();
    const bool duplicationOn = duplication.answer.wDat == 1;
    nlohmann::ordered_json& json = report.json;
    json["device_name"] = info.reportedName;
    json["model"] = session.strDeviceName;
    json["template_size"] = session.nTemplateSize;
    json["slot_count"] = session.nMaxTemplateNo;
    // The slot count appears under two keys with the same value.
    json["max_template_no"] = session.nMaxTemplateNo; // the earlier name, kept for scripts
    json["fw_version"] = Known(version, ops::FirmwareVersion(version.answer));
    json["device_id"] = Known(id, id.answer.wDat);
    json["security_level"] = info.nSecurityLevel;
    json["finger_timeout"] = info.nFingerTimeOut;
    json["finger_time_out"] = info.nFingerTimeOut; // the earlier name, kept for scripts
    json["duplication_check"] = Known(duplication, duplicationOn);
    json["enroll_count"] = Known(count, count.answer.wDat);
    // The copy is taken after enroll_count is set, so it is null too when the count is
    // unsupported.
    json["enrolled_count"] = json["enroll_count"]; // the earlier name, kept for scripts
    json["baud"] = port.Baud();
    json["not_supported"] = nlohmann::ordered_json::array();
    // This order sets the order of names in "not_supported".
    const std::pair<const char*, const Fact*> facts[] = {
        {"fw_version", &version}, {"device_id", &id}, {"duplication_check", &duplication}, {"enroll_count", &count}};
    for (const auto& [name, fact] : facts)
        if (!fact->supported)
            json["not_supported"].push_back(name);
    // The single full line is used only when all four queries answered. Otherwise the partial line
    // is followed by one note per missing fact.
    if (json["not_supported"].empty()) {
        report.lines.push_back(Format(IDS_INFO_LINE, info.reportedName, session.strDeviceName,
                                      version.answer.wDat & 0xFF, version.answer.wDat >> 8,
                                      int(id.answer.wDat), info.nSecurityLevel, info.nFingerTimeOut,
                                      Text(duplicationOn ? IDS_ON : IDS_OFF), int(count.answer.wDat)));
        return;
    }
    std::vector<std::string> lacking;
    report.lines.push_back(PartialLine(info, session, version, id, duplication, count, &lacking));
    // The notes appear both in the JSON and as text lines after the partial line.
    json["notes"] = lacking;
    report.lines.insert(report.lines.end(), lacking.begin(), lacking.end());
}

} // namespace

int RunInfo(Context& context)
{
    std::vector<PortChoice> choices;
    // Unlike image, info may run on several chosen ports, with each module's facts collected in
    // its own report.
    if (Failure failure = ChoosePorts(context, &choices))
        return Refuse(context.out, failure);
    std::vector<PortReport> reports = ForEachPort(
        choices, [&](const PortChoice& choice, int, PortReport& report) { Info(context, choice, report); });
    return Publish(context.out, reports);
}

} // namespace cli

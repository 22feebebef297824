// ports and info.
#include <QList>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/PacketLog.h"
#include "cli/Texts.h"
#include "ops/Command.h"
#include "platform/PortList.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

int RunPorts(Context& context)
{
    const QList<SerialPortEntry> ports = ListSerialPorts();
    const int preferred = PreferredPortRow(ports);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < ports.size(); ++i) {
        const std::string name = ports[i].name.toStdString();
        const std::string description = ports[i].description.toStdString();
        list.push_back({{"name", name},
                        {"device", PortDevicePathOf(ports[i].name).toStdString()},
                        {"description", description},
                        {"adapter", ports[i].bAdapter},
                        {"preferred", i == preferred}});
        context.out.Result(name + (i == preferred ? " *" : "") +
                           (description.empty() ? std::string() : "  " + description));
    }
    // The window's last entry: the simulated module, reached here as --sim or --port sim.
    const std::string simulated = Text(IDS_SIMULATED_MODULE);
    list.push_back({{"name", "sim"}, {"device", nullptr}, {"description", simulated},
                    {"adapter", false}, {"preferred", false}});
    context.out.Result("sim  " + simulated);

    nlohmann::ordered_json doc;
    doc["ports"] = std::move(list);
    doc["exit_code"] = EXIT_OK;
    context.out.Document(doc);
    return EXIT_OK;
}

namespace {

// One of the get commands of info; false (with the failure recorded) when it did not succeed.
bool Query(ModuleSession& session, std::uint16_t code, ops::Answer* answer, PortReport& report)
{
    {
        interrupt::Activity activity(session, false);
        *answer = ops::RunCommand(session, code, {}, nullptr);
    }
    if (answer->Ok())
        return true;
    report.Failed(AnswerFailure(session, *answer));
    return false;
}

void Info(Context& context, const PortChoice& choice, PortReport& report)
{
    ModulePort port(choice);
    if (Failure failure = port.Connect(context.options.baud, context.log)) {
        report.Failed(failure);
        return;
    }
    ModuleSession& session = port.Session();
    ops::Answer version, id, duplication, count;
    if (!Query(session, CMD_GET_FW_VERSION, &version, report) ||
        !Query(session, CMD_GET_DEVICE_ID, &id, report) ||
        !Query(session, CMD_GET_DUPLICATION_CHECK, &duplication, report) ||
        !Query(session, CMD_GET_ENROLL_COUNT, &count, report))
        return;

    const ops::DeviceInfo& info = port.Info();
    const int major = version.wDat & 0xFF, minor = version.wDat >> 8;
    const bool duplicationOn = duplication.wDat == 1;
    nlohmann::ordered_json& json = report.json;
    json["device_name"] = info.reportedName;
    json["model"] = session.strDeviceName;
    json["template_size"] = session.nTemplateSize;
    json["max_template_no"] = session.nMaxTemplateNo;
    json["fw_version"] = std::to_string(major) + "." + std::to_string(minor);
    json["device_id"] = id.wDat;
    json["security_level"] = info.nSecurityLevel;
    json["finger_time_out"] = info.nFingerTimeOut;
    json["duplication_check"] = duplicationOn;
    json["enrolled_count"] = count.wDat;
    report.lines.push_back(Format(IDS_INFO_LINE, info.reportedName, session.strDeviceName, major,
                                  minor, int(id.wDat), info.nSecurityLevel, info.nFingerTimeOut,
                                  Text(duplicationOn ? IDS_ON : IDS_OFF), int(count.wDat)));
}

} // namespace

int RunInfo(Context& context)
{
    std::vector<PortChoice> choices;
    if (Failure failure = ChoosePorts(context, &choices))
        return Refuse(context.out, failure);
    std::vector<PortReport> reports = ForEachPort(
        choices, [&](const PortChoice& choice, int, PortReport& report) { Info(context, choice, report); });
    return Publish(context.out, reports);
}

} // namespace cli

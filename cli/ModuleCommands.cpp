// module add and list: the modules of the store, registered by what they report.
#include <algorithm>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/StoreAccess.h"
#include "cli/FleetAccess.h"
#include "cli/Texts.h"
#include "fleet/Modules.h"
#include "ops/Restore.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// Add and list both use this object, so a module appears with the same fields in either.
nlohmann::ordered_json ModuleJson(const store::ModuleEntry& module)
{
    nlohmann::ordered_json json;
    json["name"] = module.name;
    json["device_name"] = module.deviceName;
    json["device_id"] = module.deviceId;
    json["model"] = module.model;
    json["slot_count"] = module.slotCount;
    json["last_port"] = module.lastPort;
    json["last_seen"] = module.lastSeen;
    return json;
}

std::string ModuleLine(const store::ModuleEntry& module)
{
    // deviceId is cast to int for Format.
    return Format(IDS_MODULE_LINE, module.name, module.model, module.deviceName, int(module.deviceId),
                  module.slotCount, module.lastPort, module.lastSeen);
}

} // namespace

int RunModuleAdd(Context& context)
{
    const Options& o = context.options;
    std::unique_ptr<store::Store> store;
    // The store and the groups are checked before any port is opened, so an unknown group refuses
    // the run without touching the module.
    if (Failure failure = OpenRunStore(o, false, &store))
        return Refuse(context.out, failure);
    if (Failure failure = CheckGroupsExist(*store, o.groups))
        return Refuse(context.out, failure);
    std::vector<PortChoice> choices;
    // module add takes exactly one port.
    if (Failure failure = OnePort(context, &choices))
        return Refuse(context.out, failure);
    // OnePort leaves a single choice, so ForEachPort runs this job on the calling thread, and the
    // captures by reference are used there.
    std::vector<PortReport> reports = ForEachPort(choices, [&](const PortChoice& choice, int, PortReport& report) {
        ModulePort port(choice);
        if (Failure failure = port.Connect(context)) {
            report.Failed(failure);
            return;
        }
        ModuleSession& session = port.Session();
        try {
            fleet::Registration registration;
            {
                // The Activity is scoped to the registration alone: an interrupt reaches the
                // session only while the module is being asked. It ends before the store-only work
                // that follows.
                interrupt::Activity activity(session, false);
                registration = fleet::RegisterModule(*store, session, o.names.at(0), port.Info().reportedName,
                                                     StorePort(choice));
            }
            // A null module means the module's answer was not usable; AnswerFailure turns that
            // answer into the port's failure.
            if (!registration.module) {
                report.Failed(AnswerFailure(session, registration.answer));
                return;
            }
            const store::ModuleEntry& module = *registration.module;
            report.json["module"] = ModuleJson(module);
            report.lines.push_back(Format(IDS_MODULE_REGISTERED, ModuleLine(module)));
            // The groups are added after registration. ModuleGroups then reads back every group
            // the module is in, including any it joined before.
            for (const std::string& group : o.groups)
                store->AddModuleToGroup(module.name, group);
            const std::vector<std::string> groups = store->ModuleGroups(module.id);
            report.json["groups"] = groups;
            if (!groups.empty())
                report.lines.push_back(Format(IDS_MODULE_IN_GROUPS, module.name, GroupList(groups)));
            // Fleet slots of its model beyond its last slot cannot go on it.
            std::vector<int> beyond;
            // Example: the module's slotCount is 200, and fingers of its model sit in fleet slots
            // 150, 205 and 300. beyond becomes [205, 300], which is reported as ranges.
            for (const store::FingerEntry& finger : store->Fingers())
                if (finger.model == module.model && finger.slot > module.slotCount)
                    beyond.push_back(finger.slot);
            std::sort(beyond.begin(), beyond.end());
            report.json["slots_beyond"] = beyond;
            if (!beyond.empty())
                report.lines.push_back(Format(IDS_MODULE_SLOTS_BEYOND, module.name, module.slotCount,
                                              ops::SlotRanges(beyond)));
        } catch (const store::StoreError& e) {
            report.Failed(StoreFailure(e));
        }
    });
    return Publish(context.out, reports);
}

// Reads the store only; no port is opened.
int RunModuleList(Context& context)
{
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(context.options, false, &store))
        return Refuse(context.out, failure);
    try {
        nlohmann::ordered_json doc;
        doc["modules"] = nlohmann::ordered_json::array();
        const std::vector<store::ModuleEntry> modules = store->Modules();
        for (const store::ModuleEntry& module : modules) {
            doc["modules"].push_back(ModuleJson(module));
            context.out.Result(ModuleLine(module));
        }
        // The text output says there are no modules, while the JSON keeps an empty "modules"
        // array.
        if (modules.empty())
            context.out.Result(Text(IDS_NO_MODULES));
        doc["exit_code"] = EXIT_OK;
        context.out.Document(doc);
        return EXIT_OK;
    } catch (const store::StoreError& e) {
        // A store error while listing ends the run before any JSON document is printed.
        return Refuse(context.out, StoreFailure(e));
    }
}

} // namespace cli

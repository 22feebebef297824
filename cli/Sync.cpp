// sync, status and module adopt: each module made to hold exactly the fingers the store gives
// it (fleet/Sync.h), and how far each registered module is behind.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "cli/Commands.h"
#include "cli/Confirm.h"
#include "cli/FleetAccess.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/StoreAccess.h"
#include "cli/Texts.h"
#include "fleet/Modules.h"
#include "fleet/Sync.h"
#include "ops/Restore.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// Who holds a module's lease: this run, by user, host and process.
std::string LeaseHolder()
{
    // The buffer is zeroed and one byte is withheld from gethostname, so the name stays terminated
    // even if it is truncated.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const char* user = std::getenv("USER");
    // Gives "user@host:pid", with "?" when USER is unset.
    return std::string(user ? user : "?") + "@" + host + ":" + std::to_string(::getpid());
}

// The module registered on port: the one last seen there.
std::optional<store::ModuleEntry> RegisteredOn(store::Store& store, const std::string& port)
{
    std::optional<store::ModuleEntry> found;
    // When several modules list this port, the one with the greatest lastSeen wins; on equal
    // values the earlier one stays.
    for (store::ModuleEntry& module : store.Modules())
        if (module.lastPort == port && (!found || module.lastSeen > found->lastSeen))
            found = std::move(module);
    return found;
}

nlohmann::ordered_json RefusedJson(const std::vector<fleet::RefusedSlot>& refused)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    // Gives an empty array when nothing was refused, so the key is always present.
    for (const fleet::RefusedSlot& slot : refused)
        json.push_back({{"slot", slot.slot}, {"reason", slot.reason}});
    return json;
}

void Describe(const store::ModuleEntry& module, const fleet::SyncReport& sync, bool dryRun,
              PortReport& report)
{
    nlohmann::ordered_json& json = report.json;
    json["module"] = module.name;
    json["dry_run"] = dryRun;
    json["written"] = sync.written;
    json["cleared"] = sync.cleared;
    json["unchanged"] = sync.unchanged;
    json["unknown"] = sync.unknown;
    json["pruned"] = sync.pruned;
    json["mismatched"] = sync.mismatched;
    json["refused"] = RefusedJson(sync.refused);
    json["behind"] = sync.behind;
    json["in_step"] = sync.InStep();
    // The summary counts cleared and pruned slots together; the separate pruned line below appears
    // only on a real run.
    report.lines.push_back(Format(dryRun ? IDS_SYNC_SUMMARY_DRY : IDS_SYNC_SUMMARY, module.name,
                                  int(sync.written.size()), int(sync.cleared.size() + sync.pruned.size()),
                                  int(sync.unchanged.size()), int(sync.unknown.size()),
                                  int(sync.refused.size())));
    if (!sync.unknown.empty())
        report.lines.push_back(Format(IDS_SYNC_UNKNOWN, ops::SlotRanges(sync.unknown)));
    if (!sync.pruned.empty() && !dryRun)
        report.lines.push_back(Format(IDS_SYNC_PRUNED, ops::SlotRanges(sync.pruned)));
    if (!sync.mismatched.empty())
        report.lines.push_back(Format(IDS_SYNC_MISMATCH, ops::SlotRanges(sync.mismatched)));
    for (const fleet::RefusedSlot& slot : sync.refused)
        report.lines.push_back(Format(IDS_SYNC_REFUSED, slot.slot, module.name, slot.reason));
}

// The module on the port brought in step with the store (on its own store connection: one per
// thread). adoptAs: first take the module as the registered one of that name.
void SyncPort(Context& context, const PortChoice& choice, const std::string& adoptAs, PortReport& report)
{
    const Options& o = context.options;
    // Each call opens its own store connection because ForEachPort may run ports on separate
    // threads.
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(o, false, &store))
        return report.Failed(failure);
    ModulePort port(choice);
    if (Failure failure = port.Connect(context))
        return report.Failed(failure);
    ModuleSession& session = port.Session();
    interrupt::Activity activity(session, false);
    try {
        ops::Answer answer;
        // The module's identity is read before anything in the store is touched; a failed read
        // ends this port with the module's answer.
        const std::optional<fleet::ModuleIdentity> identity =
            fleet::IdentityOf(session, port.Info().reportedName, &answer);
        if (!identity)
            return report.Failed(AnswerFailure(session, answer));
        std::optional<store::ModuleEntry> module =
            adoptAs.empty() ? RegisteredOn(*store, StorePort(choice)) : store->FindModule(adoptAs);
        if (!module)
            return report.Failed(
                adoptAs.empty() ? Fail(EXIT_USAGE, Format(IDS_SYNC_NOT_REGISTERED, choice.name, choice.text))
                                : Fail(EXIT_USAGE, Format(IDS_UNKNOWN_MODULE_NAMED, adoptAs)));
        if (!adoptAs.empty()) {
            // The old device id is kept so the adopted line can show both the new id and the one
            // it replaces.
            const std::uint32_t was = module->deviceId;
            // What the replaced module held is not on this one: forgotten first, so that a stop
            // in between leaves a module the next adopt or sync still reads back before writing.
            fleet::ForgetPlacements(*store, *module);
            const fleet::Registration registration =
                fleet::RegisterModule(*store, session, adoptAs, port.Info().reportedName, StorePort(choice));
            if (!registration.module)
                return report.Failed(AnswerFailure(session, registration.answer));
            module = registration.module;
            report.lines.push_back(Format(IDS_MODULE_ADOPTED, module->name, choice.name,
                                          int(module->deviceId), int(was)));
        } else if (const std::string mismatch = fleet::IdentityMismatch(*module, *identity);
                   !mismatch.empty()) {
            report.json["module"] = module->name;
            Failure failure = Fail(EXIT_FILE, Format(IDS_SYNC_NOT_THIS_MODULE, choice.name, module->name,
                                                     mismatch, choice.text, module->name));
            failure.kind = "identity";
            return report.Failed(failure);
        }
        fleet::SyncOptions options;
        options.verify = o.verify;
        options.dryRun = o.dryRun;
        options.prune = o.prune;
        options.stop = interrupt::StopFlag();
        const fleet::SyncReport sync = fleet::SyncModule(session, *store, *module, LeaseHolder(), options);
        // The report is filled before any failure is checked, so a failed or stopped sync still
        // shows what was written and refused.
        Describe(*module, sync, o.dryRun, report);
        if (sync.failure)
            return report.Failed(AnswerFailure(session, *sync.failure));
        if (sync.stopped)
            return report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));
        if (!sync.problem.empty()) {
            Failure failure = Fail(EXIT_FILE, sync.problem);
            failure.kind = "store";
            return report.Failed(failure);
        }
        // Only a real sync that ended in step records this port as where the module was seen. A
        // dry run or partial run leaves the registration as it was.
        if (!o.dryRun && sync.InStep()) {
            store::ModuleEntry seen = *module; // seen here now
            seen.lastPort = StorePort(choice);
            store->RegisterModule(seen);
        }
        // A module still behind after a real run is reported as failed, but its description stays
        // in the report; no return is needed because this is the last step.
        if (!o.dryRun && sync.behind > 0) {
            Failure failure = Fail(EXIT_FILE, Format(IDS_SYNC_BEHIND, module->name, sync.behind));
            failure.kind = "sync";
            report.Failed(failure);
        }
    } catch (const store::StoreError& e) {
        report.Failed(StoreFailure(e));
    }
}

int SyncPorts(Context& context, const std::vector<PortChoice>& choices, const std::string& adoptAs)
{
    // Every port is handled by SyncPort. Publish turns the collected reports into the output and
    // the run's exit code.
    std::vector<PortReport> reports = ForEachPort(choices, [&](const PortChoice& choice, int, PortReport& report) {
        SyncPort(context, choice, adoptAs, report);
    });
    return Publish(context.out, reports);
}

} // namespace

std::string StorePort(const PortChoice& choice)
{
    // Only a simulated port with a state file gets the file added. For text "sim" and state
    // "a.json" run from /work, the key is "sim (/work/a.json)", so different state files count as
    // different ports.
    if (!choice.simulated || choice.stateFile.empty())
        return choice.text;
    std::error_code error;
    const std::filesystem::path state = std::filesystem::absolute(choice.stateFile, error);
    // If the path cannot be made absolute, the path as given is used instead.
    return choice.text + " (" + (error ? choice.stateFile : state.string()) + ")";
}

int RunSync(Context& context)
{
    const Options& o = context.options;
    std::vector<PortChoice> choices;
    if (Failure failure = ChoosePorts(context, &choices))
        return Refuse(context.out, failure);
    // Pruning asks for confirmation only when slots would really be removed; a dry run prunes
    // nothing, so it is not asked. The prompt lists every chosen port, comma-separated.
    if (o.prune && !o.dryRun) {
        std::string ports;
        for (const std::string& name : PortNames(choices))
            ports += (ports.empty() ? "" : ", ") + name;
        if (Failure failure = ConfirmDestructive(Format(IDS_SYNC_CONFIRM_PRUNE, ports), o.yes))
            return Refuse(context.out, failure);
    }
    return SyncPorts(context, choices, {});
}

int RunModuleAdopt(Context& context)
{
    std::vector<PortChoice> choices;
    if (Failure failure = OnePort(context, &choices))
        return Refuse(context.out, failure);
    // Adopt works on exactly one port, and the module's name is the first positional name.
    return SyncPorts(context, choices, context.options.names.at(0));
}

int RunStatus(Context& context)
{
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(context.options, false, &store))
        return Refuse(context.out, failure);
    try {
        nlohmann::ordered_json doc;
        doc["modules"] = nlohmann::ordered_json::array();
        const std::vector<store::ModuleEntry> modules = store->Modules();
        for (const store::ModuleEntry& module : modules) {
            int refused = 0;
            const int behind = fleet::SlotsBehind(*store, module, &refused);
            const std::vector<std::string> groups = store->ModuleGroups(module.id);
            std::string lastWritten;
            // The latest write or verify time is taken as a string maximum. It stays empty when
            // the module has no placements, and is then written as null.
            for (const store::Placement& placement : store->Placements(module.id))
                lastWritten = std::max({lastWritten, placement.writtenAt, placement.verifiedAt.value_or("")});
            nlohmann::ordered_json json;
            json["name"] = module.name;
            json["model"] = module.model;
            json["groups"] = groups;
            json["behind"] = behind;
            json["refused"] = refused;
            json["in_step"] = behind == 0;
            json["last_port"] = module.lastPort;
            json["last_seen"] = module.lastSeen;
            json["last_written"] = lastWritten.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(lastWritten);
            doc["modules"].push_back(json);
            // The state line says in step or how many slots are behind, then adds the refused
            // count when there is one.
            std::string state = behind == 0 ? Text(IDS_STATUS_IN_STEP) : Format(IDS_STATUS_BEHIND, behind);
            if (refused > 0)
                state += ", " + Format(IDS_STATUS_REFUSED, refused);
            context.out.Result(Format(IDS_STATUS_LINE, module.name, module.model, GroupList(groups), state,
                                      module.lastPort, module.lastSeen));
        }
        // With no modules the text output gets one line, while the JSON still carries an empty
        // modules array and the exit code.
        if (modules.empty())
            context.out.Result(Text(IDS_NO_MODULES_STATUS));
        doc["exit_code"] = EXIT_OK;
        context.out.Document(doc);
        return EXIT_OK;
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
}

} // namespace cli

// person add, list, rename and remove: the people of the store.
#include <algorithm>
#include <map>
#include <set>

#include "cli/Commands.h"
#include "cli/FleetAccess.h"
#include "cli/Confirm.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/StoreAccess.h"
#include "cli/Texts.h"
#include "fleet/Modules.h"
#include "fleet/Removal.h"
#include "fleet/Texts.h"
#include "ops/Restore.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

std::string PersonLine(const store::Person& person)
{
    // The external id is shown beside the name only when the person has one.
    return person.externalId ? Format(IDS_PERSON_WITH_ID, person.name, *person.externalId) : person.name;
}

nlohmann::ordered_json FingerJson(const store::FingerEntry& finger)
{
    // ordered_json keeps insertion order, so every finger object has its keys in this fixed order.
    nlohmann::ordered_json json;
    json["finger"] = std::string(store::FingerName(finger.finger));
    json["slot"] = finger.slot;
    json["model"] = finger.model;
    json["template_size"] = finger.templateSize;
    json["enrolled_at"] = finger.enrolledAt;
    json["enrolled_on"] = finger.enrolledOn;
    return json;
}

std::vector<int> SlotsOf(const std::vector<store::FingerEntry>& fingers)
{
    std::vector<int> slots;
    for (const store::FingerEntry& finger : fingers)
        slots.push_back(finger.slot);
    // Sorted ascending, so the slots read in order whatever order the store returned the fingers
    // in.
    std::sort(slots.begin(), slots.end());
    return slots;
}

// The registered modules that still hold a placement in one of slots, after a removal.
void ReportStillPlaced(store::Store& store, const std::vector<int>& slots, const std::string& clearedModule,
                       nlohmann::ordered_json& doc, std::vector<std::string>& lines)
{
    // Set to an empty array first, so the key is present even when no module still holds a removed
    // slot.
    doc["still_placed"] = nlohmann::ordered_json::array();
    const std::set<int> removed(slots.begin(), slots.end());
    for (const store::ModuleEntry& module : store.Modules()) {
        // The module just cleared on the port is skipped; its leftovers are reported as
        // not_cleared by ClearOnPort. clearedModule is empty without a registered module, and then
        // no module is skipped.
        if (module.name == clearedModule)
            continue;
        std::vector<int> held;
        // Each placement of the module is checked against the set of removed slots, so each module
        // is reported with only the removed slots it still holds.
        for (const store::Placement& placement : store.Placements(module.id))
            if (removed.count(placement.slot))
                held.push_back(placement.slot);
        if (held.empty())
            continue;
        std::sort(held.begin(), held.end());
        doc["still_placed"].push_back({{"module", module.name}, {"port", module.lastPort}, {"slots", held}});
        lines.push_back(Format(IDS_STILL_PLACED, module.name, ops::SlotRanges(held), module.lastPort));
    }
}

// person remove -p PORT: the removed fingers cleared from the module on the port now.
void ClearOnPort(ModulePort& port, store::Store& store,
                 const std::vector<store::FingerEntry>& removed, PortReport& report,
                 std::string* registeredName)
{
    ModuleSession& session = port.Session();
    const std::optional<store::ModuleEntry> registered =
        fleet::RegisteredModuleOn(store, session, StorePort(port.Choice()));
    // The name is set only when the module on the port is registered in the store.
    if (registered)
        *registeredName = registered->name;
    fleet::ClearResult cleared;
    {
        interrupt::Activity activity(session, false);
        // The module's id is passed only when the module is registered; otherwise nullopt.
        cleared = fleet::ClearFromModule(session, store, removed,
                                         registered ? std::optional<std::int64_t>(registered->id) : std::nullopt);
    }
    nlohmann::ordered_json& json = report.json;
    json["cleared"] = cleared.cleared;
    json["not_cleared"] = nlohmann::ordered_json::array();
    for (const fleet::SlotSkipped& skipped : cleared.skipped) {
        json["not_cleared"].push_back({{"slot", skipped.slot}, {"reason", skipped.reason}});
        report.lines.push_back(Format(IDS_SLOT_NOT_CLEARED, skipped.slot, skipped.reason));
    }
    if (!cleared.cleared.empty())
        report.lines.push_back(Format(IDS_SLOTS_CLEARED, port.Name(), ops::SlotRanges(cleared.cleared)));
    // On a failure, the failed slot and the slots never tried are listed as not cleared with the
    // failure's message. For example, failedSlot 5 with notTried {7, 9} gives 5, 7, 9, and the
    // report's failure names those slots and the port.
    if (cleared.failure) {
        Failure failure = AnswerFailure(session, *cleared.failure);
        std::vector<int> left = cleared.notTried;
        left.insert(left.begin(), cleared.failedSlot);
        for (const int slot : left)
            json["not_cleared"].push_back({{"slot", slot}, {"reason", OneLine(failure.message)}});
        failure.message = Format(IDS_CLEAR_STOPPED, ops::SlotRanges(left), port.Name(), OneLine(failure.message));
        report.Failed(failure);
    }
}

} // namespace

int RunPersonAdd(Context& context)
{
    const Options& o = context.options;
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(o, true, &store))
        return Refuse(context.out, failure);
    try {
        // Whether the id is passed depends on externalIdGiven, not on its text, so an id given as
        // an empty value is still passed.
        const std::optional<std::string> externalId =
            o.externalIdGiven ? std::optional<std::string>(o.externalId) : std::nullopt;
        const store::Person person = store->AddPerson(o.names.at(0), externalId);
        nlohmann::ordered_json doc;
        doc["person"] = PersonJson(person);
        return StoreCommandDone(context.out, doc, {Format(IDS_PERSON_ADDED, PersonLine(person))});
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
}

int RunPersonList(Context& context)
{
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(context.options, false, &store))
        return Refuse(context.out, failure);
    try {
        const std::vector<store::Person> people = store->People();
        // Fingers are grouped by the person's name and keep the store's order within each person.
        std::map<std::string, std::vector<store::FingerEntry>> fingers;
        for (store::FingerEntry& finger : store->Fingers())
            fingers[finger.person].push_back(std::move(finger));
        nlohmann::ordered_json doc;
        doc["people"] = nlohmann::ordered_json::array();
        std::vector<std::string> lines;
        for (const store::Person& person : people) {
            nlohmann::ordered_json entry = PersonJson(person);
            entry["fingers"] = nlohmann::ordered_json::array();
            lines.push_back(PersonLine(person));
            const auto theirs = fingers.find(person.name);
            // A person without fingers gets a line saying so, while the JSON entry keeps an empty
            // fingers array.
            if (theirs == fingers.end())
                lines.push_back("  " + Text(IDS_LIST_NO_FINGER));
            else
                for (const store::FingerEntry& finger : theirs->second) {
                    entry["fingers"].push_back(FingerJson(finger));
                    lines.push_back("  " + Format(IDS_LIST_FINGER, finger.slot, fleet::FingerText(finger.finger),
                                                  finger.model, finger.enrolledAt, finger.enrolledOn));
                }
            doc["people"].push_back(std::move(entry));
        }
        // The no-people line is printed in text mode; the document still carries an empty people
        // array.
        if (people.empty())
            lines.push_back(Text(IDS_NO_PEOPLE));
        return StoreCommandDone(context.out, doc, lines);
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
}

int RunPersonRename(Context& context)
{
    const Options& o = context.options;
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(o, false, &store))
        return Refuse(context.out, failure);
    try {
        // An unknown old name or a taken new name surfaces as a StoreError and is refused below.
        store->RenamePerson(o.names.at(0), o.names.at(1));
        nlohmann::ordered_json doc;
        doc["old_name"] = o.names[0];
        doc["name"] = o.names[1];
        return StoreCommandDone(context.out, doc, {Format(IDS_PERSON_RENAMED, o.names[0], o.names[1])});
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
}

int RunPersonRemove(Context& context)
{
    const Options& o = context.options;
    const std::string& name = o.names.at(0);
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(o, false, &store))
        return Refuse(context.out, failure);
    std::optional<store::Person> person;
    std::vector<store::FingerEntry> theirs;
    try {
        // The person is looked up before any question or connection, so an unknown name is refused
        // without asking.
        person = store->FindPerson(name);
        if (!person)
            return Refuse(context.out, Fail(EXIT_USAGE, Format(IDS_UNKNOWN_PERSON, name)));
        // These fingers are collected only for the confirmation question; the removal below works
        // from the list RemovePerson returns.
        for (store::FingerEntry& finger : store->Fingers())
            if (finger.person == name)
                theirs.push_back(std::move(finger));
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
    // Only a port named on the command line is cleared at once (not KELVANE_PORT's).
    const bool onPort = !NamedPorts(o).empty();
    std::vector<PortChoice> choices;
    // With a port named, the port is checked before the question, so a bad port is refused before
    // anything is asked.
    if (onPort)
        if (Failure failure = OnePort(context, &choices))
            return Refuse(context.out, failure);
    const std::vector<int> slots = SlotsOf(theirs);
    const std::string question = theirs.empty()
                                     ? Format(IDS_CONFIRM_REMOVE_PERSON_EMPTY, name)
                                     : Format(IDS_CONFIRM_REMOVE_PERSON, name, int(theirs.size()),
                                              ops::SlotRanges(slots));
    // The question comes after every check and before any connection or change to the store.
    if (Failure failure = ConfirmDestructive(question, o.yes))
        return Refuse(context.out, failure);

    if (!onPort)
        choices.push_back(PortChoice{});
    std::vector<PortReport> reports = ForEachPort(choices, [&](const PortChoice& choice, int, PortReport& report) {
        std::unique_ptr<ModulePort> port;
        if (onPort) {
            port = std::make_unique<ModulePort>(choice);
            // A failed connection returns before the removal, so the store stays unchanged for
            // that run.
            if (Failure failure = port->Connect(context)) {
                report.Failed(failure);
                return;
            }
        }
        nlohmann::ordered_json& json = report.json;
        // No port was used, so the report carries no port key.
        if (!onPort)
            json.erase("port");
        try {
            // The person leaves the store before the module is cleared. If clearing fails, the
            // removal stands and the uncleared slots appear in not_cleared.
            const std::vector<store::FingerEntry> removed = store->RemovePerson(name);
            json["person"] = PersonJson(*person);
            json["removed"] = nlohmann::ordered_json::array();
            for (const store::FingerEntry& finger : removed)
                json["removed"].push_back(FingerJson(finger));
            const std::vector<int> removedSlots = SlotsOf(removed);
            report.lines.push_back(removed.empty()
                                       ? Format(IDS_PERSON_REMOVED_EMPTY, name)
                                       : Format(IDS_PERSON_REMOVED, name, int(removed.size()),
                                                ops::SlotRanges(removedSlots)));
            std::string clearedModule;
            // The module is cleared only when a port was named and the person had fingers.
            if (port && !removed.empty())
                ClearOnPort(*port, *store, removed, report, &clearedModule);
            // Reported with or without a port, so the user learns which other modules still hold
            // the removed slots.
            ReportStillPlaced(*store, removedSlots, clearedModule, json, report.lines);
        } catch (const store::StoreError& e) {
            report.Failed(StoreFailure(e));
        }
    });
    // Without a port, the single report is printed and its JSON becomes the run's document as it
    // stands.
    if (!onPort) {
        const int code = PrintReports(context.out, reports);
        context.out.Document(reports[0].json);
        return code;
    }
    return Publish(context.out, reports);
}

} // namespace cli

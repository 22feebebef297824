// group add and list, person grant and revoke: which people's fingers which modules hold.
// A store without groups needs none of this: every module holds everyone's.
#include <algorithm>
#include <map>

#include "cli/Commands.h"
#include "cli/FleetAccess.h"
#include "cli/Output.h"
#include "cli/StoreAccess.h"
#include "cli/Texts.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// The person granted or revoked, and the group.
int ChangeGrant(Context& context, bool grant)
{
    // The person is the first command-line name and the group the second; the whole change runs
    // under one store, opened before either name is read.
    const Options& o = context.options;
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(o, false, &store))
        return Refuse(context.out, failure);
    try {
        const std::string& person = o.names.at(0);
        const std::string& group = o.names.at(1);
        if (grant)
            store->Grant(person, group);
        else
            store->Revoke(person, group);
        nlohmann::ordered_json doc;
        doc["person"] = person;
        doc["group"] = group;
        // The groups are read back from the store after the change, so the output shows the
        // person's membership as it now stands rather than echoing the request.
        doc["groups"] = store->PersonGroups(person);
        return StoreCommandDone(context.out, doc, {Format(grant ? IDS_GRANTED : IDS_REVOKED, person, group)});
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
}

} // namespace

// Returns an empty Failure at once for an empty list, without reading the store. Otherwise it
// reads the store's groups once and checks each requested name in the order given, so only the
// first unknown name is reported. A StoreError from that read becomes a store failure instead of
// escaping.
Failure CheckGroupsExist(store::Store& store, const std::vector<std::string>& groups)
{
    if (groups.empty())
        return {};
    try {
        const std::vector<store::Group> known = store.Groups();
        for (const std::string& name : groups)
            if (std::none_of(known.begin(), known.end(), [&](const store::Group& g) { return g.name == name; }))
                return Fail(EXIT_USAGE, Format(IDS_UNKNOWN_GROUP, name, name));
    } catch (const store::StoreError& e) {
        return StoreFailure(e);
    }
    return {};
}

// Joins the names with ", " in the order given, so {"staff", "night"} gives "staff, night". An
// empty list gives the IDS_NONE_LISTED text instead of an empty string.
std::string GroupList(const std::vector<std::string>& names)
{
    if (names.empty())
        return Text(IDS_NONE_LISTED);
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

int RunGroupAdd(Context& context)
{
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(context.options, false, &store))
        return Refuse(context.out, failure);
    try {
        // The reply uses the name held by the Group that the store returns, not the argument as
        // typed.
        const store::Group group = store->AddGroup(context.options.names.at(0));
        nlohmann::ordered_json doc;
        doc["group"] = group.name;
        return StoreCommandDone(context.out, doc, {Format(IDS_GROUP_ADDED, group.name)});
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
}

int RunGroupList(Context& context)
{
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(context.options, false, &store))
        return Refuse(context.out, failure);
    try {
        // Both maps are keyed by group name and filled before the groups are walked, so each
        // module's and each person's memberships are read from the store once. A group with no
        // members has no entry yet.
        std::map<std::string, std::vector<std::string>> modules;
        std::map<std::string, std::vector<std::string>> people;
        for (const store::ModuleEntry& module : store->Modules())
            for (const std::string& group : store->ModuleGroups(module.id))
                modules[group].push_back(module.name);
        for (const store::Person& person : store->People())
            for (const std::string& group : store->PersonGroups(person.name))
                people[group].push_back(person.name);
        nlohmann::ordered_json doc;
        doc["groups"] = nlohmann::ordered_json::array();
        std::vector<std::string> lines;
        // Output follows the store's group order. Map entries for names that Groups() does not
        // return are never shown. operator[] below inserts an empty vector for a group with no
        // modules or people, which then appears as [] in the JSON and as the none text in the
        // line.
        for (const store::Group& group : store->Groups()) {
            nlohmann::ordered_json json;
            json["name"] = group.name;
            json["modules"] = modules[group.name];
            json["people"] = people[group.name];
            doc["groups"].push_back(json);
            lines.push_back(Format(IDS_GROUP_LINE, group.name, GroupList(modules[group.name]),
                                   GroupList(people[group.name])));
        }
        // With no groups, the text gets one placeholder line while the JSON keeps an empty
        // "groups" array.
        if (lines.empty())
            lines.push_back(Text(IDS_NO_GROUPS));
        return StoreCommandDone(context.out, doc, lines);
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
}

int RunPersonGrant(Context& context)
{
    return ChangeGrant(context, true);
}

int RunPersonRevoke(Context& context)
{
    return ChangeGrant(context, false);
}

} // namespace cli

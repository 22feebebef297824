// The fleet as the command line names it: groups (checked before a module is touched, and
// listed) and the port a registered module is found on again.
#pragma once

#include <string>
#include <vector>

#include "cli/ExitCode.h"
#include "store/Store.h"

namespace cli {

struct PortChoice;

// A usage failure naming the first of groups the store does not have.
Failure CheckGroupsExist(store::Store& store, const std::vector<std::string>& groups);

// "staff, night" ("none" for no group).
std::string GroupList(const std::vector<std::string>& groups);

// The port as the store remembers a module on it: as written ("ttyUSB1", a device path); a
// simulated module by its state file too, so that each of several is found again.
std::string StorePort(const PortChoice& choice);

} // namespace cli

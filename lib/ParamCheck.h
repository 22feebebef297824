// A command's value checked against the connected module before anything is sent, with the
// command table's rules and a caller's words for what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ops/Catalog.h"

struct ModuleSession;

namespace kelvane::detail {

// The parameter bytes of row's command for value; throws UsageError when the command takes no
// value and one is given, needs one and none is, or the value is outside its range.
std::vector<std::uint8_t> CommandParams(const ModuleSession& session, const ops::CatalogRow& row,
                                        std::optional<int> value);

// Throws UsageError unless slot is a slot of the connected model.
void CheckSlot(const ModuleSession& session, int slot);

// Throws UsageError, naming the rates, unless baud is one of the module's rates; before any
// port is opened, as the command line checks its --baud.
void CheckBaudRate(std::uint32_t baud);

} // namespace kelvane::detail

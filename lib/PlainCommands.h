// Which rows of the command table send() runs: the commands that take at most one number and
// move no data.
#pragma once

#include "kelvane/command.hpp"
#include "ops/Catalog.h"

namespace kelvane::detail {

// The command table's row of command when send() runs it; nullptr otherwise.
const ops::CatalogRow* PlainRow(Command command);

} // namespace kelvane::detail

// The words after a module command (send ROW VALUE..., enroll SLOT, ...), checked before any
// port is opened: how many, whole numbers, in the range of the value's kind (the slot against
// the largest model, or the simulated model named), and the template files read. What needs
// the module (its model's last slot, its template size) is checked again once it is known.
// Problems are worded for a terminal: "security level 9 is out of range 1-5".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/ExitCode.h"
#include "ops/Catalog.h"

struct ModuleSession;

namespace cli {

struct Options;

// What a row takes after its name on the command line, and how many words that is. A value
// of the panel (slot, level, ...) may be left out: the panel's check of an empty box decides.
struct RowArguments
{
    const char* usage;
    std::size_t count;
    bool panelValue;
};
RowArguments ArgumentsOf(const ops::CatalogRow& row);

struct RowRequest
{
    const ops::CatalogRow* row = nullptr;
    std::vector<std::string> values;                 // as written
    std::vector<std::vector<std::uint8_t>> records;  // the template files read, in order
    std::vector<std::string> recordPaths;
};

// Checks values for row with no module at hand and reads its template files.
Failure PrepareRow(const Options& options, const ops::CatalogRow& row,
                   std::vector<std::string> values, RowRequest* request);

// The panel's check of value for kind against the connected module: the parameter bytes, or
// the failure in a terminal's words.
Failure CheckValue(const ModuleSession& session, ops::ParamKind kind, const std::string& value,
                   std::vector<std::uint8_t>* bytes);

} // namespace cli

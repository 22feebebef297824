// A module command of the command table run on one port, with what a sub-command adds to it:
// a check once the module is known (before anything is sent) and a word on its answer (the
// person of the slot the module answered with).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/ExitCode.h"
#include "ops/Answer.h"

namespace cli {

struct Context;
struct PortReport;
class ModulePort;

struct RowExtras
{
    // After the row's own checks against the connected module; a failure sends nothing.
    std::function<Failure(ModulePort& port)> beforeSend;
    // After the answer is in the report (its lines and JSON), whatever it was.
    std::function<void(ModulePort& port, const ops::Answer& answer, PortReport& report)> afterAnswer;
};

// The command of code with its values (checked before the port is opened, as send checks
// them), its answer printed; returns the run's exit code.
int RunCode(Context& context, std::uint16_t code, std::vector<std::string> values,
            const RowExtras& extras = {});

} // namespace cli

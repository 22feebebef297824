// Asking before something that cannot be undone: clearing or replacing a module's templates.
#pragma once

#include <functional>
#include <string>

#include "cli/ExitCode.h"

struct ModuleSession;

namespace cli {

// yes (--yes): taken as answered, nothing is asked. Otherwise the question (one line, ending in
// '?') goes to standard error followed by " [y/N] ", and one line of standard input answers it:
// "y" or "yes", in any case, goes ahead; anything else, or the end of the input, is a usage
// failure (exit 2) that nothing was changed. When standard input is not a terminal nobody is
// asked: a usage failure naming --yes. Ctrl-C while it waits gives the interrupted failure.
// The caller asks one question at a time (several ports: under a lock of its own).
Failure ConfirmDestructive(const std::string& question, bool yes);

// Asks question(n) when the module holds n > 0 templates (its enrolled count), one question at
// a time across threads; with yes nothing is counted or asked. A count the module does not give
// is the run's failure.
Failure ConfirmWhenModuleHolds(ModuleSession& session,
                               const std::function<std::string(int count)>& question, bool yes);

} // namespace cli

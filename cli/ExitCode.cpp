/*
 * Translates exit codes into their JSON names, and module outcomes into exit codes.
 */
#include "cli/ExitCode.h"

namespace cli {

const char* ExitCodeName(int code)
{
    switch (code) {
    case EXIT_OK:
        return "ok";
    case EXIT_REFUSED:
        return "refused";
    case EXIT_USAGE:
        return "usage";
    case EXIT_PORT:
        return "port";
    case EXIT_FILE:
        return "file";
    case EXIT_INTERRUPTED:
        return "interrupted";
    default:
        // Any code outside the enumeration is named unknown.
        return "unknown";
    }
}

int ExitCodeOf(ops::Outcome outcome)
{
    switch (outcome) {
    case ops::Outcome::Done:
        return EXIT_OK;
    case ops::Outcome::Refused:
    case ops::Outcome::Unsupported:
        return EXIT_REFUSED;
    case ops::Outcome::Communication:
        return EXIT_PORT;
    case ops::Outcome::Stopped:
        return EXIT_INTERRUPTED;
    }
    // Reached only by an outcome outside the listed values, which counts as a port failure.
    return EXIT_PORT;
}

} // namespace cli

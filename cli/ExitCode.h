// The exit codes of kelvane-cli, and a failure as one line of text with the code it ends in.
#pragma once

#include <string>

#include "ops/Answer.h"

namespace cli {

enum ExitCode
{
    EXIT_OK = 0,
    EXIT_REFUSED = 1,      // the module refused (or lacks the command, or does not fit)
    EXIT_USAGE = 2,        // the command line or a value in it is wrong
    EXIT_PORT = 3,         // the port cannot be opened, or the module does not answer properly
    EXIT_FILE = 4,         // a file or folder cannot be read or written, or does not fit
    EXIT_INTERRUPTED = 130,
};

// The name of an exit code in JSON ("refused", "port", ...).
const char* ExitCodeName(int code);

// The exit code of an answer's outcome (Stopped counts as interrupted).
int ExitCodeOf(ops::Outcome outcome);

// Something that went wrong: what failed and why, on one line.
struct Failure
{
    int code = EXIT_OK;
    std::string message;
    // The error's kind in JSON when it is not the exit code's name: "store" for the store's
    // failures, which end in the file failure's code.
    const char* kind = nullptr;

    explicit operator bool() const { return code != EXIT_OK; }
    const char* KindName() const { return kind ? kind : ExitCodeName(code); }
};

inline Failure Fail(int code, std::string message)
{
    return Failure{code, std::move(message)};
}

} // namespace cli

// What the command line prints: results on standard output, progress and problems on standard
// error (progress goes to standard output too, unless --json owns it), and with --json exactly
// one JSON object on standard output at the end. Every call writes whole lines under one lock,
// so lines of parallel ports never mix.
//
// Text lines show control bytes (the module's device name may hold any) and bytes that are no
// UTF-8 as \xNN, so that nothing the module sends reaches the terminal as a control sequence.
//
// When standard output cannot be written (its reader is gone, EPIPE, or any other error) the
// run is stopped as Ctrl-C stops it, this is said once on standard error, nothing more goes to
// standard output, and the run ends with the file failure (4).
#pragma once

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/ExitCode.h"

namespace cli {

class Output
{
public:
    Output(bool json, int verbose);

    bool Json() const { return m_json; }
    int Verbose() const { return m_verbose; }

    // A result, one or more lines (the window's "\r\n" become line breaks); text mode only.
    void Result(const std::string& text);
    // A progress line as it comes ("Input your finger"): standard output, or standard error
    // with --json.
    void Progress(const std::string& text);
    // One line on standard error: what failed and why.
    void Problem(const std::string& text);
    // The run's JSON object; --json only. Its exit_code 0 becomes the run's own failure, if any.
    void Document(const nlohmann::ordered_json& document);

    // A failure of the run itself rather than of a port's work (the packet log or standard
    // output cannot be written): said on standard error; the first one is kept for ExitCode.
    void RunFailed(const Failure& failure);
    // The run's exit code from the one its work ended with: the run's own failure when that is
    // 0, and also when it is 130 only because the failed standard output stopped the run.
    int ExitCode(int code) const;

private:
    void Write(std::FILE* stream, const std::string& text, bool colour, bool printable);

    bool m_json;
    int m_verbose;
    bool m_problemColour;
    bool m_stdoutFailed = false;
    Failure m_runFailure;
    mutable std::mutex m_mutex;
};

// text with control bytes (but line feed and tab), DEL, the C1 controls and bytes that are no
// UTF-8 written as \xNN.
std::string Printable(const std::string& text);

} // namespace cli

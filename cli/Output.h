// What the command line prints: results on standard output; prompts, progress, packets (-v) and
// problems on standard error; with --json exactly one JSON object on standard output at the
// end, with --json-lines one JSON event a line (prompts, progress, the result last). Every call
// writes whole lines under one lock, so lines of parallel ports never mix. The module's own
// progress answers ("Input your finger") stay on standard output in text mode and go to
// standard error with --json, as the window's result box shows them.
//
// Text lines show control bytes (the module's device name may hold any) and bytes that are no
// UTF-8 as \xNN, so that nothing the module sends reaches the terminal as a control sequence.
// Every problem line starts with "kelvane-cli: ".
//
// When standard output cannot be written (its reader is gone, EPIPE, or any other error) the
// run is stopped as Ctrl-C stops it, this is said once on standard error, nothing more goes to
// standard output, and the run ends with the file failure (4).
#pragma once

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/ExitCode.h"
#include "cli/StatusLine.h"
#include "ops/Command.h"

namespace cli {

enum class OutputMode
{
    Text,
    Json,      // one object at the end
    JsonLines, // one event a line
};

class Output
{
public:
    Output(OutputMode mode, int verbose, bool quiet);
    ~Output(); // a prompt still shown goes with the program
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool Json() const { return m_mode != OutputMode::Text; }
    bool JsonLines() const { return m_mode == OutputMode::JsonLines; }
    int Verbose() const { return m_verbose; }
    bool Quiet() const { return m_quiet; }

    // A result, one or more lines (the window's "\r\n" become line breaks); text mode only.
    void Result(const std::string& text);
    // A progress line as it comes ("Input your finger"): standard output, or standard error
    // with --json; nothing with --json-lines (its events say it) or -q.
    void Progress(const std::string& text);
    // One line on standard error, after "kelvane-cli: ": what failed and why.
    void Problem(const std::string& text);
    // A line on standard error that is no problem (the rate a baud search found); not with -q.
    void Note(const std::string& text);
    // The run's JSON object; --json and --json-lines only (where it is the "result" event). Its
    // exit_code 0 becomes the run's own failure, if any.
    void Document(const nlohmann::ordered_json& document);

    // What the module waits for (its kind, and "place_finger" or "lift_finger" by the earlier
    // key) with its text: the "prompt" event with --json-lines; otherwise on a terminal on
    // standard error, until the next output, unless the progress line already said it where
    // the user sees it (shownAsProgress). Nothing with -q.
    void Prompt(const std::string& port, ops::PromptKind kind, const std::string& text,
                bool shownAsProgress);
    // An event line of --json-lines (nothing otherwise): {"event": name, ...fields}.
    void Event(const std::string& name, const nlohmann::ordered_json& fields);
    // A packet with -v: "> hex" sent, "< hex" received, on standard error; the port before it
    // when several ports run.
    void Packet(const std::string& port, bool sent, const std::uint8_t* bytes, std::size_t count);
    void SetSeveralPorts(bool several) { m_severalPorts = several; }

    // The progress bar's line on a terminal (redrawn after other output until ClearStatus).
    void ShowStatus(const std::string& line);
    void ClearStatus();
    bool StatusShown() const { return m_status.Enabled() && !m_quiet && !JsonLines(); }

    // A failure of the run itself rather than of a port's work (the packet log or standard
    // output cannot be written): said on standard error; the first one is kept for ExitCode.
    void RunFailed(const Failure& failure);
    // The run's exit code from the one its work ended with: the run's own failure when that is
    // 0, and also when it is 130 only because the failed standard output stopped the run.
    int ExitCode(int code) const;

private:
    void Write(std::FILE* stream, const std::string& text, bool colour, bool printable);

    OutputMode m_mode;
    int m_verbose;
    bool m_quiet;
    bool m_severalPorts = false;
    bool m_problemColour;
    bool m_stdoutOnTerminal; // the same terminal as standard error's
    StatusLine m_status;
    bool m_stdoutFailed = false;
    Failure m_runFailure;
    mutable std::mutex m_mutex;
};

// The earlier name of what a prompt asks: "lift_finger" to release the finger, "place_finger"
// for every other kind (kept in the JSON beside the kind for the scripts that read it).
const char* PlaceOrLift(ops::PromptKind kind);

// text with control bytes (but line feed and tab), DEL, the C1 controls and bytes that are no
// UTF-8 written as \xNN.
std::string Printable(const std::string& text);

} // namespace cli

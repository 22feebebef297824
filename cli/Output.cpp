/*
 * Sends the command line's output to standard output and standard error according to the mode. It
 * turns text into whole lines, escapes bytes that are not printable UTF-8, and writes each line
 * under one mutex, suspending and resuming the status line around it. Result, Progress, Problem,
 * Note, Document, Event and Packet all end in Write. Write notices a failed standard output,
 * records it once as the run's failure, requests a stop and drops every later standard output
 * line. Document and ExitCode read the first failure kept by RunFailed, so work that ended with 0
 * reports that failure instead.
 */
#include "cli/Output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/PacketLog.h"
#include "cli/Texts.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// The length of the UTF-8 sequence at text[i], 0 when it is none (or a C1 control).
std::size_t Utf8Length(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // A two-byte lead allows any continuation byte second; the three- and four-byte leads narrow
    // it to refuse overlong forms, surrogates (lead 0xED) and code points above U+10FFFF (lead
    // 0xF4).
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The bounds check comes before any byte() read past the lead. For example, a trailing
    // "\xE2\x82" needs 3 bytes but has 2, so it returns 0 and each byte is escaped.
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    // C2 80 to C2 9F decode to the C1 controls, which a terminal may act on, so they are escaped
    // like ASCII controls.
    if (lead == 0xC2 && byte(i + 1) <= 0x9F) // U+0080 to U+009F
        return 0;
    return length;
}

// Whether standard output shows on the same terminal as standard error.
bool StdoutOnStderrTerminal()
{
    struct stat out{}, err{};
    // Both descriptors must be terminals with the same device number; standard output on another
    // terminal, or on a file or pipe, does not share the status line.
    return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO) && ::fstat(STDOUT_FILENO, &out) == 0 &&
           ::fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}

std::string Dump(const nlohmann::ordered_json& doc)
{
    // Indent -1 keeps the object on one line, and ensure_ascii false leaves UTF-8 as is. The
    // replace handler writes U+FFFD for invalid UTF-8 instead of throwing, since module strings
    // may hold any bytes.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

const char* PlaceOrLift(ops::PromptKind kind)
{
    return kind == ops::PromptKind::ReleaseFinger ? "lift_finger" : "place_finger";
}

std::string Printable(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Line feed, tab and printable ASCII pass unchanged; other bytes below 0x80 (controls and
        // DEL) fall through to the escape, and bytes from 0x80 are tried as UTF-8 first.
        if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) {
            shown += text[i++];
            continue;
        }
        const std::size_t length = c >= 0x80 ? Utf8Length(text, i) : 0;
        if (length > 0) {
            shown.append(text, i, length);
            i += length;
            continue;
        }
        char escaped[5];
        // ESC (0x1b) becomes the four characters \x1b; the buffer of 5 holds them and the
        // terminator.
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        shown += escaped;
        ++i;
    }
    return shown;
}

Output::Output(OutputMode mode, int verbose, bool quiet)
    : m_mode(mode), m_verbose(verbose), m_quiet(quiet), m_problemColour(ColourOn(STDERR_FILENO)),
      m_stdoutOnTerminal(StdoutOnStderrTerminal())
{
}

Output::~Output()
{
    ClearStatus();
}

void Output::Write(std::FILE* stream, const std::string& text, bool colour, bool printable)
{
    std::string lines = TerminalLines(text);
    if (printable)
        lines = Printable(lines);
    // Every write ends with a line feed; an empty text still prints one empty line.
    if (lines.empty() || lines.back() != '\n')
        lines += '\n';
    if (colour)
        lines = "\x1b[31m" + lines.substr(0, lines.size() - 1) + "\x1b[0m\n";
    int err = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (stream == stdout && m_stdoutFailed)
            return;
        // The status line sits on standard error's terminal. It is lifted before any write that
        // lands there, standard output included when it is that terminal, and redrawn after.
        const bool onStatusTerminal = stream == stderr || m_stdoutOnTerminal;
        if (onStatusTerminal)
            m_status.Suspend();
        // errno is cleared so that a short write that sets no errno is reported as EIO below.
        errno = 0;
        const bool written = std::fwrite(lines.data(), 1, lines.size(), stream) == lines.size();
        const bool flushed = std::fflush(stream) == 0;
        if (onStatusTerminal)
            m_status.Resume();
        // Only standard output failures stop the run; a failed write to standard error is ignored.
        if (stream != stdout || (written && flushed))
            return;
        err = errno != 0 ? errno : EIO;
        m_stdoutFailed = true;
    }
    // Called after the lock is released, because RunFailed takes the mutex again and writes
    // through Problem. m_stdoutFailed is already set, so later standard output writes return early
    // and this is said once.
    RunFailed(Fail(EXIT_FILE, Format(IDS_STDOUT_WRITE_FAILED, std::strerror(err))));
    interrupt::RequestStop();
}

void Output::Result(const std::string& text)
{
    if (m_mode == OutputMode::Text)
        Write(stdout, text, false, true);
}

void Output::Progress(const std::string& text)
{
    if (m_quiet || m_mode == OutputMode::JsonLines)
        return;
    // With --json, standard output carries only the final object, so progress goes to standard
    // error.
    Write(m_mode == OutputMode::Json ? stderr : stdout, text, false, true);
}

void Output::Problem(const std::string& text)
{
    Write(stderr, std::string(kProgram) + ": " + OneLine(text), m_problemColour, true);
}

void Output::Note(const std::string& text)
{
    if (!m_quiet)
        Write(stderr, OneLine(text), false, true);
}

void Output::Document(const nlohmann::ordered_json& document)
{
    if (m_mode == OutputMode::Text)
        return;
    // The failure is copied under the lock, which is released before Write takes it again.
    Failure runFailure;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        runFailure = m_runFailure;
    }
    nlohmann::ordered_json doc;
    // "event" is inserted first so it leads the ordered object.
    if (m_mode == OutputMode::JsonLines)
        doc["event"] = "result";
    for (const auto& [key, value] : document.items())
        doc[key] = value;
    // Only a document claiming exit_code 0 changes. For example, work that succeeded while the
    // packet log failed gets that failure's code, and its kind and message unless an error is
    // already there.
    if (runFailure && doc.contains("exit_code") && doc["exit_code"] == EXIT_OK) {
        doc["exit_code"] = runFailure.code;
        if (!doc.contains("error"))
            doc["error"] = {{"kind", runFailure.KindName()}, {"message", OneLine(runFailure.message)}};
    }
    Write(stdout, Dump(doc), false, false);
}

void Output::Prompt(const std::string& port, ops::PromptKind kind, const std::string& text,
                    bool shownAsProgress)
{
    if (m_quiet)
        return;
    if (m_mode == OutputMode::JsonLines) {
        Event("prompt", {{"port", port},
                         {"kind", ops::PromptKindName(kind)},
                         {"prompt", PlaceOrLift(kind)},
                         {"text", text}});
        return;
    }
    // The progress line is the prompt where it reaches this terminal already.
    if (shownAsProgress && (m_mode == OutputMode::Json || m_stdoutOnTerminal))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // With several ports, the port name leads the line so parallel prompts can be told apart.
    m_status.Show(Printable(OneLine(m_severalPorts ? port + ": " + text : text)), false);
}

void Output::Event(const std::string& name, const nlohmann::ordered_json& fields)
{
    if (m_mode != OutputMode::JsonLines)
        return;
    nlohmann::ordered_json event;
    event["event"] = name;
    for (const auto& [key, value] : fields.items())
        event[key] = value;
    Write(stdout, Dump(event), false, false);
}

void Output::Packet(const std::string& port, bool sent, const std::uint8_t* bytes, std::size_t count)
{
    if (m_verbose == 0)
        return;
    const std::string line = (sent ? "> " : "< ") + Hex(bytes, count);
    Write(stderr, m_severalPorts ? port + ": " + line : line, false, false);
}

void Output::ShowStatus(const std::string& line)
{
    if (!StatusShown())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status.Show(line, true);
}

void Output::ClearStatus()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status.Clear();
}

void Output::RunFailed(const Failure& failure)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first run failure is kept for Document and ExitCode; later ones are still
        // printed by Problem.
        if (!m_runFailure)
            m_runFailure = failure;
    }
    Problem(failure.message);
}

int Output::ExitCode(int code) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_runFailure)
        return code;
    if (code == EXIT_OK)
        return m_runFailure.code;
    // An interrupted exit caused by the stdout failure's own RequestStop, with no signal received,
    // is reported as the file failure instead.
    if (code == EXIT_INTERRUPTED && m_stdoutFailed && !interrupt::Signalled())
        return EXIT_FILE;
    return code;
}

} // namespace cli

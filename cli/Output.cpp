#include "cli/Output.h"

#include <unistd.h>

#include <cstdio>

#include "cli/ProgressBar.h"
#include "cli/Texts.h"

namespace cli {

Output::Output(bool json, int verbose)
    : m_json(json), m_verbose(verbose), m_problemColour(ColourOn(STDERR_FILENO))
{
}

void Output::Write(std::FILE* stream, const std::string& text, bool colour)
{
    std::string lines = TerminalLines(text);
    if (lines.empty() || lines.back() != '\n')
        lines += '\n';
    if (colour)
        lines = "\x1b[31m" + lines.substr(0, lines.size() - 1) + "\x1b[0m\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fwrite(lines.data(), 1, lines.size(), stream);
    std::fflush(stream);
}

void Output::Result(const std::string& text)
{
    if (!m_json)
        Write(stdout, text, false);
}

void Output::Progress(const std::string& text)
{
    Write(m_json ? stderr : stdout, text, false);
}

void Output::Problem(const std::string& text)
{
    Write(stderr, OneLine(text), m_problemColour);
}

void Output::Document(const nlohmann::ordered_json& document)
{
    if (m_json)
        Write(stdout, document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
              false);
}

} // namespace cli

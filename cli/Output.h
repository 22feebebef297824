// What the command line prints: results on standard output, progress and problems on standard
// error (progress goes to standard output too, unless --json owns it), and with --json exactly
// one JSON object on standard output at the end. Every call writes whole lines under one lock,
// so lines of parallel ports never mix.
#pragma once

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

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
    // The run's JSON object; --json only.
    void Document(const nlohmann::ordered_json& document);

private:
    void Write(std::FILE* stream, const std::string& text, bool colour);

    bool m_json;
    int m_verbose;
    bool m_problemColour;
    std::mutex m_mutex;
};

} // namespace cli

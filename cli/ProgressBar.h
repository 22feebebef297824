// The progress of the long transfers (backup, restore, copy, image): what is being done
// (reading, writing, verifying), count done of total, bytes per second and the time left.
// On a terminal on standard error it is one line as wide as the terminal (measured again when
// it is resized), redrawn in place at most ten times a second; with --json-lines it is
// "progress" events; otherwise, and with -q, nothing. Several ports add up into one bar.
// Callable from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace cli {

class Output;

enum class ProgressLabel
{
    Reading,
    Writing,
    Verifying,
};

// The label's name in events ("reading", ...), the same in every locale.
const char* ProgressLabelName(ProgressLabel label);

class ProgressBar
{
public:
    // parts: how many transfers (ports) report into the bar; names: the ports, for events.
    ProgressBar(Output& out, std::vector<std::string> names);
    ~ProgressBar(); // clears the bar

    // Part `part` is at done of total units, bytes bytes so far, doing label.
    void Update(int part, ProgressLabel label, std::uint64_t done, std::uint64_t total,
                std::uint64_t bytes);
    // Removes the bar from the screen.
    void Clear();

private:
    struct Part
    {
        std::uint64_t done = 0, total = 0, bytes = 0;
        ProgressLabel label = ProgressLabel::Reading;
        int lastPercent = -1; // of the last event
    };
    void Draw(bool force, ProgressLabel label);
    void SendEvent(std::size_t part);
    std::string Line(int columns, ProgressLabel label) const;

    Output& m_out;
    bool m_colour;
    std::mutex m_mutex;
    std::vector<std::string> m_names;
    std::vector<Part> m_parts;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
    bool m_drawn = false;
};

} // namespace cli

// A progress bar on standard error for the long transfers (backup, restore, copy, image):
// count done of total, bytes per second and the time left, redrawn in place at most ten times
// a second. Nothing at all is written when standard error is not a terminal; no colour when
// NO_COLOR is set. Several ports add up into one bar. Callable from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace cli {

// True when fd is a terminal and NO_COLOR is not set.
bool ColourOn(int fd);

class ProgressBar
{
public:
    // parts: how many transfers (ports) report into the bar.
    explicit ProgressBar(int parts = 1);
    ~ProgressBar(); // clears the bar

    bool Shown() const { return m_enabled; }

    // Part `part` has moved done of total units and bytes bytes so far.
    void Update(int part, std::uint64_t done, std::uint64_t total, std::uint64_t bytes);
    // Removes the bar from the screen (it comes back with the next update).
    void Clear();

private:
    struct Part
    {
        std::uint64_t done = 0, total = 0, bytes = 0;
    };
    void Draw(bool force);

    bool m_enabled;
    bool m_colour;
    std::mutex m_mutex;
    std::vector<Part> m_parts;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
    bool m_drawn = false;
};

} // namespace cli

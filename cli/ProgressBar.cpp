/*
 * Keeps one Part per reporting transfer, guarded by a mutex. On each Update it records that part's
 * counts, sends a JSON-lines event when the part's whole percent moves, and redraws the status
 * line. The drawn line sums all parts, so several ports show as one bar, while events stay per
 * port and carry the port's name. Redraws are limited to one per 100 ms unless the part is
 * complete or a terminal resize is taken. The destructor removes whatever the bar drew.
 */
#include "cli/ProgressBar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/Interrupt.h"
#include "cli/Output.h"
#include "cli/StatusLine.h"
#include "cli/Texts.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// Shortest time between two unforced redraws; a redraw on completion or resize skips it.
constexpr auto kRedraw = std::chrono::milliseconds(100);
// Fewest bar cells: the rate and then the time left are dropped before the bar shrinks below this,
// and it stays at 5 even when the words alone overflow.
constexpr std::size_t kShortestBar = 5;

// Scales by 1000, not 1024, to one decimal: 3100 B/s gives "3.1 kB/s", 2500000 gives "2.5 MB/s";
// below 1000 it is whole bytes.
std::string Rate(double bytesPerSecond)
{
    char text[32];
    if (bytesPerSecond >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / 1e6);
    else if (bytesPerSecond >= 1e3)
        std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    return text;
}

std::string Duration(double seconds)
{
    // Rounds to the nearest second: 754.6 s becomes 755, printed "12:35"; from an hour on the
    // hours come first, 3725 s giving "1:02:05".
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

int LabelText(ProgressLabel label)
{
    switch (label) {
    case ProgressLabel::Reading:
        return IDS_PROGRESS_READING;
    case ProgressLabel::Writing:
        return IDS_PROGRESS_WRITING;
    case ProgressLabel::Verifying:
        return IDS_PROGRESS_VERIFYING;
    }
    // The return after the switch covers a value outside the three enumerators.
    return IDS_PROGRESS_READING;
}

} // namespace

const char* ProgressLabelName(ProgressLabel label)
{
    switch (label) {
    case ProgressLabel::Reading:
        return "reading";
    case ProgressLabel::Writing:
        return "writing";
    case ProgressLabel::Verifying:
        return "verifying";
    }
    // As in LabelText, a value outside the enum still yields a name.
    return "reading";
}

// With no names the bar still has one part, so a single transfer reports as part 0. The clock for
// the rate starts here, so time before the first Update counts toward the rate.
ProgressBar::ProgressBar(Output& out, std::vector<std::string> names)
    : m_out(out), m_colour(ColourOn(STDERR_FILENO)), m_names(std::move(names)),
      m_parts(m_names.empty() ? 1 : m_names.size()), m_start(std::chrono::steady_clock::now())
{
}

ProgressBar::~ProgressBar()
{
    Clear();
}

void ProgressBar::Update(int part, ProgressLabel label, std::uint64_t done, std::uint64_t total,
                         std::uint64_t bytes)
{
    // A part outside those made at construction is ignored: nothing is stored, sent or drawn.
    if (part < 0 || static_cast<std::size_t>(part) >= m_parts.size())
        return;
    // Held for the whole update, so one thread's counts, event and redraw are not interleaved with
    // another thread's.
    std::lock_guard<std::mutex> lock(m_mutex);
    Part& p = m_parts[static_cast<std::size_t>(part)];
    if (p.label != label)
        p.lastPercent = -1; // a new phase starts its events again
    p.done = done;
    p.total = total;
    p.bytes = bytes;
    p.label = label;
    SendEvent(static_cast<std::size_t>(part));
    // Completion forces the final state onto the screen inside the redraw interval. A resize taken
    // from interrupt also forces it, so the line is rebuilt at the new width. The label of this
    // update is applied to the sum of all parts.
    Draw(done == total || interrupt::TakeTerminalResize(), label);
}

void ProgressBar::Clear()
{
    // Locks like Update, so a clear from another thread cannot land between a redraw's steps.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_drawn)
        m_out.ClearStatus();
    m_drawn = false;
}

// An event when the part's whole percent changes (and at its end), so that a transfer of
// thousands of packets does not print thousands of lines.
void ProgressBar::SendEvent(std::size_t part)
{
    if (!m_out.JsonLines() || m_out.Quiet())
        return;
    Part& p = m_parts[part];
    // Integer percent: 37 of 40 gives 92, and a total of 0 counts as 0. Because lastPercent starts
    // at -1, the first event of a phase always goes out.
    const int percent = p.total ? static_cast<int>(p.done * 100 / p.total) : 0;
    if (percent == p.lastPercent)
        return;
    p.lastPercent = percent;
    nlohmann::ordered_json fields;
    // The port name is added only when names were given; the single unnamed part sends none.
    if (part < m_names.size())
        fields["port"] = m_names[part];
    fields["phase"] = ProgressLabelName(p.label); // the library's name
    fields["label"] = ProgressLabelName(p.label); // the earlier name, kept for scripts
    fields["done"] = p.done;
    fields["total"] = p.total;
    fields["bytes"] = p.bytes;
    m_out.Event("progress", fields);
}

void ProgressBar::Draw(bool force, ProgressLabel label)
{
    if (!m_out.StatusShown())
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw always goes through, since m_drawn is still false.
    if (!force && m_drawn && now - m_lastDraw < kRedraw)
        return;
    m_lastDraw = now;
    // Columns are measured on every draw, so the width follows a resized terminal.
    m_out.ShowStatus(Line(TerminalColumns(), label));
    m_drawn = true;
}

// "label [####......] 12/40  3.1 kB/s  0:12 left" in columns - 1: the bar takes what the
// words leave; on a narrow terminal the rate and then the time left go first.
std::string ProgressBar::Line(int columns, ProgressLabel label) const
{
    // Summed across ports: parts at 10/40 and 30/40 draw as 40/80.
    Part sum;
    for (const Part& part : m_parts) {
        sum.done += part.done;
        sum.total += part.total;
        sum.bytes += part.bytes;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const std::string name = Text(LabelText(label));
    const std::string count = std::to_string(sum.done) + "/" + std::to_string(sum.total);
    // The average over the whole run since construction, not the last interval.
    std::string rate = seconds > 0 ? "  " + Rate(sum.bytes / seconds) : std::string();
    std::string left;
    // Extrapolates the average pace: 10 of 40 done in 30 s gives 30 * 30 / 10 = 90 s, shown
    // "1:30". It appears only while some but not all units are done.
    if (sum.done > 0 && sum.done < sum.total)
        left = "  " + Format(IDS_TIME_LEFT, Duration(seconds * (sum.total - sum.done) / sum.done));
    const std::size_t room = static_cast<std::size_t>(columns > 1 ? columns - 1 : 1);
    // 3 + 1 counts the four characters of " [" and "] ". The label, rate and time left are
    // measured by display width, and the count by bytes.
    const auto fixed = [&] { return DisplayWidth(name) + 3 + 1 + count.size() + DisplayWidth(rate + left); };
    // For example, with 60 columns the room is 59; if the words need more than 54, the rate goes
    // first and then the time left.
    if (fixed() + kShortestBar > room)
        rate.clear();
    if (fixed() + kShortestBar > room)
        left.clear();
    // The bar takes all remaining room. When the label and count leave less than kShortestBar, it
    // stays at 5 and the line runs past the room.
    const std::size_t width = fixed() + kShortestBar <= room ? room - fixed() : kShortestBar;
    const double fraction = sum.total ? static_cast<double>(sum.done) / sum.total : 0.0;
    // Rounded to the nearest cell: 12/40 on 30 cells gives 9.
    const auto filled = static_cast<std::size_t>(fraction * width + 0.5);
    std::string bar = std::string(filled, '#');
    // Only the filled cells are wrapped in the green escape codes; the dots after them stay plain.
    if (m_colour)
        bar = "\x1b[32m" + bar + "\x1b[0m";
    bar += std::string(width - filled, '.');
    return name + " [" + bar + "] " + count + rate + left;
}

} // namespace cli

#include "cli/ProgressBar.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/Texts.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedraw = std::chrono::milliseconds(100);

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
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

bool ColourOn(int fd)
{
    const char* noColour = std::getenv("NO_COLOR");
    return isatty(fd) && !(noColour && *noColour);
}

ProgressBar::ProgressBar(int parts)
    : m_enabled(isatty(STDERR_FILENO)), m_colour(ColourOn(STDERR_FILENO)),
      m_parts(static_cast<std::size_t>(parts > 0 ? parts : 1)),
      m_start(std::chrono::steady_clock::now())
{
}

ProgressBar::~ProgressBar()
{
    Clear();
}

void ProgressBar::Update(int part, std::uint64_t done, std::uint64_t total, std::uint64_t bytes)
{
    if (!m_enabled || part < 0 || static_cast<std::size_t>(part) >= m_parts.size())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parts[static_cast<std::size_t>(part)] = {done, total, bytes};
    Draw(done == total);
}

void ProgressBar::Clear()
{
    if (!m_enabled)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_drawn)
        std::fprintf(stderr, "\r%*s\r", 79, "");
    std::fflush(stderr);
    m_drawn = false;
}

void ProgressBar::Draw(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && m_drawn && now - m_lastDraw < kRedraw)
        return;
    m_lastDraw = now;
    Part sum;
    for (const Part& part : m_parts) {
        sum.done += part.done;
        sum.total += part.total;
        sum.bytes += part.bytes;
    }
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const double fraction = sum.total ? static_cast<double>(sum.done) / sum.total : 0.0;
    const int filled = static_cast<int>(fraction * kBarWidth + 0.5);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar += std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    if (m_colour)
        bar = "\x1b[32m" + bar.substr(0, static_cast<std::size_t>(filled)) + "\x1b[0m" +
              bar.substr(static_cast<std::size_t>(filled));
    std::string left;
    if (sum.done > 0 && sum.done < sum.total)
        left = Format(IDS_TIME_LEFT, Duration(seconds * (sum.total - sum.done) / sum.done));
    const std::string rate = seconds > 0 ? Rate(sum.bytes / seconds) : std::string();
    std::fprintf(stderr, "\r[%s] %llu/%llu  %s  %-16s", bar.c_str(),
                 static_cast<unsigned long long>(sum.done),
                 static_cast<unsigned long long>(sum.total), rate.c_str(), left.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

} // namespace cli

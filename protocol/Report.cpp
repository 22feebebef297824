/*
 * Keeps one process-wide message reporter behind a mutex. ReportMessage copies the shared pointer
 * under the lock and calls the reporter after releasing it, so replacing the reporter mid-call
 * leaves the running one alive.
 */
#include "protocol/Report.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

std::mutex g_reporterMutex;
std::shared_ptr<const MessageReporter> g_reporter; // null: standard error

void ReportToStderr(const std::string& text, const std::string& caption, unsigned)
{
    // Serialises the default output so that lines from several threads do not interleave.
    static std::mutex outputMutex;
    std::lock_guard<std::mutex> lock(outputMutex);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace

void SetMessageReporter(MessageReporter reporter)
{
    std::shared_ptr<const MessageReporter> next;
    if (reporter)
        next = std::make_shared<const MessageReporter>(std::move(reporter));
    std::lock_guard<std::mutex> lock(g_reporterMutex);
    g_reporter = std::move(next);
}

void ReportMessage(const std::string& text, const std::string& caption, unsigned flags)
{
    std::shared_ptr<const MessageReporter> reporter;
    {
        std::lock_guard<std::mutex> lock(g_reporterMutex);
        reporter = g_reporter;
    }
    // Called outside the lock: a reporter blocks until the user answers.
    if (reporter)
        (*reporter)(text, caption, flags);
    else
        ReportToStderr(text, caption, flags);
}

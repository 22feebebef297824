/*
 * Captures each message the protocol layer reports into a mutex-guarded list for the object's
 * lifetime. Destruction clears the hook by passing nullptr.
 */
#include "support/RecordingReporter.h"

#include "protocol/Report.h"

namespace coretest {

RecordingReporter::RecordingReporter()
{
    SetMessageReporter([this](const std::string& text, const std::string& caption, unsigned flags) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back({text, caption, flags});
    });
}

RecordingReporter::~RecordingReporter()
{
    SetMessageReporter(nullptr);
}

std::vector<Message> RecordingReporter::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

} // namespace coretest

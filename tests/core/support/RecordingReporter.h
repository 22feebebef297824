// Records every message the protocol layer shows, instead of showing it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace coretest {

struct Message
{
    std::string text;
    std::string caption;
    unsigned flags = 0;
};

class RecordingReporter
{
public:
    RecordingReporter();  // installs itself as the message reporter
    ~RecordingReporter(); // restores the default reporter

    std::vector<Message> Messages() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
};

} // namespace coretest

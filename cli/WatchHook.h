// watch --on-match: a program run for each match, never through a shell. The event's facts are
// in its environment (KELVANE_PERSON, KELVANE_SLOT, ...) and, as one JSON line, on its standard
// input; its standard output goes to standard error, so that it never mixes into the events.
// It runs under a time-out, after which it is killed with its process group.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/WatchEvent.h"

namespace cli {

class Output;

// Runs command (program and arguments) for event and waits for its end, at most timeoutMs.
// Returns "" when it exited with 0, else what went wrong ("exited with 3", "was killed after
// 10 s", "could not be started: ...").
std::string RunHook(const std::vector<std::string>& command, const WatchEvent& event, int timeoutMs);

// One module's hooks, one at a time, on a thread of their own so that the module goes on
// waiting for fingers meanwhile. Matches that come while the queue is full are not run (each
// is said).
class HookRunner
{
public:
    HookRunner(std::vector<std::string> command, int timeoutMs, Output& out);
    ~HookRunner(); // lets a running hook end (within its time-out); the queued ones are not run
    HookRunner(const HookRunner&) = delete;
    HookRunner& operator=(const HookRunner&) = delete;

    void Add(const WatchEvent& event);

    static constexpr std::size_t kQueueLimit = 16;

private:
    void Run();

    std::vector<std::string> m_command;
    int m_timeoutMs;
    Output& m_out;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<WatchEvent> m_queue;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace cli

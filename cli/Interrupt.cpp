#include "cli/Interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/ExitCode.h"
#include "ops/Command.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"
#include "serial/Serial.h"

namespace cli::interrupt {

namespace {

constexpr auto kGrace = std::chrono::seconds(2);
constexpr long kCancelRepeatNs = 50'000'000;

std::atomic<bool> g_stop{false};

sigset_t Signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

// The running activities. Never destroyed: the watcher thread may still use it while the
// program exits.
struct Watcher
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Activity*> activities;

    void Run()
    {
        const sigset_t set = Signals();
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            return;
        g_stop = true;
        CancelFingerWaits();
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, kGrace, [this] { return activities.empty(); });
        }
        // From now on nothing may block: whatever still runs, or starts, has its I/O cancelled
        // until it returns. A second signal ends the program where it stands.
        const timespec repeat{0, kCancelRepeatNs};
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (Activity* activity : activities)
                    activity->m_session.Port().CancelPendingIo();
            }
            if (sigtimedwait(&set, nullptr, &repeat) > 0)
                _exit(EXIT_INTERRUPTED);
        }
    }

    void CancelFingerWaits()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (Activity* activity : activities) {
            if (activity->m_fingerWait && !activity->m_cancelSent) {
                activity->m_cancelSent = true;
                ops::CancelCommand(activity->m_session);
            }
        }
    }
};

namespace {

Watcher& TheWatcher()
{
    static Watcher* watcher = new Watcher;
    return *watcher;
}

} // namespace

void Install()
{
    const sigset_t set = Signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    Watcher& watcher = TheWatcher();
    std::thread([&watcher] { watcher.Run(); }).detach();
}

bool Requested()
{
    return g_stop.load();
}

const std::atomic<bool>* StopFlag()
{
    return &g_stop;
}

bool WaitsForFinger(unsigned code)
{
    return IsFingerCommand(static_cast<std::uint16_t>(code)) || code == CMD_UP_IMAGE;
}

Activity::Activity(ModuleSession& session, bool fingerWait)
    : m_session(session), m_fingerWait(fingerWait)
{
    Watcher& watcher = TheWatcher();
    std::lock_guard<std::mutex> lock(watcher.mutex);
    watcher.activities.push_back(this);
}

Activity::~Activity()
{
    Watcher& watcher = TheWatcher();
    {
        std::lock_guard<std::mutex> lock(watcher.mutex);
        auto& list = watcher.activities;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    watcher.changed.notify_all();
}

} // namespace cli::interrupt

#include "cli/Interrupt.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/ExitCode.h"
#include "ops/Catalog.h"
#include "ops/Command.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"
#include "serial/Serial.h"

namespace cli::interrupt {

namespace {

constexpr auto kGrace = std::chrono::seconds(2);
constexpr int kCancelRepeatMs = 50;

std::atomic<bool> g_stop{false};
std::atomic<bool> g_signalled{false};
std::atomic<bool> g_resized{false};
int g_signalFd = -1; // the blocked signals, read by the watcher
int g_wakeFd = -1;   // RequestStop's wake-up of the watcher

sigset_t Signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGWINCH);
    return set;
}

// Waits up to timeoutMs (-1: for ever) for a signal or a stop request. Returns the number of
// signals that came; a stop request only sets the stop flag before it wakes the watcher.
int WaitForSignals(int timeoutMs)
{
    pollfd fds[2] = {{g_signalFd, POLLIN, 0}, {g_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0)
        return 0;
    int count = 0;
    signalfd_siginfo info;
    while (::read(g_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGWINCH)
            g_resized = true; // the terminal's new size, for the progress bar
        else
            ++count;
    }
    std::uint64_t requests = 0;
    while (::read(g_wakeFd, &requests, sizeof requests) > 0) {
    }
    if (count > 0)
        g_signalled = true;
    return count;
}

} // namespace

// The running activities and the paths to remove on a second signal. Never destroyed: the
// watcher thread may still use it while the program exits.
struct Watcher
{
    std::mutex mutex;
    std::vector<Activity*> activities;
    std::mutex exitMutex;
    std::vector<std::string> exitPaths;

    void Run()
    {
        int signals = 0;
        while (signals == 0 && !g_stop)
            signals += WaitForSignals(-1);
        g_stop = true;
        CancelFingerWaits();
        // The commands have their grace time to end by themselves; from then on nothing may
        // block: whatever still runs, or starts, has its I/O cancelled until it returns. A
        // second signal ends the program where it stands, in the grace time too.
        const auto graceEnd = std::chrono::steady_clock::now() + kGrace;
        bool grace = true;
        if (signals > 1)
            ExitNow();
        for (;;) {
            signals += WaitForSignals(kCancelRepeatMs);
            if (signals > 1)
                ExitNow();
            std::lock_guard<std::mutex> lock(mutex);
            if (grace && (activities.empty() || std::chrono::steady_clock::now() >= graceEnd))
                grace = false;
            if (!grace)
                for (Activity* activity : activities)
                    activity->m_session.Port().CancelPendingIo();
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

    [[noreturn]] void ExitNow()
    {
        {
            std::lock_guard<std::mutex> lock(exitMutex);
            for (const std::string& path : exitPaths) {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        }
        _exit(EXIT_INTERRUPTED);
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
    g_signalFd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    g_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (g_signalFd < 0 || g_wakeFd < 0)
        return; // no watcher: a signal stays blocked, and RequestStop only sets the flag
    Watcher& watcher = TheWatcher();
    std::thread([&watcher] { watcher.Run(); }).detach();
}

bool Requested()
{
    return g_stop.load();
}

void RequestStop()
{
    g_stop = true;
    if (g_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_wakeFd, &one, sizeof one);
    }
}

bool Signalled()
{
    return g_signalled.load();
}

bool TakeTerminalResize()
{
    return g_resized.exchange(false);
}

void RemoveOnExit(const std::string& path)
{
    Watcher& watcher = TheWatcher();
    std::lock_guard<std::mutex> lock(watcher.exitMutex);
    watcher.exitPaths.push_back(path);
}

void KeepOnExit(const std::string& path)
{
    Watcher& watcher = TheWatcher();
    std::lock_guard<std::mutex> lock(watcher.exitMutex);
    auto& list = watcher.exitPaths;
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

const std::atomic<bool>* StopFlag()
{
    return &g_stop;
}

bool WaitsForFinger(const ops::CatalogRow& row)
{
    return row.wait == WaitClass::Finger || row.phase == ops::DataPhase::Image;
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
    std::lock_guard<std::mutex> lock(watcher.mutex);
    auto& list = watcher.activities;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

} // namespace cli::interrupt

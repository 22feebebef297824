/*
 * Keeps a process-wide list of the Module constructors now running, each paired with the thread
 * that runs it. An OpeningScope adds its pair under the list's mutex and removes exactly that pair
 * when destroyed. StopOpening holds the same mutex while it works, so a scope cannot leave the
 * list partway through a stop. For each entry of the given thread, it marks the opening stopped,
 * raises the stop flag if a call is running, and cancels the port's pending I/O.
 */
#include "OpeningStop.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "ModuleImpl.h"
#include "serial/Serial.h"

namespace kelvane::detail {

namespace {

struct Openings
{
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, ModuleState*>> running; // the constructors, by thread
};

Openings& TheOpenings()
{
    static Openings openings;
    return openings;
}

} // namespace

OpeningScope::OpeningScope(ModuleState& impl) : m_impl(impl)
{
    Openings& openings = TheOpenings();
    std::lock_guard<std::mutex> lock(openings.mutex);
    openings.running.emplace_back(std::this_thread::get_id(), &impl);
}

OpeningScope::~OpeningScope()
{
    Openings& openings = TheOpenings();
    std::lock_guard<std::mutex> lock(openings.mutex);
    auto& running = openings.running;
    running.erase(std::remove(running.begin(), running.end(), std::make_pair(std::this_thread::get_id(), &m_impl)),
                  running.end());
}

void StopOpening(std::thread::id thread) noexcept
{
    Openings& openings = TheOpenings();
    std::lock_guard<std::mutex> lock(openings.mutex);
    for (const auto& [opener, impl] : openings.running) {
        if (opener != thread)
            continue;
        impl->openingStopped = true;
        {
            // Identification runs as a call: its failure then reads as the stop.
            std::lock_guard<std::mutex> state(impl->stateMutex);
            if (impl->running)
                impl->stop = true;
        }
        impl->session.Port().CancelPendingIo();
    }
}

} // namespace kelvane::detail

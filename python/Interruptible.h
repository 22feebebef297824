// A call of the library from Python that Ctrl-C can end: the call runs on a thread of its own
// while the calling thread waits without the GIL, so other Python threads run meanwhile. Every
// 50 ms the waiting thread takes the GIL and runs the signal handlers (PyErr_CheckSignals, which
// does something on the main thread only): a KeyboardInterrupt, or whatever a handler raises,
// cancels the call (a second one breaks off its wait at once), and is raised once the call has
// ended, so the module is left in a known state.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace kelvane::python {

namespace py = pybind11;

template <class Result>
Result RunInterruptible(std::function<Result()> work, const std::function<void()>& cancel)
{
    constexpr auto kSignalPoll = std::chrono::milliseconds(50);
    std::packaged_task<Result()> task(std::move(work));
    std::future<Result> result = task.get_future();
    std::optional<py::error_already_set> signalled;
    {
        py::gil_scoped_release release;
        std::thread worker(std::move(task));
        while (result.wait_for(kSignalPoll) != std::future_status::ready) {
            bool cancelNow = false;
            {
                py::gil_scoped_acquire acquire;
                if (PyErr_CheckSignals() != 0) {
                    if (signalled)
                        PyErr_Clear(); // a second Ctrl-C: the first one is raised
                    else
                        signalled.emplace();
                    cancelNow = true;
                }
            }
            if (cancelNow)
                cancel();
        }
        worker.join();
    }
    if (signalled)
        throw *signalled;
    return result.get();
}

} // namespace kelvane::python

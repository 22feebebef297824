// A call of the library from Python that Ctrl-C can end: the call runs on a thread of its own
// (its worker) while the calling thread waits without the GIL, so other Python threads run
// meanwhile. Every 50 ms the waiting thread takes the GIL and runs the signal handlers
// (PyErr_CheckSignals, which does something on the main thread only): a KeyboardInterrupt, or
// whatever a handler raises, stops the call, and is raised once the call has ended, so the
// module is left in a known state.
//
// A call made by a callback runs on the worker that runs the callback: the library then sees
// that it comes from inside a callback (and refuses a call of the same module), and no signal
// would reach a wait on another thread anyway.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace kelvane::python {

namespace py = pybind11;

// How a Ctrl-C reaches the call: stop(worker) once per signal (a module's call: a second
// cancel() breaks off its wait), or at every poll from the first signal on until the call has
// ended (opening a module, whose stop request does not end a wait that begins after it).
enum class StopRequest
{
    OncePerSignal,
    UntilEnded,
};

// True on a worker of RunInterruptible.
inline thread_local bool t_onCallWorker = false;

template <class Result>
Result RunInterruptible(std::function<Result()> work, const std::function<void(std::thread::id)>& stop,
                        StopRequest request = StopRequest::OncePerSignal)
{
    if (t_onCallWorker) {
        py::gil_scoped_release release;
        return work();
    }
    constexpr auto kSignalPoll = std::chrono::milliseconds(50);
    std::packaged_task<Result()> task(std::move(work));
    std::future<Result> result = task.get_future();
    std::optional<py::error_already_set> signalled;
    {
        py::gil_scoped_release release;
        std::thread worker([&task] {
            t_onCallWorker = true;
            task();
        });
        const std::thread::id workerId = worker.get_id();
        while (result.wait_for(kSignalPoll) != std::future_status::ready) {
            bool stopNow = signalled.has_value() && request == StopRequest::UntilEnded;
            {
                py::gil_scoped_acquire acquire;
                if (PyErr_CheckSignals() != 0) {
                    if (signalled)
                        PyErr_Clear(); // a second Ctrl-C: the first one is raised
                    else
                        signalled.emplace();
                    stopNow = true;
                }
            }
            if (stopNow)
                stop(workerId);
        }
        worker.join();
    }
    if (signalled)
        throw *signalled;
    return result.get();
}

} // namespace kelvane::python

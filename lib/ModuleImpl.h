// What a kelvane::Module holds: its session (port, buffers, model), the simulated module it
// started, and the state of the call in progress that cancel() looks at.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kelvane/module.hpp"
#include "kelvane/simulator.hpp"
#include "ops/Connect.h"
#include "protocol/Session.h"

namespace kelvane::detail {

struct ModuleState
{
    ModuleState();
    ~ModuleState(); // closes the port, then stops the simulated module

    // Closes the port once the call in progress has ended; from inside a callback of that call
    // (whose thread holds the turn), when the call ends.
    void Close();
    // Closes the port; the caller holds the turn.
    void CloseHeld();

    std::string port;   // as given
    std::string device; // the path opened
    std::uint32_t baud = 0;
    std::unique_ptr<Simulator> sim;
    ModuleSession session;
    ops::DeviceInfo identity;
    bool open = false;
    // The line may hold the rest of an exchange that failed or was broken off: drained before
    // the next call.
    bool unsettled = false;

    std::mutex callMutex; // one call at a time

    // The call in progress, as cancel() sees it (under stateMutex).
    std::mutex stateMutex;
    bool running = false;
    bool fingerWait = false;
    bool commandSent = false; // FP CANCEL must not overtake the command it cancels
    bool cancelSent = false;
    int cancels = 0;
    std::atomic<bool> stop{false}; // the bulk transfers look at it between templates
    std::exception_ptr callbackError;
    // The thread running a callback of the call, while it runs it: a call of this module from
    // there would wait for the turn its own call holds.
    std::thread::id callbackThread;
    bool closeWhenCallEnds = false; // close() came from a callback

    // StopOpening() asked the constructor to stop.
    std::atomic<bool> openingStopped{false};
};

} // namespace kelvane::detail

// Ctrl-C and SIGTERM: a stop request that every operation honours, without a signal handler.
//
// Install() blocks SIGINT, SIGTERM and SIGHUP before any other thread exists, so that every
// thread inherits the mask and only the watcher thread, waiting in sigwait, ever sees them. On
// the first signal it sets the stop flag (the bulk transfers stop between templates), writes
// FP CANCEL to every session waiting for a finger, gives the commands two seconds to end, and
// then keeps cancelling the pending I/O of whatever still runs, so that each operation returns
// and the program closes its ports, removes its temporary files and exits with 130. A second
// signal ends the program at once.
#pragma once

#include <atomic>

struct ModuleSession;

namespace cli::interrupt {

void Install();

bool Requested();
const std::atomic<bool>* StopFlag();

// An operation running on a session: while it lives, an interrupt reaches the session.
// fingerWait: the operation may wait for a finger (it is ended with FP CANCEL first).
class Activity
{
public:
    Activity(ModuleSession& session, bool fingerWait);
    ~Activity();
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

private:
    ModuleSession& m_session;
    bool m_fingerWait;
    bool m_cancelSent = false;
    friend struct Watcher;
};

// True when the command code waits for a finger (Up Image included).
bool WaitsForFinger(unsigned code);

} // namespace cli::interrupt

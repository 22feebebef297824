// Ctrl-C and SIGTERM: a stop request that every operation honours, without a signal handler.
//
// Install() blocks SIGINT, SIGTERM, SIGHUP (and SIGWINCH) before any other thread exists, so
// that every thread inherits the mask and only the watcher thread, reading them from a
// signalfd, ever sees them. On the first signal, or on RequestStop(), it sets the stop flag (the bulk transfers stop
// between templates), writes FP CANCEL to every session waiting for a finger, gives the commands
// two seconds to end, and then keeps cancelling the pending I/O of whatever still runs, so that
// each operation returns and the program closes its ports, removes its temporary files and
// exits. A second signal, also within those two seconds, removes the paths registered with
// RemoveOnExit and ends the program at once with 130.
#pragma once

#include <atomic>
#include <string>

struct ModuleSession;

namespace ops {
struct CatalogRow;
}

namespace cli::interrupt {

void Install();

bool Requested();
const std::atomic<bool>* StopFlag();

// What the first signal does, without one: for a run that cannot go on (its standard output
// is gone). Any thread may call it, more than once.
void RequestStop();

// True once SIGINT, SIGTERM or SIGHUP has come (RequestStop does not count).
bool Signalled();

// SIGWINCH is blocked with the others and read by the watcher too, so that a resized terminal
// interrupts no system call of a transfer. True once after each resize.
bool TakeTerminalResize();

// A temporary file or folder (removed with everything in it) that must not outlive the
// program when a second signal ends it at once. KeepOnExit takes a path off the list again
// (it was renamed into place, or removed by its owner).
void RemoveOnExit(const std::string& path);
void KeepOnExit(const std::string& path);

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

// True when the row's command waits for a finger (Up Image included).
bool WaitsForFinger(const ops::CatalogRow& row);

} // namespace cli::interrupt

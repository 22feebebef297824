// One call of a Module from start to end: it takes the module's turn, lets cancel() reach the
// session while it runs, keeps an exception a callback throws, and turns what ops returns into
// the library's exceptions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ModuleImpl.h"
#include "kelvane/error.hpp"
#include "ops/Answer.h"

namespace kelvane::detail {

// A failure as the library reports it.
struct Failure
{
    ErrorKind kind = ErrorKind::Port;
    std::string message;
    std::optional<int> resultCode;
};

[[noreturn]] void Throw(const Failure& failure);

class Call
{
public:
    // Throws UsageError when the module is closed (or was moved from: impl null), and when it
    // comes from inside a callback of the module's call in progress. fingerWait:
    // the call may wait for a finger, and cancel() ends it with FP CANCEL.
    Call(ModuleState* impl, bool fingerWait);
    ~Call(); // closes the port when close() came from a callback
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    ModuleSession& Session() { return m_impl.session; }
    ModuleState& State() { return m_impl; }
    const std::atomic<bool>* StopFlag() const { return &m_impl.stop; }
    // cancel() was called, or a callback threw.
    bool Cancelled() const { return m_impl.stop.load(); }

    // The finger wait is over (the module enrolled): a cancel() from now on stops the call
    // between its steps, and sends no FP CANCEL into the transfers that follow.
    void EndFingerWait();

    // Runs a caller's callback; an exception it throws is kept (the first one), and the call is
    // cancelled as by cancel(). While it runs, a call of the module from its thread is refused
    // and close() waits for the call's end.
    void Guard(const std::function<void()>& callback);

    // The failure of an answer that is not Done: the module's refusal, a command it lacks, no
    // valid answer (with the port's reason), or the cancel.
    Failure FailureOf(const ops::Answer& answer);
    // Rethrows a callback's exception, else throws FailureOf(answer).
    [[noreturn]] void Fail(const ops::Answer& answer);
    [[noreturn]] void Fail(const Failure& failure);
    // At a successful end: rethrows a callback's exception, if one came.
    void Finish();

private:
    void RethrowCallbackError();

    ModuleState& m_impl;
    std::unique_lock<std::mutex> m_turn;
};

// Requests the stop of the call in progress (cancel(), a callback's exception).
void CancelCall(ModuleState& impl);

// True on the thread that runs a callback of impl's call in progress, while it runs it.
bool InCallbackOf(ModuleState& impl);

// The session's observer: a packet went out. A cancel asked for before the command itself
// was written sends FP CANCEL now, behind the command.
void OnPacketSent(ModuleState& impl, const std::uint8_t* bytes, std::size_t count);

} // namespace kelvane::detail

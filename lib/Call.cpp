#include "Call.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "EnglishTexts.h"
#include "kelvane/store.hpp"
#include "protocol/Exchange.h"
#include "ops/Command.h"
#include "ops/Describe.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"
#include "serial/Serial.h"

namespace kelvane::detail {

void Throw(const Failure& failure)
{
    switch (failure.kind) {
    case ErrorKind::Refused: throw RefusedError(failure.message, failure.resultCode);
    case ErrorKind::Usage: throw UsageError(failure.message);
    case ErrorKind::Port: throw PortError(failure.message);
    case ErrorKind::File: throw FileError(failure.message);
    case ErrorKind::Interrupted: throw CancelledError(failure.message);
    case ErrorKind::Store: throw StoreError(failure.message);
    }
    throw Error(failure.kind, failure.message, failure.resultCode);
}

namespace {

// Under impl.stateMutex. The module ends the wait with its "cancelled" answer; the command
// reads the cancel's own answer after it.
void SendCancel(ModuleState& impl)
{
    impl.cancelSent = true;
    ops::CancelCommand(impl.session);
}

} // namespace

void CancelCall(ModuleState& impl)
{
    std::lock_guard<std::mutex> lock(impl.stateMutex);
    if (!impl.running)
        return;
    impl.stop = true;
    ++impl.cancels;
    if (impl.fingerWait && !impl.cancelSent) {
        if (impl.commandSent)
            SendCancel(impl);
    } else if (impl.cancels > 1) {
        // Asked again: whatever the call waits for now is broken off.
        impl.session.Port().CancelPendingIo();
    }
}

bool InCallbackOf(ModuleState& impl)
{
    std::lock_guard<std::mutex> lock(impl.stateMutex);
    return impl.callbackThread == std::this_thread::get_id();
}

void OnPacketSent(ModuleState& impl, const std::uint8_t* bytes, std::size_t count)
{
    // FP CANCEL itself goes out under the lock (SendCancel).
    if (count >= OFF_CMD + 2 && GetWord(bytes, OFF_CMD) == CMD_FP_CANCEL)
        return;
    std::lock_guard<std::mutex> lock(impl.stateMutex);
    if (!impl.running || impl.commandSent)
        return;
    impl.commandSent = true;
    if (impl.stop && impl.fingerWait && !impl.cancelSent)
        SendCancel(impl);
}

namespace {

// After an exchange broken off part-way the module may still send up to a whole packet, which
// may arrive only after its wire time: the line must be quiet that long before it is known to
// be empty.
std::chrono::milliseconds QuietAfterBreak(std::uint32_t baud)
{
    constexpr std::uint64_t kMarginMs = 250;
    const std::uint64_t wireMs = PACKET_BUF_SIZE * 10ull * 1000 / std::max<std::uint32_t>(baud, 1);
    return std::chrono::milliseconds(std::max<std::uint64_t>(wireMs, 100) + kMarginMs);
}

ModuleState& Existing(ModuleState* impl)
{
    if (!impl)
        throw UsageError("This module was moved to another object.");
    return *impl;
}

// The module for a call that may take its turn: a callback's thread already holds it for the
// call that runs the callback, and would wait for itself for ever.
ModuleState& Callable(ModuleState* module)
{
    ModuleState& impl = Existing(module);
    if (InCallbackOf(impl))
        throw UsageError("The module on " + impl.port +
                         " was called from inside a callback of the same module, whose call holds it "
                         "until the callback returns: only cancel() and close() may be called there.");
    return impl;
}

void SetCallbackThread(ModuleState& impl, std::thread::id thread)
{
    std::lock_guard<std::mutex> lock(impl.stateMutex);
    impl.callbackThread = thread;
}

} // namespace

Call::Call(ModuleState* module, bool fingerWait)
    : m_impl(Callable(module)), m_turn(m_impl.callMutex)
{
    ModuleState& impl = m_impl;
    if (!impl.open)
        throw UsageError("The module's port " + impl.port + " is closed.");
    if (impl.unsettled) {
        // The rest of a failed or broken-off exchange would be taken for this call's answer.
        DiscardUntilQuiet(impl.session.Port(), QuietAfterBreak(impl.baud));
        impl.unsettled = false;
    }
    std::lock_guard<std::mutex> lock(impl.stateMutex);
    impl.running = true;
    impl.fingerWait = fingerWait;
    impl.commandSent = false;
    impl.cancelSent = false;
    impl.cancels = 0;
    impl.stop = false;
    impl.callbackError = nullptr;
}

Call::~Call()
{
    {
        std::lock_guard<std::mutex> lock(m_impl.stateMutex);
        m_impl.running = false;
        m_impl.fingerWait = false;
        // A second cancel() may have broken off an exchange whatever the call made of it.
        if (m_impl.cancels > 1)
            m_impl.unsettled = true;
    }
    // An FP CANCEL that went out after the command had taken its last answer is answered too:
    // that answer is taken off the line here, or the next command would read it as its own.
    if (m_impl.session.bCancelSent.exchange(false) && !ReceiveAck(m_impl.session, CMD_FP_CANCEL))
        m_impl.unsettled = true;
    bool close = false;
    {
        std::lock_guard<std::mutex> lock(m_impl.stateMutex);
        close = std::exchange(m_impl.closeWhenCallEnds, false);
    }
    if (close)
        m_impl.CloseHeld();
}

void Call::EndFingerWait()
{
    std::lock_guard<std::mutex> lock(m_impl.stateMutex);
    m_impl.fingerWait = false;
}

void Call::Guard(const std::function<void()>& callback)
{
    if (!callback)
        return;
    SetCallbackThread(m_impl, std::this_thread::get_id());
    try {
        callback();
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(m_impl.stateMutex);
            if (!m_impl.callbackError)
                m_impl.callbackError = std::current_exception();
        }
        CancelCall(m_impl);
    }
    SetCallbackThread(m_impl, {});
}

Failure Call::FailureOf(const ops::Answer& answer)
{
    const bool cancelledAnswer = answer.outcome == ops::Outcome::Refused &&
                                 (answer.wDat & 0xFF) == RESULT_CANCELLED;
    if (answer.outcome == ops::Outcome::Communication)
        m_impl.unsettled = true;
    if (answer.outcome == ops::Outcome::Stopped ||
        (Cancelled() && (cancelledAnswer || answer.outcome == ops::Outcome::Communication)))
        return {ErrorKind::Interrupted, LoadStr(IDS_INTERRUPTED), std::nullopt};
    std::string text = OneLine(ops::DescribeAnswer(answer));
    switch (answer.outcome) {
    case ops::Outcome::Refused:
        return {ErrorKind::Refused, text, answer.wDat & 0xFF};
    case ops::Outcome::Unsupported:
        return {ErrorKind::Refused, text, std::nullopt};
    case ops::Outcome::Communication: {
        const std::string reason = m_impl.session.Port().LastErrorText();
        if (!reason.empty())
            text += " (" + reason + ")";
        return {ErrorKind::Port, text, std::nullopt};
    }
    case ops::Outcome::Done:
    case ops::Outcome::Stopped:
        break;
    }
    return {ErrorKind::Refused, text, std::nullopt};
}

void Call::RethrowCallbackError()
{
    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> lock(m_impl.stateMutex);
        error = m_impl.callbackError;
    }
    if (error)
        std::rethrow_exception(error);
}

void Call::Fail(const ops::Answer& answer)
{
    RethrowCallbackError();
    Throw(FailureOf(answer));
}

void Call::Fail(const Failure& failure)
{
    RethrowCallbackError();
    Throw(failure);
}

void Call::Finish()
{
    RethrowCallbackError();
}

} // namespace kelvane::detail

#include "Call.h"

#include "EnglishTexts.h"
#include "data/LineDrain.h"
#include "ops/Command.h"
#include "ops/Describe.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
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
    }
    throw Error(failure.kind, failure.message, failure.resultCode);
}

void CancelCall(ModuleState& impl)
{
    std::lock_guard<std::mutex> lock(impl.stateMutex);
    if (!impl.running)
        return;
    impl.stop = true;
    ++impl.cancels;
    if (impl.fingerWait && !impl.cancelSent) {
        // The module ends the wait with its "cancelled" answer; the command reads the cancel's
        // own answer after it.
        impl.cancelSent = true;
        ops::CancelCommand(impl.session);
    } else if (impl.cancels > 1) {
        // Asked again: whatever the call waits for now is broken off.
        impl.session.Port().CancelPendingIo();
    }
}

namespace {

ModuleState& Existing(ModuleState* impl)
{
    if (!impl)
        throw UsageError("This module was moved to another object.");
    return *impl;
}

} // namespace

Call::Call(ModuleState* module, bool fingerWait)
    : m_impl(Existing(module)), m_turn(m_impl.callMutex)
{
    ModuleState& impl = m_impl;
    if (!impl.open)
        throw UsageError("The module's port " + impl.port + " is closed.");
    if (impl.unsettled) {
        // The rest of a failed or broken-off exchange would be taken for this call's answer.
        DiscardRefusedTransfer(impl.session.Port());
        impl.unsettled = false;
    }
    std::lock_guard<std::mutex> lock(impl.stateMutex);
    impl.running = true;
    impl.fingerWait = fingerWait;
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
    }
    // An FP CANCEL that went out after the command had taken its last answer is answered too:
    // that answer is taken off the line here, or the next command would read it as its own.
    if (m_impl.session.bCancelSent.exchange(false) && !ReceiveAck(m_impl.session, CMD_FP_CANCEL))
        m_impl.unsettled = true;
}

void Call::Guard(const std::function<void()>& callback)
{
    if (!callback)
        return;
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

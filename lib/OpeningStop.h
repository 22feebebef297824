// Stopping a Module's constructor from another thread. A constructor's object cannot be reached
// before it returns, so the public API has no such call; the library's Python module runs the
// constructor on a thread of its own and ends it through StopOpening when Ctrl-C comes. Not a
// public header: exported for that module alone.
#pragma once

#include <thread>

#include "kelvane/export.hpp"

namespace kelvane::detail {

struct ModuleState;

// Asks the Module constructor running on thread, if any, to stop: a rate search ends before its
// next rate, a wait for the module's answer ends at once, and the constructor throws
// CancelledError (unless it had finished). A wait that begins just after it is not ended: call
// it again until the constructor has returned.
KELVANE_API void StopOpening(std::thread::id thread) noexcept;

// For its life, StopOpening on this thread reaches impl (the constructor's).
class OpeningScope
{
public:
    explicit OpeningScope(ModuleState& impl);
    ~OpeningScope();
    OpeningScope(const OpeningScope&) = delete;
    OpeningScope& operator=(const OpeningScope&) = delete;

private:
    ModuleState& m_impl;
};

} // namespace kelvane::detail

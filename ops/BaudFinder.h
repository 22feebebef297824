// Finding the rate of a module that does not answer at the rate the host expects (it was set
// to another one with Set BaudRate and restarted): each of the module's rates in turn, with the
// same open and Test Connection as a connect.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ModuleSession;

namespace ops {

// The module's rates (the first seven of the baud list) in the order they are tried, the most
// common first, without skipRate (the one already known to fail; 0: none).
std::vector<std::uint32_t> BaudRatesToTry(std::uint32_t skipRate);

struct BaudSearch
{
    std::uint32_t skipRate = 0;                   // already tried, not tried again
    const std::atomic<bool>* stop = nullptr;      // looked at before each rate
    std::function<void(std::uint32_t)> onTry;     // called before each rate is tried
};

struct BaudSearchResult
{
    std::uint32_t rate = 0;  // the rate the module answered at; 0 when none did
    bool stopped = false;    // the stop request ended the search
    std::string openError;   // the port could not be opened (the system's reason); no rate tried after
};

// Tries each rate of BaudRatesToTry on the device at path: opens the session's port, runs Test
// Connection (under its connect time-out) and closes the port again. Returns at the first rate
// that answers, or when none did, with the port closed. The exchange's messages for the rates
// that fail are not shown (the session's reporter is silenced meanwhile). Another thread may
// end the try in progress at once with CancelPendingIo on the session's port after setting stop.
BaudSearchResult FindBaudRate(ModuleSession& session, const std::string& path,
                              const BaudSearch& search);

} // namespace ops

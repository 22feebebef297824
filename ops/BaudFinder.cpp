#include "ops/BaudFinder.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "ops/Command.h"
#include "ops/Connect.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"

namespace ops {

namespace {

// The usual rates first; the module's other rates after them, lowest first.
constexpr std::uint32_t kPreferred[] = {115200, 57600, 9600};

// After the line is dropped the other end gets this long to notice before the next open: a
// device (or a simulated one) that flushes its line when it sees the hang-up would otherwise
// drop the next try's command with it.
constexpr auto kSettle = std::chrono::milliseconds(100);

bool Stopped(const BaudSearch& search)
{
    return search.stop && search.stop->load();
}

// Waits kSettle unless the stop request comes first; false when it came.
bool Settle(const BaudSearch& search)
{
    const auto until = std::chrono::steady_clock::now() + kSettle;
    while (std::chrono::steady_clock::now() < until) {
        if (Stopped(search))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !Stopped(search);
}

} // namespace

std::vector<std::uint32_t> BaudRatesToTry(std::uint32_t skipRate)
{
    std::vector<std::uint32_t> rates;
    for (std::uint32_t rate : kPreferred)
        if (rate != skipRate)
            rates.push_back(rate);
    for (int row = 0; row < MODULE_BAUD_RATE_COUNT; ++row) {
        const std::uint32_t rate = g_BaudRateTable[row];
        if (rate != skipRate && std::find(rates.begin(), rates.end(), rate) == rates.end())
            rates.push_back(rate);
    }
    return rates;
}

BaudSearchResult FindBaudRate(ModuleSession& session, const std::string& path,
                              const BaudSearch& search)
{
    BaudSearchResult result;
    // Every rate but the right one times out: that is the search, not a failure to show.
    const MessageReporter shown = session.reporter;
    session.reporter = [](const std::string&, const std::string&, unsigned) {};

    for (std::uint32_t rate : BaudRatesToTry(search.skipRate)) {
        if (!Settle(search)) {
            result.stopped = true;
            break;
        }
        if (search.onTry)
            search.onTry(rate);
        std::string error;
        if (!OpenPort(session, path, rate, &error)) {
            result.openError = error;
            break;
        }
        // Any well-formed answer shows that the module understood the command at this rate.
        const Outcome outcome = RunCommand(session, CMD_TEST_CONNECTION, {}, nullptr).outcome;
        const bool answered = outcome != Outcome::Communication && outcome != Outcome::Stopped;
        ClosePort(session);
        if (answered) {
            result.rate = rate;
            Settle(search); // so that the caller may open the port again at once
            break;
        }
        if (Stopped(search)) {
            result.stopped = true;
            break;
        }
    }
    session.reporter = shown;
    return result;
}

} // namespace ops

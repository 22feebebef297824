// The baud finder against a simulated module that was set to another rate and restarted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "ops/BaudFinder.h"
#include "ops/Command.h"
#include "ops/Connect.h"
#include "protocol/Commands.h"
#include "serial/Serial.h"
#include "support/OpsModule.h"

using namespace opstest;

namespace {

// Row + 1 of each rate, as Set BaudRate takes it.
int RateParam(std::uint32_t rate)
{
    const std::uint32_t rates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};
    for (int i = 0; i < 7; ++i)
        if (rates[i] == rate)
            return i + 1;
    return 0;
}

// Sets the module's rate as a user does: Set BaudRate at 115200, then a restart.
void MoveModuleTo(OpsModule& m, std::uint32_t rate)
{
    ASSERT_TRUE(m.Connect());
    ASSERT_TRUE(ops::RunCommand(m.session, CMD_SET_BAUDRATE,
                                {static_cast<std::uint8_t>(RateParam(rate)), 0}, nullptr).Ok());
    ops::ClosePort(m.session);
    m.module.Stop();
    std::string error;
    ASSERT_TRUE(m.module.Start(&error)) << error;
    ASSERT_EQ(m.module.Settings().baudRate, rate);
}

class OpsBaudFinder : public testing::TestWithParam<std::uint32_t>
{
};

} // namespace

TEST_P(OpsBaudFinder, FindsTheModulesRateAndLeavesThePortClosed)
{
    const std::uint32_t rate = GetParam();
    OpsModule m;
    MoveModuleTo(m, rate);

    std::vector<std::uint32_t> tried;
    ops::BaudSearch search;
    search.skipRate = 115200; // the window's rate, which just failed
    search.onTry = [&](std::uint32_t r) { tried.push_back(r); };
    const ops::BaudSearchResult found = ops::FindBaudRate(m.session, m.module.SlavePath(), search);
    EXPECT_EQ(found.rate, rate);
    EXPECT_FALSE(found.stopped);
    EXPECT_TRUE(found.openError.empty());
    EXPECT_FALSE(m.session.Port().IsOpen());
    EXPECT_TRUE(m.Messages().empty()); // the failed tries show nothing

    // Every rate before the found one was tried once, in the finder's order, never 115200.
    const auto order = ops::BaudRatesToTry(115200);
    const auto at = std::find(order.begin(), order.end(), rate);
    ASSERT_NE(at, order.end());
    EXPECT_EQ(tried, std::vector<std::uint32_t>(order.begin(), at + 1));

    // The port opens again at once at the rate found and the module is identified.
    std::string error;
    ASSERT_TRUE(ops::OpenPort(m.session, m.module.SlavePath(), found.rate, &error)) << error;
    ops::DeviceInfo info;
    int failTextId = 0;
    EXPECT_TRUE(ops::Identify(m.session, &info, &failTextId).Ok());
    EXPECT_EQ(info.reportedName, "KT06");
}

// The first rate tried, and the last.
INSTANTIATE_TEST_SUITE_P(Rates, OpsBaudFinder, testing::Values(57600u, 460800u));

TEST(OpsBaudFinderStop, AStopRequestEndsTheSearchBetweenRates)
{
    OpsModule m;
    MoveModuleTo(m, 460800);

    std::atomic<bool> stop{false};
    std::vector<std::uint32_t> tried;
    ops::BaudSearch search;
    search.skipRate = 115200;
    search.stop = &stop;
    search.onTry = [&](std::uint32_t r) {
        tried.push_back(r);
        stop = true; // asked for while the first rate is tried
    };
    const ops::BaudSearchResult found = ops::FindBaudRate(m.session, m.module.SlavePath(), search);
    EXPECT_EQ(found.rate, 0u);
    EXPECT_TRUE(found.stopped);
    EXPECT_EQ(tried.size(), 1u);
    EXPECT_FALSE(m.session.Port().IsOpen());
}

// A rate the port cannot take is said in words, never as a bare number of the port's.
TEST(OpsOpenPort, ARateThePortCannotTakeIsSaidInWords)
{
    OpsModule m;
    std::string error;
    ASSERT_TRUE(m.module.Start(&error)) << error;
    EXPECT_FALSE(ops::OpenPort(m.session, m.module.SlavePath(), 12345, &error));
    EXPECT_EQ(error, "line format not supported");
    EXPECT_FALSE(m.session.Port().IsOpen());
}

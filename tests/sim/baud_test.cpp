// The module's baud rate: a host whose line runs at another rate is not understood, and a rate
// set by Set BaudRate takes over at the next start.
#include <gtest/gtest.h>

#include <ostream>

#include "protocol/Commands.h"
#include "support/SimHost.h"

using namespace simtest;

namespace {

struct RateCase
{
    std::uint32_t module;
    std::uint32_t host;
};

void PrintTo(const RateCase& c, std::ostream* out)
{
    *out << "module " << c.module << ", host " << c.host;
}

class SimBaud : public testing::TestWithParam<RateCase>
{
};

} // namespace

TEST_P(SimBaud, AHostAtAnotherRateGetsNoAnswer)
{
    sim::ModuleOptions options = SimHost::Quick();
    options.baudRate = GetParam().module;
    SimHost host(options);
    ASSERT_TRUE(host.Connect(GetParam().host));
    EXPECT_FALSE(host.Command(CMD_TEST_CONNECTION)); // times out
    EXPECT_EQ(host.Messages(), std::vector<std::string>{"Please check connection with the device !"});
    EXPECT_TRUE(host.module.ReceivedPackets().empty());

    // The same port set to the module's rate: the garbage left nothing behind.
    ASSERT_EQ(HostSession().Port().SetLineFormat(GetParam().module, 8, NOPARITY, ONESTOPBIT),
              std::error_code());
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
    EXPECT_EQ(SimHost::Current(), Ok(0));
    EXPECT_EQ(host.module.ReceivedPackets().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rates, SimBaud,
                         testing::Values(RateCase{115200, 57600}, RateCase{115200, 9600},
                                         RateCase{57600, 115200}, RateCase{460800, 230400}));

TEST(SimBaudRestart, ASetRateTakesOverAtTheNextStart)
{
    SimHost host;
    ASSERT_TRUE(host.Connect(115200));
    ASSERT_TRUE(host.Command(CMD_SET_BAUDRATE, 4)); // row 4: 57600
    ASSERT_EQ(SimHost::Current(), Ok(4));
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION)); // still 115200 until the restart
    host.Disconnect();
    host.module.Stop();

    ASSERT_TRUE(host.Connect(115200)); // starts the module again
    EXPECT_EQ(host.module.Settings().baudRate, 57600u);
    EXPECT_FALSE(host.Command(CMD_TEST_CONNECTION));
    host.Disconnect();
    ASSERT_TRUE(host.module.WaitForHost(false, 5000));

    ASSERT_TRUE(host.Connect(57600));
    ASSERT_TRUE(host.Command(CMD_GET_SECURITY_LEVEL));
    EXPECT_EQ(SimHost::Current(), Ok(3));
}

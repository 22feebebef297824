// Settings, identification and the small commands, through the host's exchange.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "sim/Model.h"
#include "support/SimHost.h"

using namespace simtest;

namespace {

// One step of the ordered settings run: command, parameter and the answer expected.
struct Step
{
    const char* what;
    std::uint16_t code;
    int param; // -1: no parameter
    // Compared whole with the decoded answer, success flag and value alike.
    Answer expected;
};

// Run in order on one module: a Set is followed by the Get that must see it.
const Step SETTINGS_STEPS[] = {
    {"test connection", CMD_TEST_CONNECTION, -1, Ok(0)},
    {"security level at start", CMD_GET_SECURITY_LEVEL, -1, Ok(3)},
    {"set security level", CMD_SET_SECURITY_LEVEL, 5, Ok(5)},
    {"security level kept", CMD_GET_SECURITY_LEVEL, -1, Ok(5)},
    {"security level 0", CMD_SET_SECURITY_LEVEL, 0, Fail(RESULT_INVALID_SECURITY_LEVEL)},
    {"security level 6", CMD_SET_SECURITY_LEVEL, 6, Fail(RESULT_INVALID_SECURITY_LEVEL)},
    {"finger time-out 0", CMD_SET_FINGER_TIME_OUT, 0, Ok(0)},
    {"finger time-out 60", CMD_SET_FINGER_TIME_OUT, 60, Ok(60)},
    {"finger time-out 61", CMD_SET_FINGER_TIME_OUT, 61, Fail(RESULT_INVALID_TIME_OUT)},
    {"finger time-out kept", CMD_GET_FINGER_TIME_OUT, -1, Ok(60)},
    {"device id 254", CMD_SET_DEVICE_ID, 254, Ok(254)},
    {"device id 0", CMD_SET_DEVICE_ID, 0, Fail(RESULT_INVALID_PARAMETER)},
    {"device id 255", CMD_SET_DEVICE_ID, 255, Fail(RESULT_INVALID_PARAMETER)},
    {"device id kept", CMD_GET_DEVICE_ID, -1, Ok(254)},
    {"firmware version", CMD_GET_FW_VERSION, -1, Ok(0x0501)},
    {"baud rate index 1", CMD_SET_BAUDRATE, 1, Ok(1)},
    {"baud rate index 7", CMD_SET_BAUDRATE, 7, Ok(7)},
    {"baud rate index 0", CMD_SET_BAUDRATE, 0, Fail(RESULT_INVALID_PARAMETER)},
    {"baud rate index 8", CMD_SET_BAUDRATE, 8, Fail(RESULT_INVALID_PARAMETER)},
    {"duplication check on", CMD_SET_DUPLICATION_CHECK, 1, Ok(1)},
    {"duplication check kept", CMD_GET_DUPLICATION_CHECK, -1, Ok(1)},
    {"duplication check 2", CMD_SET_DUPLICATION_CHECK, 2, Fail(RESULT_INVALID_DUPLICATION_OPTION)},
    {"duplication check off", CMD_SET_DUPLICATION_CHECK, 0, Ok(0)},
    {"operation mode 1", CMD_SET_OPERATION_MODE, 1, Ok(1)},
    {"operation mode kept", CMD_GET_OPERATION_MODE, -1, Ok(1)},
    {"operation mode 3", CMD_SET_OPERATION_MODE, 3, Fail(RESULT_INVALID_OPERATION_MODE)},
    {"standby", CMD_ENTER_STANDBY_MODE, -1, Ok(0)},
    {"LED on", CMD_SLED_CONTROL, 1, Ok(0)},
    {"LED off", CMD_SLED_CONTROL, 0, Ok(0)},
    {"LED word 2", CMD_SLED_CONTROL, 2, Fail(RESULT_INVALID_PARAMETER)},
    {"finger detect, nothing placed", CMD_FINGER_DETECT, -1, Ok(0)},
    {"cancel with nothing waiting", CMD_FP_CANCEL, -1, Ok(0)},
};

} // namespace

// Runs every step on one module, then checks that a new baud rate waits for a restart while the
// other settings survive it.
TEST(SimSettings, EachCommandAnswersAsTheHostExpects)
{
    sim::ModuleOptions options = SimHost::Quick();
    options.fingerDelayMs = -1; // Finger Detect must see an empty sensor
    SimHost host(options);
    ASSERT_TRUE(host.Connect());
    // Order matters: a Get row checks the Set rows before it, e.g. device id 254 accepted, 0 and
    // 255 refused, then 254 read back.
    for (const Step& step : SETTINGS_STEPS) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(host.Command(step.code, step.param));
        EXPECT_EQ(SimHost::Current(), step.expected);
    }
    // Refused settings are answered as failures without any message for the user.
    EXPECT_TRUE(host.Messages().empty());
    // A new baud rate waits for the next start.
    EXPECT_EQ(host.module.Settings().baudRate, 115200u);
    // Baud index 7 was the last one accepted, and it shows as 460800 only in the pending rate.
    EXPECT_EQ(host.module.Settings().pendingBaudRate, 460800u);
    host.Disconnect();
    // Stopping the module and connecting again starts it anew, and the pending rate takes effect
    // only then.
    host.module.Stop();
    ASSERT_TRUE(host.Connect());
    EXPECT_EQ(host.module.Settings().baudRate, 460800u);
    ASSERT_TRUE(host.Command(CMD_GET_SECURITY_LEVEL));
    EXPECT_EQ(SimHost::Current(), Ok(5)); // settings outlive a restart
}

TEST(SimSettings, FingerDetectSeesAPlacedFinger)
{
    sim::ModuleOptions options = SimHost::Quick();
    options.fingerDelayMs = -1;
    SimHost host(options);
    ASSERT_TRUE(host.Connect());
    // Placed by hand, since fingerDelayMs -1 brings no automatic finger.
    host.module.PlaceFinger(4);
    ASSERT_TRUE(host.Command(CMD_FINGER_DETECT));
    EXPECT_EQ(SimHost::Current(), Ok(1));
    EXPECT_TRUE(host.module.FingerPresent()); // detecting does not take the finger
    host.module.LiftFinger();
    ASSERT_TRUE(host.Command(CMD_FINGER_DETECT));
    EXPECT_EQ(SimHost::Current(), Ok(0));
}

// PLX340T takes three LED bytes; the accepted triple is stored as sent, and the other one is
// refused.
TEST(SimSettings, LedThreeByteForm)
{
    SimHost host(SimHost::Quick("PLX340T"));
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.CommandBytes(CMD_SLED_CONTROL, 3, 3, 0x96));
    EXPECT_EQ(SimHost::Current(), Ok(0));
    EXPECT_EQ(host.module.Settings().led, (std::vector<std::uint8_t>{3, 3, 0x96}));
    ASSERT_TRUE(host.CommandBytes(CMD_SLED_CONTROL, 7, 7, 0x95));
    EXPECT_EQ(SimHost::Current(), Fail(RESULT_INVALID_PARAMETER));
}

TEST(SimSettings, UnknownCodeAnswersUnsupported)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    // Codes in the 0x100 to 0x1FF range that the module does not know; each must get the
    // unsupported answer.
    for (std::uint16_t code : {std::uint16_t{0x100}, std::uint16_t{0x11F}, std::uint16_t{0x1FF}}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(host.Command(code)); // the answer's RCM is not the command's
        EXPECT_EQ(SimHost::Rcm(), CMD_UNSUPPORTED);
        // The answer is still a well-formed response packet carrying CMD_UNSUPPORTED.
        EXPECT_TRUE(CheckPacket(HostSession().packetBuf, PREFIX_RCM, CMD_UNSUPPORTED));
    }
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION)); // and the module goes on
}

// One device name given to the module, and the text the host should read back.
struct NameCase
{
    const char* deviceName;
    const char* reported; // the 14 name bytes, up to the first zero
};

class SimDeviceName : public testing::TestWithParam<NameCase>
{
};

// Starts a module under the row's name and reads Get Device Name: RET 0, LEN 16, and the name from
// offset 8.
TEST_P(SimDeviceName, ReportedInFourteenBytes)
{
    SimHost host(SimHost::Quick(GetParam().deviceName));
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.Command(CMD_GET_DEVICE_NAME));
    EXPECT_EQ(GetWord(HostSession().packetBuf, OFF_RET), 0);
    EXPECT_EQ(SimHost::Len(), 16); // RET and the 14 name bytes
    // strnlen stops at 14 because a name filling every byte has no zero; e.g. the 17-letter name
    // is cut to ABCDEFGHIJKLMN.
    const std::string name(reinterpret_cast<const char*>(HostSession().packetBuf + 8),
                           strnlen(reinterpret_cast<const char*>(HostSession().packetBuf + 8), 14));
    EXPECT_EQ(name, GetParam().reported);
}

// Model names, names with spaces and digits, and one longer than 14 bytes.
INSTANTIATE_TEST_SUITE_P(Names, SimDeviceName,
                         testing::Values(NameCase{"KT06", "KT06"}, NameCase{"KT41", "KT41"},
                                         NameCase{"PLX340T", "PLX340T"},
                                         NameCase{"QW NB raTD47 5", "QW NB raTD47 5"},
                                         NameCase{"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMN"},
                                         NameCase{"XX-KT17-YY", "XX-KT17-YY"}));

// The names a simulated module is started by: a model's name in any case gives the model as
// listed and the device name it reports; anything else is no model.
TEST(SimModelNames, AnyCaseOfAModelsNameAndNothingElse)
{
    // One text to look up, with the model and device name expected, or none.
    struct Case
    {
        const char* text;
        const char* name; // nullptr: no model
        // May differ from the model's name, as KT22 reports KT17.
        const char* deviceName;
    };
    // Only whole names match, in any letter case: a prefix, a trailing space, the empty string or
    // a device name that is no model name gives no model.
    const Case cases[] = {
        {"KT41", "KT41", "KT41"},       {"kt41", "KT41", "KT41"},        {"Plx340t", "PLX340T", "PLX340T"},
        {"plx290", "PLX290", "PLX290"}, {"kt17", "KT17", "KT17"},        {"KT22", "KT22", "KT17"},
        {"kt63", "KT63", "VRX48-LMT-7Q"}, {"KT63a", "KT63A", "4087_B516"}, {"NOPE", nullptr, nullptr},
        {"KT4", nullptr, nullptr},      {"KT41 ", nullptr, nullptr},     {"", nullptr, nullptr},
        {"QW NB raTD47 5", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const std::optional<sim::NamedModel> model = sim::FindNamedModel(c.text);
        // A model must be found exactly for the rows that name one.
        ASSERT_EQ(model.has_value(), c.name != nullptr);
        if (model) {
            EXPECT_EQ(model->name, c.name);
            EXPECT_EQ(model->deviceName, c.deviceName);
        }
    }
    // All model names, joined by commas in the order shown.
    EXPECT_EQ(sim::ModelNames(), "KT06, KT17, KT22, KT41, KT63, KT63A, PLX290, PLX340T");
}

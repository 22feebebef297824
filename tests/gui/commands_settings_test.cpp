// The commands without a data phase, sent from the dialog to the simulated module: the packet
// each row sends, the answer it shows, the settings texts it updates, the inputs it refuses, and
// the LED button.
#include <gtest/gtest.h>

#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "support/CommandFixture.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Report.h"

namespace {

// ---- One row of the command list, sent and answered.

struct CommandCase
{
    // Printed by PrintTo in failure messages and used as the instantiated test's name suffix, so
    // each name must stay a valid identifier without spaces.
    const char* name;
    int row;
    const char* param;    // typed into the parameter input; nullptr: the input is not used
    // In every list case of the table the sent word is the chosen row plus one: baud list row 4
    // sends 5 and row 0 sends 1, operation mode list row 0 sends 1 and row 1 sends 2.
    int listId;           // a list to choose from instead (1006, 1007), 0: none
    int listRow;
    std::uint16_t code;   // the command packet expected
    // Compared with the 16-bit word at byte offset 6 of the received packet, the same offset
    // PressLed reads the parameter bytes from.
    int sentWord;         // its parameter word, -1: no parameter (LEN 0)
    const char* expected; // the result box afterwards
};

// The expected texts assume the module ConnectStockedModule prepares: with slots 1, 2 and 7
// occupied, counts read 3, the first empty ID is 3 and slot 5 is already empty. "0012" is expected
// to reach the module as 12 and "abc" as 0.
const CommandCase kCommandCases[] = {
    {"Verify", 0, "1", 0, 0, CMD_VERIFY, 1, "Result : Success\r\nTemplate No : 1"},
    {"Identify", 1, nullptr, 0, 0, CMD_IDENTIFY, -1, "Result : Success\r\nTemplate No : 1"},
    {"EnrollOneTime", 4, "3", 0, 0, CMD_ENROLL_ONE_TIME, 3, "Result : Success\r\nTemplate No : 3"},
    {"ChangeTemplate", 5, "1", 0, 0, CMD_CHANGE_TEMPLATE, 1, "Result : Success\r\nTemplate No : 1"},
    {"ClearTemplate", 6, "2", 0, 0, CMD_CLEAR_TEMPLATE, 2, "Result : Success\r\nTemplate No : 2"},
    {"ClearTemplateEmpty", 6, "5", 0, 0, CMD_CLEAR_TEMPLATE, 5,
     "Result : Fail\r\nThis Template is Already Empty"},
    {"ClearAllTemplate", 7, nullptr, 0, 0, CMD_CLEAR_ALL_TEMPLATE, -1,
     "Result : Success\r\nCleared Template Count : 3"},
    {"GetEmptyId", 8, nullptr, 0, 0, CMD_GET_EMPTY_ID, -1, "Result : Success\r\nEmpty ID : 3"},
    {"GetEnrollCount", 9, nullptr, 0, 0, CMD_GET_ENROLL_COUNT, -1,
     "Result : Success\r\nEnroll Count : 3"},
    {"TemplateStatusFull", 10, "1", 0, 0, CMD_GET_TEMPLATE_STATUS, 1,
     "Result : Success\r\nStatus : Not Empty"},
    {"TemplateStatusEmpty", 10, "0012", 0, 0, CMD_GET_TEMPLATE_STATUS, 12,
     "Result : Success\r\nStatus : Empty"},
    {"BrokenTemplate", 11, nullptr, 0, 0, CMD_GET_BROKEN_TEMPLATE, -1,
     "Result : Success\r\nBroken Template Count : 1\r\nFirst Broken Template ID : 7"},
    {"SetSecurityLevel", 14, "4", 0, 0, CMD_SET_SECURITY_LEVEL, 4,
     "Result : Success\r\nSecurity Level : 4"},
    {"GetSecurityLevel", 15, nullptr, 0, 0, CMD_GET_SECURITY_LEVEL, -1,
     "Result : Success\r\nSecurity Level : 3"},
    {"SetFingerTimeOut", 16, "7", 0, 0, CMD_SET_FINGER_TIME_OUT, 7,
     "Result : Success\r\nFinger Time Out: 7 s"},
    {"SetFingerTimeOutLetters", 16, "abc", 0, 0, CMD_SET_FINGER_TIME_OUT, 0,
     "Result : Success\r\nFinger Time Out: 0 s"},
    {"GetFingerTimeOut", 17, nullptr, 0, 0, CMD_GET_FINGER_TIME_OUT, -1,
     "Result : Success\r\nFinger Time Out: 5 s"},
    {"SetDeviceId", 18, "254", 0, 0, CMD_SET_DEVICE_ID, 254, "Result : Success.\nDevice ID : 254"},
    {"GetDeviceId", 19, nullptr, 0, 0, CMD_GET_DEVICE_ID, -1, "Result : Success.\nDevice ID : 1"},
    {"GetFwVersion", 20, nullptr, 0, 0, CMD_GET_FW_VERSION, -1,
     "Result : Success\r\nFirmware Version: 1.5"},
    {"FingerDetect", 21, nullptr, 0, 0, CMD_FINGER_DETECT, -1, "Finger Detected."},
    {"SetBaudRate", 22, nullptr, 1006, 4, CMD_SET_BAUDRATE, 5,
     "Result : Success\r\nBaudRate: 115200\r\nYou need to restart unit before the new setting will "
     "take effect."},
    {"SetBaudRateLowest", 22, nullptr, 1006, 0, CMD_SET_BAUDRATE, 1,
     "Result : Success\r\nBaudRate: 9600\r\nYou need to restart unit before the new setting will "
     "take effect."},
    {"SetDuplicationCheckTrimmed", 23, " 1 ", 0, 0, CMD_SET_DUPLICATION_CHECK, 1,
     "Result : Success\r\nDuplication Check : ON"},
    {"GetDuplicationCheck", 24, nullptr, 0, 0, CMD_GET_DUPLICATION_CHECK, -1,
     "Result : Success\r\nDuplication Check : OFF"},
    {"EnterStandbyMode", 25, nullptr, 0, 0, CMD_ENTER_STANDBY_MODE, -1, "Result : Success."},
    {"EnrollAndStoreInRam", 26, nullptr, 0, 0, CMD_ENROLL_AND_STORE_IN_RAM, -1,
     "Result : Success\r\nTemplate No : 0"},
    {"GetDeviceName", 31, nullptr, 0, 0, CMD_GET_DEVICE_NAME, -1,
     "Result : Success.\nDevice ID : KT06"},
    {"SetOperationModeAccessReader", 32, nullptr, 1007, 0, CMD_SET_OPERATION_MODE, 1,
     "Result : Success\r\nAccessReader Mode."},
    {"SetOperationModeCommand", 32, nullptr, 1007, 1, CMD_SET_OPERATION_MODE, 2,
     "Result : Success\r\nCommand Mode."},
    {"GetOperationMode", 33, nullptr, 0, 0, CMD_GET_OPERATION_MODE, -1,
     "Result : Success\r\nCommand Mode."},
};

// Lets gtest print a case by its name rather than as raw struct bytes when a parameterised test
// fails.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandRowTest : public CommandFixture, public ::testing::WithParamInterface<CommandCase>
{
protected:
    // Fingers 1 and 2 in slots 1 and 2, a broken record in slot 7; fingers arrive by themselves.
    bool ConnectStockedModule()
    {
        // The fingers arrive after 10 ms without the test placing them, and finger 1 matches slot
        // 1, which is why Verify and Identify both expect Template No : 1.
        sim::ModuleOptions options;
        options.fingerDelayMs = 10;
        options.autoFinger = 1;
        const bool connected = ConnectWith(options, [](sim::SimulatedModule& module) {
            ASSERT_TRUE(module.EnrollFinger(1, 1));
            ASSERT_TRUE(module.EnrollFinger(2, 2));
            // Slot 7 gets a zero-filled record two bytes longer than TemplateSize(); the
            // BrokenTemplate row expects exactly one broken record, reported as ID 7.
            ASSERT_TRUE(module.StoreTemplate(
                7, std::vector<std::uint8_t>(static_cast<std::size_t>(module.TemplateSize() + 2))));
        });
        // The packet log is cleared only after a successful connect, so the connect's own packets
        // never count toward a row's single-packet check.
        if (connected)
            Sim().ClearPacketLog(); // only the row's own packets count
        return connected;
    }
};

// The row is selected first, then its text or list input is set, and only then is SEND (1009)
// clicked, so the handler reads the inputs of the selected row.
TEST_P(CommandRowTest, SendsTheRowsPacketAndShowsTheAnswer)
{
    const CommandCase& c = GetParam();
    ASSERT_TRUE(ConnectStockedModule());
    ASSERT_TRUE(SelectCommand(c.row));
    if (c.param) {
        ASSERT_TRUE(TypeText(1003, QString::fromUtf8(c.param)));
    }
    if (c.listId) {
        ASSERT_TRUE(ChooseListRow(c.listId, c.listRow));
    }
    ASSERT_TRUE(Click(1009));
    ASSERT_TRUE(WaitForCommandDone());

    EXPECT_EQ(Result(), QString::fromUtf8(c.expected));
    const std::vector<sim::PacketRecord> sent = Received(c.code);
    // Exactly one packet of the row's code: a second one would mean the dialog retried or sent the
    // command twice.
    ASSERT_EQ(sent.size(), 1u);
    // A row without a parameter sends LEN 0; a row with one sends LEN 2 with the value as a word.
    if (c.sentWord < 0) {
        EXPECT_EQ(sent[0].len, 0);
    } else {
        EXPECT_EQ(sent[0].len, 2);
        EXPECT_EQ(sent[0].Word(6), c.sentWord);
    }
    // Finished: the panel is ready for the next command, the connection usable.
    EXPECT_TRUE(IsEnabled(1009));
    EXPECT_TRUE(IsEnabled(1042));
    EXPECT_TRUE(IsEnabled(1001));
    EXPECT_TRUE(IsEnabled(1008));
    EXPECT_FALSE(IsEnabled(1005));
    // Every trace line begins with "Cmd=", and the last one belongs to this row's code.
    EXPECT_EQ(Traces().size(), Traces().filter("Cmd=").size());
    EXPECT_TRUE(Traces().last().startsWith(QStringLiteral("Cmd=%1 ").arg(c.code)));
    EXPECT_TRUE(Ui().Messages().empty()) << Ui().MessageTexts().join(" | ").toStdString();
    // The response view shows the answer's 24 bytes.
    EXPECT_EQ(Text(1029), QString::asprintf("%04X", c.code));
    EXPECT_EQ(Text(1017).split("\r\n").size(), 3);
}

// The generator names each instance after the case, e.g.
// Rows/CommandRowTest.SendsTheRowsPacketAndShowsTheAnswer/Verify.
INSTANTIATE_TEST_SUITE_P(Rows, CommandRowTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Settings shown at the top of the dialog.

class SettingsTest : public CommandFixture
{
};

TEST_F(SettingsTest, FingerTimeOutZeroIsShownAsZeroSecondsAndMakesFingerWaitsUnlimited)
{
    sim::ModuleOptions options;
    options.fingerDelayMs = -1;
    ASSERT_TRUE(ConnectSimulator(options));
    // Before any change the module reports 5 s, and a Verify read is then limited to 6000 ms.
    EXPECT_EQ(Text(1026), "5 s");
    EXPECT_EQ(GetReadTimeout(WindowSession(), CMD_VERIFY, false), std::chrono::milliseconds(6000));

    ASSERT_TRUE(Send(16, "0"));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Result(), "Result : Success\r\nFinger Time Out: 0 s");
    EXPECT_EQ(Text(1026), "0 s");
    EXPECT_EQ(Dlg().m_nFingerTimeOut, 0);
    // A finger time out of 0 makes the Verify read wait without limit, the same limit the finger
    // tests rely on.
    EXPECT_EQ(GetReadTimeout(WindowSession(), CMD_VERIFY, false), kNoTimeLimit);

    // A successful Set Security Level updates the shown level in 1025 from the answer.
    ASSERT_TRUE(Send(14, "2"));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Text(1025), "2");
}

TEST_F(SettingsTest, RefusedSettingLeavesTheShownValueAlone)
{
    ASSERT_TRUE(ConnectSimulator());
    // The module refuses a level of 6; the dialog's own check lets no such level through, so the
    // packet is sent as the handler would build it.
    Dlg().RunCommand(CMD_SET_SECURITY_LEVEL, {6, 0});
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Result(), "Result : Fail\r\nInvalid Security Level");
    EXPECT_EQ(Text(1025), "3");
    // The failure answer gives the MB_OK beep, the same one the bad-quality answer gives in the
    // finger tests, and the shown level stays at the module's 3.
    EXPECT_EQ(Ui().Beeps(), std::vector<unsigned>{MB_OK});
}

// ---- Inputs refused before anything is sent.

struct RefusalCase
{
    const char* name;
    int row;
    const char* param;
    const char* message;
};

// Each input sits just outside its accepted range. For duplication check, "01" is refused though
// its value is 1, while the trimmed " 1 " in the row table is accepted.
const RefusalCase kRefusals[] = {
    {"TimeOut61", 16, "61", "Invalid Value. \nPlease input TimeOut(0-60)!"},
    {"TimeOutNegative", 16, "-1", "Invalid Value. \nPlease input TimeOut(0-60)!"},
    {"DeviceId0", 18, "0", "Invalid Device ID. \nPlease input device ID(1-254)!"},
    {"DeviceId255", 18, "255", "Invalid Device ID. \nPlease input device ID(1-254)!"},
    {"Duplication2", 23, "2", "Please input 1 or 0 "},
    {"Duplication01", 23, "01", "Please input 1 or 0 "},
    {"DuplicationEmpty", 23, "", "Please input 1 or 0 "},
    {"VerifyEmpty", 0, "", "Please input a template number!(1~3000)"},
    {"EnrollTooLarge", 3, "3001", "Please input a template number again!(1~3000)"},
    {"SecurityLevel6", 14, "6", "Please input a security level again!(1~5)"},
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusalTest : public CommandFixture, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(RefusalTest, WarnsSendsNothingAndRestoresThePanel)
{
    const RefusalCase& c = GetParam();
    ASSERT_TRUE(ConnectSimulator());
    // The count is taken after connecting, so the packets exchanged by the connect are not
    // compared.
    const std::size_t packetsBefore = Sim().ReceivedPackets().size();
    ASSERT_TRUE(Send(c.row, QString::fromUtf8(c.param)));
    // Settle lets the warning box be recorded before the checks.
    Settle();

    ASSERT_EQ(Ui().Messages().size(), 1u);
    EXPECT_EQ(Ui().Messages()[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(Ui().Messages()[0].caption, "Tarnwick Demo Program");
    EXPECT_EQ(Ui().Messages()[0].flags, MB_ICONWARNING);
    // No packet reached the module, so the refusal happened before anything was written to the
    // port.
    EXPECT_EQ(Sim().ReceivedPackets().size(), packetsBefore);
    EXPECT_TRUE(IsEnabled(1009));
    EXPECT_TRUE(IsEnabled(1042));
    EXPECT_FALSE(IsEnabled(1005));
}

INSTANTIATE_TEST_SUITE_P(Inputs, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefusalTest, OperationModeTypedIntoTheListIsRefusedAndThePanelRestored)
{
    ASSERT_TRUE(ConnectSimulator());
    const std::size_t packetsBefore = Sim().ReceivedPackets().size();
    ASSERT_TRUE(SelectCommand(32));
    // Text typed into the operation mode list, not one of its rows, goes through the same refusal
    // path.
    ASSERT_TRUE(TypeText(1007, "Turbo"));
    ASSERT_TRUE(Click(1009));

    EXPECT_EQ(Ui().MessageTexts(), QStringList{"Invalid Operation Mode !"});
    EXPECT_EQ(Sim().ReceivedPackets().size(), packetsBefore);
    // Restored like the other refusals, so the user can pick a mode and send again.
    EXPECT_TRUE(IsEnabled(1009));
    EXPECT_TRUE(IsEnabled(1042));
    // Row 1 of the list is Command Mode, sent as word 2, as in the row table.
    ASSERT_TRUE(ChooseListRow(1007, 1));
    ASSERT_TRUE(Click(1009));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Result(), "Result : Success\r\nCommand Mode.");
}

// ---- The LED button.

class LedButtonTest : public CommandFixture
{
protected:
    // Presses the LED button and waits for the answer; returns the parameter bytes sent.
    std::vector<std::uint8_t> PressLed()
    {
        // Counting before the click lets PressLed tell this press's packet from earlier ones.
        const std::size_t before = Received(CMD_SLED_CONTROL).size();
        EXPECT_TRUE(Click(1008));
        // 1008 is disabled while an exchange runs, so its becoming enabled again marks the answer
        // as handled.
        EXPECT_TRUE(WaitUntil([&] { return IsEnabled(1008); }));
        const std::vector<sim::PacketRecord> sent = Received(CMD_SLED_CONTROL);
        if (sent.size() != before + 1) {
            ADD_FAILURE() << "no LED packet for this press";
            return {};
        }
        const sim::PacketRecord& packet = sent.back();
        // Returns the LEN parameter bytes that follow the 6-byte header, e.g. 3 bytes for the
        // three-byte model and 2 for others.
        return std::vector<std::uint8_t>(packet.bytes.begin() + 6,
                                         packet.bytes.begin() + 6 + packet.len);
    }
};

TEST_F(LedButtonTest, ThreeByteModelStepsThroughThePatternsOnAndSendsSevenSevenOff)
{
    sim::ModuleOptions options;
    // With this device name the dialog uses the three-byte pattern form instead of the
    // one-and-zero words.
    options.deviceName = "PLX340T";
    ASSERT_TRUE(ConnectSimulator(options));
    ASSERT_EQ(WindowSession().strDeviceName, "PLX340T");

    // Fourteen entries, one per pattern; press 14 takes index 14 % 14 = 0 and sends {3, 3} again.
    const std::uint8_t expectedOn[LED_PATTERN_COUNT][2] = {
        {3, 3}, {5, 5}, {6, 6}, {1, 1}, {2, 2}, {4, 4}, {0, 0},
        {7, 3}, {7, 5}, {7, 6}, {7, 1}, {7, 2}, {7, 4}, {7, 0}};
    // Fifteen on-presses, each followed by an off-press: the fifteenth starts the table again.
    for (int press = 0; press < LED_PATTERN_COUNT + 1; ++press) {
        const auto* on = expectedOn[press % LED_PATTERN_COUNT];
        // The third byte is 0x96 on every on-press of this model.
        EXPECT_EQ(PressLed(), (std::vector<std::uint8_t>{on[0], on[1], 0x96})) << press;
        EXPECT_EQ(Text(1008), "SLED Off");
        // Every off-press sends {7, 7, 0x96} whatever pattern came before, and the button text
        // alternates between "SLED Off" and "SLED On".
        EXPECT_EQ(PressLed(), (std::vector<std::uint8_t>{7, 7, 0x96})) << press;
        EXPECT_EQ(Text(1008), "SLED On");
    }
    EXPECT_TRUE(IsEnabled(1001));
    EXPECT_TRUE(Ui().Messages().empty());
}

TEST_F(LedButtonTest, OtherModelsSendOneAndZeroWords)
{
    ASSERT_TRUE(ConnectSimulator());
    // Before the first press the button reads "LED ON"; after presses it alternates "SLED Off" /
    // "SLED On" as for the three-byte model.
    EXPECT_EQ(Text(1008), "LED ON");
    const std::vector<std::uint8_t> on{1, 0}, off{0, 0};
    EXPECT_EQ(PressLed(), on);
    EXPECT_EQ(Text(1008), "SLED Off");
    EXPECT_EQ(PressLed(), off);
    EXPECT_EQ(Text(1008), "SLED On");
    // The third press sends {1, 0} again, so the toggle has no pattern to step through on these
    // models.
    EXPECT_EQ(PressLed(), on);
    // The answer shows only the response fields.
    EXPECT_EQ(Text(1029), "0124");
    // The LED answer writes nothing to the result box and gives no beep, unlike the command rows.
    EXPECT_EQ(Result(), "");
    EXPECT_TRUE(Ui().Beeps().empty());
}

} // namespace

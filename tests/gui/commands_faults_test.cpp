// Answers that are not plain successes: a module that falls silent, a command the module does
// not support, and the decoding of answers the simulated module does not give by itself.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstring>

#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "support/CommandFixture.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"

namespace {

// CommandFixture under a name of its own, for the tests of faults injected into the simulated
// module.
class ModuleFaultTest : public CommandFixture
{
};

// Finger Detect (row 21) gets no answer. Within 15 s the window must close its port, show the
// exchange's own error and then the warning, report the disconnect and join its worker.
TEST_F(ModuleFaultTest, SilentModuleIsReportedAndTheDialogDisconnects)
{
    sim::ModuleOptions options;
    // Finger commands on the module wait with no delay limit, so only the finger time-out set
    // below ends the wait.
    options.fingerDelayMs = -1;
    // A finger time-out of 1 s makes the dialog give up on Finger Detect after 2 s.
    ASSERT_TRUE(ConnectWith(options, [](sim::SimulatedModule& module) {
        module.SetFingerTimeOut(1);
        // The fault hits only the answer to Finger Detect, so the connect itself still succeeds.
        module.SetFault(sim::FaultKind::Silence, sim::FaultPhase::Response, CMD_FINGER_DETECT);
    }));
    ASSERT_TRUE(Send(21));
    ASSERT_TRUE(WaitUntil([&] { return !WindowPort().IsOpen(); }, 15000));
    Settle();

    const auto messages = Ui().Messages();
    ASSERT_EQ(messages.size(), 2u) << Ui().MessageTexts().join(" | ").toStdString();
    EXPECT_EQ(messages[0].text, "Please check connection with the device !");
    EXPECT_EQ(messages[0].caption, "Communication Error");
    EXPECT_EQ(messages[1].text, "Fail to receive response! \n Please check the connection to target.");
    EXPECT_EQ(messages[1].caption, "Tarnwick Demo Program");
    EXPECT_EQ(messages[1].flags, MB_ICONWARNING);
    EXPECT_EQ(Result(), "Device was disconnected.");
    EXPECT_TRUE(IsEnabled(1000));
    EXPECT_FALSE(IsEnabled(1009));
    EXPECT_FALSE(Dlg().m_hWorkerThread.joinable());
    // The failed command never finished, and closing now has nothing to cancel on a closed port.
    EXPECT_FALSE(Dlg().m_bCmdDone);
}

// An unsupported answer to Get Device ID (row 19) gives one message and no "Cmd=" trace. The port
// and the SEND, 1042 and 1001 controls stay usable, and after ClearFault a normal command (row 9)
// succeeds.
TEST_F(ModuleFaultTest, UnsupportedCommandIsReportedAndTheConnectionStays)
{
    ASSERT_TRUE(ConnectWith(sim::ModuleOptions{}, [](sim::SimulatedModule& module) {
        module.SetFault(sim::FaultKind::Unsupported, sim::FaultPhase::Response, CMD_GET_DEVICE_ID);
    }));
    ASSERT_TRUE(Send(19));
    ASSERT_TRUE(WaitUntil([&] { return !Ui().Messages().empty(); }));
    Settle();

    EXPECT_EQ(Ui().MessageTexts(), QStringList{"Unsupported Command!"});
    EXPECT_EQ(Ui().Messages()[0].caption, "Tarnwick Demo Program");
    EXPECT_TRUE(WindowPort().IsOpen());
    EXPECT_TRUE(IsEnabled(1009));
    EXPECT_TRUE(IsEnabled(1042));
    EXPECT_TRUE(IsEnabled(1001));
    EXPECT_TRUE(Traces().filter("Cmd=").isEmpty()); // not an answer to show

    Sim().ClearFault();
    ASSERT_TRUE(Send(9));
    ASSERT_TRUE(WaitForCommandDone());
    EXPECT_EQ(Result(), "Result : Success\r\nEnroll Count : 0");
}

// Verify (row 0, template 1) is answered as unsupported and never finishes, yet FP CANCEL stays
// enabled. The fault is cleared before the click so the cancel gets a normal answer, which must
// arrive within 5 s.
TEST_F(ModuleFaultTest, FpCancelAfterAnUnsupportedFingerCommandDoesNotWaitForIt)
{
    // The unsupported Verify never finishes; the cancel must still read its own answer.
    ASSERT_TRUE(ConnectWith(sim::ModuleOptions{}, [](sim::SimulatedModule& module) {
        ASSERT_TRUE(module.EnrollFinger(1, 1));
        module.SetFault(sim::FaultKind::Unsupported, sim::FaultPhase::Response, CMD_VERIFY);
    }));
    ASSERT_TRUE(Send(0, "1"));
    ASSERT_TRUE(WaitUntil([&] { return !Ui().Messages().empty(); }));
    ASSERT_TRUE(IsEnabled(1005));
    Sim().ClearFault();

    ASSERT_TRUE(Click(1005));
    ASSERT_TRUE(WaitUntil([&] { return Result() == "Result : FP Cancel Success."; }, 5000));
    EXPECT_TRUE(IsEnabled(1009));
}

// ---- Decoding of answers put straight into the packet buffer.

struct AnswerCase
{
    const char* name;
    std::uint16_t code;
    // The return byte placed at OFF_RET. The dat word, and dat2 for the duplicated cases, which
    // carries the ID shown.
    std::uint8_t ret;
    std::uint16_t dat;
    std::uint16_t dat2;
    const char* expected;
};

// Only the low byte of dat selects the result text: 0x1241 decodes like 0x41, and Get Security
// Level 0x0104 shows 4. Firmware 0x0312 shows its low byte first, as "18.3". Baud codes 0 and 8
// are invalid, while 7 gives 460800.
const AnswerCase kAnswers[] = {
    // Verify waits again only after 0xFFF4: 0xFFF1 is shown and the command finishes.
    {"VerifyInputFinger", CMD_VERIFY, 0, 0xFFF1, 0, "Input your finger"},
    {"EnrollFinalSlot33", CMD_ENROLL, 0, 0x21, 0, "Result : Success\r\nTemplate No : 33"},
    {"EnrollDuplicated", CMD_ENROLL, 1, 0x19, 12, "Result : Fail\r\nDuplicated ID :  12."},
    {"WriteTemplateDuplicated", CMD_WRITE_TEMPLATE, 1, 0x19, 7,
     "Result : Fail\r\nDuplicated ID :  7."},
    {"VerifyCancelled", CMD_VERIFY, 1, 0x41, 0, "Result : Fail\r\nCancelled."},
    {"OnlyLowByteCounts", CMD_GET_EMPTY_ID, 1, 0x1241, 0, "Result : Fail\r\nCancelled."},
    {"UnknownResultCode", CMD_CLEAR_TEMPLATE, 1, 0x25, 0, "Result : Fail\r\nFail"},
    {"FwVersion", CMD_GET_FW_VERSION, 0, 0x0312, 0, "Result : Success\r\nFirmware Version: 18.3"},
    {"BaudRateZero", CMD_SET_BAUDRATE, 0, 0, 0, "Result : Success\r\nInvalid Baud Rate Value"},
    {"BaudRateEight", CMD_SET_BAUDRATE, 0, 8, 0, "Result : Success\r\nInvalid Baud Rate Value"},
    {"BaudRateSeven", CMD_SET_BAUDRATE, 0, 7, 0,
     "Result : Success\r\nBaudRate: 460800\r\nYou need to restart unit before the new setting will "
     "take effect."},
    {"TemplateStatusOther", CMD_GET_TEMPLATE_STATUS, 0, 2, 0, ""},
    {"FingerNotDetected", CMD_FINGER_DETECT, 0, 0, 0, "Finger not Detected."},
    {"OperationModeOther", CMD_GET_OPERATION_MODE, 0, 3, 0, "Result : Success\r\nInvalid Operation Mode"},
    {"CancelAnswerOfADataPhase", CMD_FP_CANCEL, 0, 0, 0, "Result : FP Cancel Success."},
    {"SecurityLevelLowByte", CMD_GET_SECURITY_LEVEL, 0, 0x0104, 0,
     "Result : Success\r\nSecurity Level : 4"},
    {"LedAnswerShowsOnlyTheFields", CMD_SLED_CONTROL, 0, 0, 0, ""},
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnswerDecodingTest : public CommandFixture, public ::testing::WithParamInterface<AnswerCase>
{
protected:
    // Writes a whole response packet by hand: clears the buffer, sets prefix, code, LEN 6, return
    // byte and both data words, and adds the command-size checksum last, over the finished fields.
    void PutResponse(std::uint16_t code, std::uint8_t ret, std::uint16_t dat, std::uint16_t dat2)
    {
        std::memset(WindowSession().packetBuf, 0, PACKET_BUF_SIZE);
        SetWord(WindowSession().packetBuf, OFF_PREFIX, PREFIX_RCM);
        SetWord(WindowSession().packetBuf, OFF_CMD, code);
        SetWord(WindowSession().packetBuf, OFF_LEN, 6);
        WindowSession().packetBuf[OFF_RET] = ret;
        SetWord(WindowSession().packetBuf, OFF_RESP_DAT, dat);
        SetWord(WindowSession().packetBuf, OFF_RESP_DAT2, dat2);
        AddCheckSumTo(WindowSession().packetBuf, true);
    }
};

// Decodes one hand-made answer. The result view must hold the expected text and the fields the
// code, return byte, dat and checksum as four hex digits. The command must be marked done with no
// worker left, and the buffer cleared.
TEST_P(AnswerDecodingTest, ShowsTheAnswerAndFinishesTheCommand)
{
    const AnswerCase& c = GetParam();
    PutResponse(c.code, c.ret, c.dat, c.dat2);
    // Read before ShowResult, which clears the buffer, as the packetBuf[0] check at the end
    // expects.
    const std::uint16_t cks = GetWord(WindowSession().packetBuf, OFF_CKS_FIXED);
    // Reset so the check below shows that ShowResult itself marks the command done.
    Dlg().m_bCmdDone = false;
    Dlg().ShowResult(c.code);

    EXPECT_EQ(Result(), QString::fromUtf8(c.expected));
    EXPECT_EQ(Text(1029), QString::asprintf("%04X", c.code));
    EXPECT_EQ(Text(1031), QString::asprintf("%04X", c.ret));
    EXPECT_EQ(Text(1032), QString::asprintf("%04X", c.dat));
    EXPECT_EQ(Text(1033), QString::asprintf("%04X", cks));
    EXPECT_TRUE(Dlg().m_bCmdDone);
    EXPECT_FALSE(Dlg().m_hWorkerThread.joinable()); // nothing waits for a further answer
    ASSERT_FALSE(Traces().isEmpty());
    // The trace records m_bCmdDone as 0, so it is written before the command is marked done.
    EXPECT_EQ(Traces().last(),
              QString::asprintf("Cmd=%d Result=%d, m_bCmdDone=0\r\n", c.code, c.dat));
    EXPECT_EQ(WindowSession().packetBuf[0], 0); // cleared for the next command
}

INSTANTIATE_TEST_SUITE_P(Rows, AnswerDecodingTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// LEN 40 and 26 letters at offset 8, yet only the first fourteen letters, up to N, appear in the
// name.
TEST_F(AnswerDecodingTest, DeviceNameLongerThanItsFourteenBytesIsCut)
{
    PutResponse(CMD_GET_DEVICE_NAME, 0, 0, 0);
    SetWord(WindowSession().packetBuf, OFF_LEN, 40);
    std::memcpy(WindowSession().packetBuf + 8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);
    Dlg().ShowResult(CMD_GET_DEVICE_NAME);
    EXPECT_EQ(Result(), "Result : Success.\nDevice ID : ABCDEFGHIJKLMN");
}

// The checksum of a data packet is computed over its LEN (4) and must still show in field 1033.
TEST_F(AnswerDecodingTest, ResponseDataPacketShowsItsOwnChecksumAndLength)
{
    // Verify Downloaded Feature answered by a response data packet of LEN 4.
    std::memset(WindowSession().packetBuf, 0, PACKET_BUF_SIZE);
    SetWord(WindowSession().packetBuf, OFF_PREFIX, PREFIX_RCM_DATA);
    SetWord(WindowSession().packetBuf, OFF_CMD, CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP);
    SetWord(WindowSession().packetBuf, OFF_LEN, 4);
    const std::uint16_t cks = AddCheckSumTo(WindowSession().packetBuf, false);
    Dlg().ShowResult(CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP);
    EXPECT_EQ(Result(), "Result : Verify OK");
    EXPECT_EQ(Text(1033), QString::asprintf("%04X", cks));
    EXPECT_EQ(Text(1017).count(QRegularExpression("[0-9A-F]{2}  ")), 12); // LEN + 8 bytes
}

// Answer 0x00A1 to the downloaded-feature identify shows the download success and a finger prompt,
// leaves m_bCmdDone false and gives exactly one warning beep.
TEST_F(AnswerDecodingTest, DownloadedFeaturesAnswerLeavesTheCommandRunning)
{
    PutResponse(CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, 0, 0x00A1, 0);
    Dlg().m_bCmdDone = false;
    Dlg().ShowResult(CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP);
    EXPECT_EQ(Result(), "Result : Download Success\r\nInput your finger");
    EXPECT_FALSE(Dlg().m_bCmdDone);
    EXPECT_EQ(Ui().Beeps(), std::vector<unsigned>{MB_ICONWARNING});
}

} // namespace

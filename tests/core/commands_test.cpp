// Result texts, wait classes, the time-out table and the shared globals.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Session.h"
#include "serial/Serial.h"
#include "protocol/Strings.h"

namespace {

using namespace std::chrono_literals;

// One row of the result-code table: a code and the exact text GetErrorMessage must return for it,
// trailing spaces and colons included.
struct ResultRow
{
    std::uint16_t code;
    const char* text;
};

class ErrorMessage : public ::testing::TestWithParam<ResultRow> {};

// Each row is checked twice, once as given and once with 0xAB in the high byte. For example, 0x41
// becomes 0xAB41 and must still give "Cancelled.", so any high byte the module sends back is
// ignored.
TEST_P(ErrorMessage, TextOfResultCode)
{
    const ResultRow& row = GetParam();
    EXPECT_EQ(GetErrorMessage(row.code), row.text);
    // Only the low byte counts.
    EXPECT_EQ(GetErrorMessage(static_cast<std::uint16_t>(0xAB00 | row.code)), row.text);
}

// Codes that the table lists get their own text. Gaps in the range, such as 0x25, 0x2F, 0x63 and
// 0x73, fall back to "Fail", as do 0x00 and 0xFF.
INSTANTIATE_TEST_SUITE_P(
    AllCodes, ErrorMessage,
    ::testing::Values(
        ResultRow{0x11, "Verify NG"}, ResultRow{0x12, "Identify NG"},
        ResultRow{0x13, "This Template is Already Empty"},
        ResultRow{0x14, "Template of this ID Already Exist"},
        ResultRow{0x15, "All Templates are Empty"}, ResultRow{0x16, "Empty Template no Exist"},
        ResultRow{0x17, "Broken Template no Exist"}, ResultRow{0x18, "Invalid Template Data"},
        ResultRow{0x19, "Duplicated ID : "}, ResultRow{0x20, "Too fast swiping"},
        ResultRow{0x21, "Bad Quality Image"}, ResultRow{0x22, "Small line Image"},
        ResultRow{0x23, "Time Out"}, ResultRow{0x24, "Device not authorized."},
        ResultRow{0x30, "Fail to Generalize"}, ResultRow{0x41, "Cancelled."},
        ResultRow{0x50, "Internal Error."}, ResultRow{0x51, "Memory Error "},
        ResultRow{0x52, "Exception Error "}, ResultRow{0x60, "Invalid Template No"},
        ResultRow{0x61, "Invalid Security Level"}, ResultRow{0x62, "Invalid Time Out Value"},
        ResultRow{0x64, "Device ID yet not set"},
        ResultRow{0x65, "Invalid Duplication Check Option"},
        ResultRow{0x70, "Invalid Parameter"}, ResultRow{0x71, "No Release Finger Fail"},
        ResultRow{0x72, "Invalid Operation Mode"}, ResultRow{0x74, "Password was not set."},
        ResultRow{0x75, "Finger is not detected."},
        // Codes the table does not list.
        ResultRow{0x00, "Fail"}, ResultRow{0x25, "Fail"}, ResultRow{0x2F, "Fail"},
        ResultRow{0x63, "Fail"}, ResultRow{0x73, "Fail"}, ResultRow{0xFF, "Fail"}));

// The installed lookup turns an id into "#id", so each result reveals the id a code asks for. 0x41
// asks for 276, 0x19 for 261, and the unlisted 0x99 for 280. With no lookup the built-in English
// comes back, and LoadStr gives an empty string for an id it does not know.
TEST(ErrorMessageLookup, TextsComeFromTheInstalledStringTable)
{
    SetStringLookup([](int id) { return "#" + std::to_string(id); });
    EXPECT_EQ(GetErrorMessage(0x41), "#276");
    EXPECT_EQ(GetErrorMessage(0x0019), "#261");
    EXPECT_EQ(GetErrorMessage(0x99), "#280");
    // The lookup is process-wide, so it is removed here before other tests run.
    SetStringLookup(nullptr);
    EXPECT_EQ(GetErrorMessage(0x41), "Cancelled.");
    EXPECT_EQ(LoadStr(183), "Fail in sending a command packet !");
    EXPECT_EQ(LoadStr(184), "Communication Error");
    EXPECT_EQ(LoadStr(185), "Please check connection with the device !");
    EXPECT_EQ(LoadStr(9999), "");
}

// Three readers call GetErrorMessage without pause while the main thread installs and removes a
// lookup 2000 times. Every text a reader gets must be one of the two whole answers, either the
// built-in one or "X276", never anything else.
TEST(ErrorMessageLookup, LookupCanBeReplacedWhileOtherThreadsLoadTexts)
{
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const std::string text = GetErrorMessage(0x41);
                if (text != "Cancelled." && text != "X276")
                    ++wrong;
            }
        });
    // Each pass ends with SetStringLookup(nullptr), so the built-in texts are in place once the
    // loop is done.
    for (int i = 0; i < 2000; ++i) {
        SetStringLookup([](int id) { return "X" + std::to_string(id); });
        SetStringLookup(nullptr);
    }
    // Readers loop until they see stop, so it must be set before the joins or they would never
    // return.
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(wrong, 0);
}

// One time-out case: a command code, whether the packet read is a data packet, the session's
// finger time-out in seconds, and the read time-out expected.
struct TimeoutRow
{
    std::uint16_t code;
    bool dataPacket;
    int fingerTimeOut;
    std::chrono::milliseconds expected;
};

// Each instance starts from a default ModuleSession and changes only nFingerTimeOut.
class ReadTimeout : public ::testing::TestWithParam<TimeoutRow>
{
protected:
    ModuleSession session;
};

TEST_P(ReadTimeout, ByWaitClass)
{
    const TimeoutRow& row = GetParam();
    session.nFingerTimeOut = row.fingerTimeOut;
    EXPECT_EQ(GetReadTimeout(session, row.code, row.dataPacket), row.expected);
}

// Finger commands wait the finger time-out plus one second: 5 gives 6000 ms, 60 gives 61000 ms and
// 1 gives 2000 ms. A finger time-out of 0 means kNoTimeLimit. Standard commands wait 15000 ms
// whatever the finger setting, and the connection test waits 1500 ms.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadTimeout,
    ::testing::Values(
        TimeoutRow{CMD_VERIFY, false, 0, kNoTimeLimit}, TimeoutRow{CMD_VERIFY, false, 5, 6000ms},
        TimeoutRow{CMD_VERIFY, false, 60, 61000ms}, TimeoutRow{CMD_IDENTIFY_FREE, false, 1, 2000ms},
        TimeoutRow{CMD_CHANGE_TEMPLATE, false, 5, 6000ms},
        TimeoutRow{CMD_GET_EMPTY_ID, false, 5, 15000ms}, TimeoutRow{CMD_CLEAR_TEMPLATE, false, 0, 15000ms},
        TimeoutRow{CMD_TEST_CONNECTION, false, 5, 1500ms},
        TimeoutRow{CMD_FINGER_DETECT, false, 5, 6000ms}, TimeoutRow{CMD_FINGER_DETECT, false, 0, kNoTimeLimit},
        // Finger Detect is the one finger command whose data packets wait the standard time.
        TimeoutRow{CMD_FINGER_DETECT, true, 5, 15000ms},
        TimeoutRow{CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, true, 5, 6000ms},
        TimeoutRow{CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, true, 0, kNoTimeLimit},
        TimeoutRow{CMD_READ_TEMPLATE, true, 5, 15000ms}, TimeoutRow{CMD_UP_IMAGE, true, 0, 15000ms}));

TEST(WaitClasses, ElevenFingerCommands)
{
    int fingers = 0;
    // The counter is unsigned so that it can pass 0xFFFF and end the loop, which a 16-bit counter
    // could not do.
    for (unsigned code = 0; code <= 0xFFFF; ++code)
        fingers += IsFingerCommand(static_cast<std::uint16_t>(code)) ? 1 : 0;
    EXPECT_EQ(fingers, 11);
    // The wait class hangs on the data-packet flag as well as on the code. Finger Detect counts as
    // a finger command only for its response, while the connection test keeps its own class for
    // both kinds of packet.
    EXPECT_EQ(GetWaitClass(CMD_FINGER_DETECT, false), WaitClass::Finger);
    EXPECT_EQ(GetWaitClass(CMD_FINGER_DETECT, true), WaitClass::Standard);
    EXPECT_EQ(GetWaitClass(CMD_TEST_CONNECTION, true), WaitClass::Connect);
}

TEST(WriteTimeout, ConnectionTestAloneIsShort)
{
    EXPECT_EQ(GetWriteTimeout(CMD_TEST_CONNECTION), 1500ms);
    EXPECT_EQ(GetWriteTimeout(CMD_VERIFY), 15000ms);
    EXPECT_EQ(GetWriteTimeout(CMD_GET_DEVICE_NAME), 15000ms);
}

// The default template packet length is the template size plus 2: 496 gives 498.
TEST(Session, DefaultsAndBaudRates)
{
    const ModuleSession session;
    EXPECT_EQ(session.nTemplateSize, 496);
    EXPECT_EQ(session.nTemplatePacketLen, 498);
    EXPECT_EQ(session.nMaxTemplateNo, 3000);
    EXPECT_EQ(session.strDeviceName, "");
    EXPECT_EQ(session.FingerTimeOut(), 0);
    EXPECT_FALSE(session.Port().IsOpen());
    // The baud table is compared entry by entry, in ascending order, against these rates.
    const std::uint32_t rates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    for (int i = 0; i < BAUD_RATE_COUNT; ++i)
        EXPECT_EQ(g_BaudRateTable[i], rates[i]);
}

// IsPlx matches whole names only. Lower case, a missing letter, a trailing space or an extra digit
// each make it false.
TEST(Session, PlxModelsByExactName)
{
    ModuleSession session;
    for (const char* name : {"PLX340T", "PLX290"}) {
        session.strDeviceName = name;
        EXPECT_TRUE(session.IsPlx()) << name;
    }
    for (const char* name : {"", "plx340t", "PLX340", "PLX290 ", "PLX3400T", "KT06"}) {
        session.strDeviceName = name;
        EXPECT_FALSE(session.IsPlx()) << name;
    }
}

} // namespace

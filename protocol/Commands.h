// The module's command codes, progress values, result codes and wait classes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

constexpr std::uint16_t CMD_VERIFY = 0x101;
constexpr std::uint16_t CMD_IDENTIFY = 0x102;
constexpr std::uint16_t CMD_ENROLL = 0x103;
constexpr std::uint16_t CMD_ENROLL_ONE_TIME = 0x104;
constexpr std::uint16_t CMD_CLEAR_TEMPLATE = 0x105;
constexpr std::uint16_t CMD_CLEAR_ALL_TEMPLATE = 0x106;
constexpr std::uint16_t CMD_GET_EMPTY_ID = 0x107;
constexpr std::uint16_t CMD_GET_TEMPLATE_STATUS = 0x108;
constexpr std::uint16_t CMD_GET_BROKEN_TEMPLATE = 0x109;
constexpr std::uint16_t CMD_READ_TEMPLATE = 0x10A;
constexpr std::uint16_t CMD_WRITE_TEMPLATE = 0x10B;
constexpr std::uint16_t CMD_SET_SECURITY_LEVEL = 0x10C;
constexpr std::uint16_t CMD_GET_SECURITY_LEVEL = 0x10D;
constexpr std::uint16_t CMD_SET_FINGER_TIME_OUT = 0x10E;
constexpr std::uint16_t CMD_GET_FINGER_TIME_OUT = 0x10F;
constexpr std::uint16_t CMD_SET_DEVICE_ID = 0x110;
constexpr std::uint16_t CMD_GET_DEVICE_ID = 0x111;
constexpr std::uint16_t CMD_GET_FW_VERSION = 0x112;
constexpr std::uint16_t CMD_FINGER_DETECT = 0x113;
constexpr std::uint16_t CMD_SET_BAUDRATE = 0x114;
constexpr std::uint16_t CMD_SET_DUPLICATION_CHECK = 0x115;
constexpr std::uint16_t CMD_GET_DUPLICATION_CHECK = 0x116;
constexpr std::uint16_t CMD_ENTER_STANDBY_MODE = 0x117;
constexpr std::uint16_t CMD_ENROLL_AND_STORE_IN_RAM = 0x118;
constexpr std::uint16_t CMD_GET_ENROLL_DATA = 0x119;
constexpr std::uint16_t CMD_GET_FEATURE_DATA_OF_CAPTURED_FP = 0x11A;
constexpr std::uint16_t CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP = 0x11B;
constexpr std::uint16_t CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP = 0x11C;
constexpr std::uint16_t CMD_SET_OPERATION_MODE = 0x11D;
constexpr std::uint16_t CMD_GET_OPERATION_MODE = 0x11E;
constexpr std::uint16_t CMD_GET_DEVICE_NAME = 0x121;
constexpr std::uint16_t CMD_SLED_CONTROL = 0x124;
constexpr std::uint16_t CMD_IDENTIFY_FREE = 0x125;
constexpr std::uint16_t CMD_GET_ENROLL_COUNT = 0x128;
constexpr std::uint16_t CMD_CHANGE_TEMPLATE = 0x129;
constexpr std::uint16_t CMD_UP_IMAGE = 0x12C;
constexpr std::uint16_t CMD_FP_CANCEL = 0x130;
constexpr std::uint16_t CMD_TEST_CONNECTION = 0x150;
constexpr std::uint16_t CMD_UNSUPPORTED = 0x160; // RCM of the answer to a code the module lacks

// Host-side procedures in the command list; never put into a packet.
constexpr std::uint16_t HOST_UPLOAD_ALL_TEMPLATES = 0x23;
constexpr std::uint16_t HOST_DOWNLOAD_ALL_TEMPLATES = 0x24;

// Progress answers of the finger commands (success answers with these DAT values).
constexpr std::uint16_t PROGRESS_INPUT_FINGER = 0xFFF1;
constexpr std::uint16_t PROGRESS_TWO_MORE = 0xFFF2;
constexpr std::uint16_t PROGRESS_ONE_MORE = 0xFFF3;
constexpr std::uint16_t PROGRESS_RELEASE_FINGER = 0xFFF4;
constexpr std::uint8_t PROGRESS_DOWNLOADED = 0xA1; // low byte of DAT

// Result codes: the low byte of DAT in a failure answer.
constexpr std::uint8_t RESULT_VERIFY_NG = 0x11;
constexpr std::uint8_t RESULT_IDENTIFY_NG = 0x12;
constexpr std::uint8_t RESULT_TEMPLATE_EMPTY = 0x13;
constexpr std::uint8_t RESULT_TEMPLATE_EXISTS = 0x14;
constexpr std::uint8_t RESULT_ALL_TEMPLATES_EMPTY = 0x15;
constexpr std::uint8_t RESULT_NO_EMPTY_TEMPLATE = 0x16;
constexpr std::uint8_t RESULT_NO_BROKEN_TEMPLATE = 0x17;
constexpr std::uint8_t RESULT_INVALID_TEMPLATE_DATA = 0x18;
constexpr std::uint8_t RESULT_DUPLICATED_ID = 0x19;
constexpr std::uint8_t RESULT_TOO_FAST = 0x20;
constexpr std::uint8_t RESULT_BAD_QUALITY = 0x21;
constexpr std::uint8_t RESULT_SMALL_LINES = 0x22;
constexpr std::uint8_t RESULT_TIME_OUT = 0x23;
constexpr std::uint8_t RESULT_NOT_AUTHORIZED = 0x24;
constexpr std::uint8_t RESULT_GENERALIZE_FAIL = 0x30;
constexpr std::uint8_t RESULT_CANCELLED = 0x41;
constexpr std::uint8_t RESULT_INTERNAL_ERROR = 0x50;
constexpr std::uint8_t RESULT_MEMORY_ERROR = 0x51;
constexpr std::uint8_t RESULT_EXCEPTION_ERROR = 0x52;
constexpr std::uint8_t RESULT_INVALID_TEMPLATE_NO = 0x60;
constexpr std::uint8_t RESULT_INVALID_SECURITY_LEVEL = 0x61;
constexpr std::uint8_t RESULT_INVALID_TIME_OUT = 0x62;
constexpr std::uint8_t RESULT_DEVICE_ID_NOT_SET = 0x64;
constexpr std::uint8_t RESULT_INVALID_DUPLICATION_OPTION = 0x65;
constexpr std::uint8_t RESULT_INVALID_PARAMETER = 0x70;
constexpr std::uint8_t RESULT_FINGER_NOT_RELEASED = 0x71;
constexpr std::uint8_t RESULT_INVALID_OPERATION_MODE = 0x72;
constexpr std::uint8_t RESULT_PASSWORD_NOT_SET = 0x74;
constexpr std::uint8_t RESULT_FINGER_NOT_DETECTED = 0x75;

// How long the host waits for an answer.
enum class WaitClass { Standard, Finger, Connect };

constexpr std::chrono::milliseconds TIMEOUT_STANDARD{15000};
constexpr std::chrono::milliseconds TIMEOUT_CONNECT{1500};

// The baud rates by row of the baud list; Set BaudRate sends the row + 1.
constexpr int BAUD_RATE_COUNT = 8;
inline constexpr std::uint32_t g_BaudRateTable[BAUD_RATE_COUNT] = {9600,   19200,  38400,  57600,
                                                                   115200, 230400, 460800, 921600};

// The module's rates: the first seven rows, the ones Set BaudRate can choose (rate index 1..7)
// and so the only ones a module runs at. The window's lists, the command line, the library and
// the simulated module offer these and no other; the eighth row is never offered.
constexpr int MODULE_BAUD_RATE_COUNT = 7;

// The baud list's row of a rate, or -1.
int BaudRateRow(std::uint32_t rate);

// True for one of the module's rates.
bool IsModuleBaudRate(std::uint32_t rate);

// The module's rates for a message: "9600, 19200, ..., 230400" + lastJoin + "460800".
std::string ModuleBaudRateList(const std::string& lastJoin);

// True for the eleven commands that wait for a finger.
bool IsFingerCommand(std::uint16_t code);

// Wait class of the answer to code: in a response packet, or in response data packets
// (where Finger Detect waits the standard time).
WaitClass GetWaitClass(std::uint16_t code, bool bDataPacket);

// The message text of a result code; only the low byte counts. Unknown codes give "Fail".
std::string GetErrorMessage(std::uint16_t code);

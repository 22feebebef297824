#include "protocol/Commands.h"

#include "protocol/Strings.h"

bool IsFingerCommand(std::uint16_t code)
{
    switch (code) {
    case CMD_VERIFY:
    case CMD_IDENTIFY:
    case CMD_ENROLL:
    case CMD_ENROLL_ONE_TIME:
    case CMD_FINGER_DETECT:
    case CMD_ENROLL_AND_STORE_IN_RAM:
    case CMD_GET_FEATURE_DATA_OF_CAPTURED_FP:
    case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
    case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
    case CMD_IDENTIFY_FREE:
    case CMD_CHANGE_TEMPLATE:
        return true;
    default:
        return false;
    }
}

WaitClass GetWaitClass(std::uint16_t code, bool bDataPacket)
{
    if (code == CMD_TEST_CONNECTION)
        return WaitClass::Connect;
    // Finger Detect never has a data phase: its data packets, if any, wait the standard time.
    if (IsFingerCommand(code) && !(bDataPacket && code == CMD_FINGER_DETECT))
        return WaitClass::Finger;
    return WaitClass::Standard;
}

namespace {

struct ResultText
{
    std::uint8_t code;
    int stringId;
};

constexpr ResultText kResultTexts[] = {
    {RESULT_VERIFY_NG, 251},
    {RESULT_IDENTIFY_NG, 252},
    {RESULT_TEMPLATE_EMPTY, 256},
    {RESULT_TEMPLATE_EXISTS, 255},
    {RESULT_ALL_TEMPLATES_EMPTY, 258},
    {RESULT_NO_EMPTY_TEMPLATE, 253},
    {RESULT_NO_BROKEN_TEMPLATE, 254},
    {RESULT_INVALID_TEMPLATE_DATA, 259},
    {RESULT_DUPLICATED_ID, 261},
    {RESULT_TOO_FAST, 265},
    {RESULT_BAD_QUALITY, 263},
    {RESULT_SMALL_LINES, 264},
    {RESULT_TIME_OUT, 266},
    {RESULT_NOT_AUTHORIZED, 268},
    {RESULT_GENERALIZE_FAIL, 267},
    {RESULT_CANCELLED, 276},
    {RESULT_INTERNAL_ERROR, 275},
    {RESULT_MEMORY_ERROR, 271},
    {RESULT_EXCEPTION_ERROR, 270},
    {RESULT_INVALID_TEMPLATE_NO, 257},
    {RESULT_INVALID_SECURITY_LEVEL, 260},
    {RESULT_INVALID_TIME_OUT, 262},
    {RESULT_DEVICE_ID_NOT_SET, 269},
    {RESULT_INVALID_DUPLICATION_OPTION, 272},
    {RESULT_INVALID_PARAMETER, 273},
    {RESULT_FINGER_NOT_RELEASED, 274},
    {RESULT_INVALID_OPERATION_MODE, 277},
    {RESULT_PASSWORD_NOT_SET, 278},
    {RESULT_FINGER_NOT_DETECTED, 279},
};

constexpr int kFailStringId = 280;

} // namespace

std::string GetErrorMessage(std::uint16_t code)
{
    const auto result = static_cast<std::uint8_t>(code & 0xFF);
    for (const ResultText& entry : kResultTexts)
        if (entry.code == result)
            return LoadStr(entry.stringId);
    return LoadStr(kFailStringId);
}

/*
 * Lookups over the protocol tables: the baud-rate row of a rate and the module's subset of rates,
 * the set of commands that wait for a finger and the wait class this gives an answer, and the
 * message string for a failure result code.
 */
#include "protocol/Commands.h"

#include "protocol/Strings.h"
#include "res/ResourceIds.h"

// Linear search over all eight rows, so a rate outside the table gives -1.
int BaudRateRow(std::uint32_t rate)
{
    for (int row = 0; row < BAUD_RATE_COUNT; ++row)
        if (g_BaudRateTable[row] == rate)
            return row;
    return -1;
}

bool IsModuleBaudRate(std::uint32_t rate)
{
    const int row = BaudRateRow(rate);
    // Example: 460800 is row 6 and is a module rate; 921600 is row 7, past the first seven rows,
    // so it is not.
    return row >= 0 && row < MODULE_BAUD_RATE_COUNT;
}

std::string ModuleBaudRateList(const std::string& lastJoin)
{
    std::string list;
    for (int row = 0; row < MODULE_BAUD_RATE_COUNT; ++row) {
        // With lastJoin " or ", the list reads "9600, 19200, 38400, 57600, 115200, 230400 or
        // 460800"; lastJoin goes only before the final rate.
        if (row > 0)
            list += row + 1 == MODULE_BAUD_RATE_COUNT ? lastJoin : ", ";
        list += std::to_string(g_BaudRateTable[row]);
    }
    return list;
}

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
    // Example: Finger Detect with bDataPacket true ends here, while Verify in a data packet still
    // waits as a finger command.
    return WaitClass::Standard;
}

namespace {

// Pairs a failure result code with the string resource id of its message.
struct ResultText
{
    std::uint8_t code;
    int stringId;
};

constexpr ResultText kResultTexts[] = {
    {RESULT_VERIFY_NG, IDS_ERR_VERIFY_NG},
    {RESULT_IDENTIFY_NG, IDS_ERR_IDENTIFY_NG},
    {RESULT_TEMPLATE_EMPTY, IDS_ERR_TEMPLATE_EMPTY},
    {RESULT_TEMPLATE_EXISTS, IDS_ERR_TEMPLATE_EXISTS},
    {RESULT_ALL_TEMPLATES_EMPTY, IDS_ERR_ALL_TEMPLATES_EMPTY},
    {RESULT_NO_EMPTY_TEMPLATE, IDS_ERR_NO_EMPTY_TEMPLATE},
    {RESULT_NO_BROKEN_TEMPLATE, IDS_ERR_NO_BROKEN_TEMPLATE},
    {RESULT_INVALID_TEMPLATE_DATA, IDS_ERR_INVALID_TEMPLATE_DATA},
    {RESULT_DUPLICATED_ID, IDS_ERR_DUPLICATED_ID},
    {RESULT_TOO_FAST, IDS_ERR_TOO_FAST},
    {RESULT_BAD_QUALITY, IDS_ERR_BAD_QUALITY},
    {RESULT_SMALL_LINES, IDS_ERR_SMALL_LINES},
    {RESULT_TIME_OUT, IDS_ERR_TIME_OUT},
    {RESULT_NOT_AUTHORIZED, IDS_ERR_NOT_AUTHORIZED},
    {RESULT_GENERALIZE_FAIL, IDS_ERR_GENERALIZE_FAIL},
    {RESULT_CANCELLED, IDS_ERR_CANCELLED},
    {RESULT_INTERNAL_ERROR, IDS_ERR_INTERNAL_ERROR},
    {RESULT_MEMORY_ERROR, IDS_ERR_MEMORY_ERROR},
    {RESULT_EXCEPTION_ERROR, IDS_ERR_EXCEPTION_ERROR},
    {RESULT_INVALID_TEMPLATE_NO, IDS_ERR_INVALID_TEMPLATE_NO},
    {RESULT_INVALID_SECURITY_LEVEL, IDS_ERR_INVALID_SECURITY_LEVEL},
    {RESULT_INVALID_TIME_OUT, IDS_ERR_INVALID_TIME_OUT},
    {RESULT_DEVICE_ID_NOT_SET, IDS_ERR_DEVICE_ID_NOT_SET},
    {RESULT_INVALID_DUPLICATION_OPTION, IDS_ERR_INVALID_DUPLICATION_OPTION},
    {RESULT_INVALID_PARAMETER, IDS_ERR_INVALID_PARAMETER},
    {RESULT_FINGER_NOT_RELEASED, IDS_ERR_FINGER_NOT_RELEASED},
    {RESULT_INVALID_OPERATION_MODE, IDS_ERR_INVALID_OPERATION_MODE},
    {RESULT_PASSWORD_NOT_SET, IDS_ERR_PASSWORD_NOT_SET},
    {RESULT_FINGER_NOT_DETECTED, IDS_ERR_FINGER_NOT_DETECTED},
};

} // namespace

std::string GetErrorMessage(std::uint16_t code)
{
    // Only the low byte is matched, so 0x0123 and 0x23 both give the time-out message.
    const auto result = static_cast<std::uint8_t>(code & 0xFF);
    for (const ResultText& entry : kResultTexts)
        if (entry.code == result)
            return LoadStr(entry.stringId);
    // A code absent from the table gives the generic failure text.
    return LoadStr(IDS_ERR_FAIL);
}

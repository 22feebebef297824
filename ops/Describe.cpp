#include "ops/Describe.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace ops {

namespace {

constexpr int kDeviceNameBytes = 14;

std::string FailText(std::uint16_t wDat)
{
    return LoadStr(IDS_RESULT_FAIL) + GetErrorMessage(wDat);
}

std::string OneOf(std::uint16_t wDat, int textIfOne, int textIfZero)
{
    return wDat == 1 ? LoadStr(textIfOne) : wDat == 0 ? LoadStr(textIfZero) : std::string();
}

std::string DescribeFinger(const Answer& answer)
{
    const std::uint16_t wDat = answer.wDat;
    if (answer.outcome == Outcome::Refused) {
        std::string text = FailText(wDat);
        if ((wDat & 0xFF) == RESULT_BAD_QUALITY)
            text += LoadStr(IDS_AGAIN);
        else if (wDat == RESULT_DUPLICATED_ID)
            text += " " + std::to_string(answer.wDat2) + ".";
        return text;
    }
    if (wDat >= PROGRESS_INPUT_FINGER && wDat <= PROGRESS_RELEASE_FINGER) {
        static const int progressText[] = {IDS_INPUT_FINGER, IDS_TWO_MORE, IDS_ONE_MORE,
                                           IDS_RELEASE_FINGER};
        return LoadStr(progressText[wDat - PROGRESS_INPUT_FINGER]);
    }
    return FormatStr(IDS_TEMPLATE_NO_RESULT, int(wDat));
}

} // namespace

std::string DeviceNameOf(const Answer& answer)
{
    if (answer.response.size() < OFF_RESP_DAT)
        return {};
    const int len = GetWord(answer.response.data(), OFF_LEN);
    int count = std::min(len - 2, kDeviceNameBytes);
    count = std::max(0, std::min<int>(count, static_cast<int>(answer.response.size() - OFF_RESP_DAT)));
    const char* name = reinterpret_cast<const char*>(answer.response.data() + OFF_RESP_DAT);
    const std::size_t length = strnlen(name, static_cast<std::size_t>(count));
    // The name's bytes are 8-bit characters: shown as Latin-1, written as UTF-8.
    std::string utf8;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

namespace {

std::string DescribeSuccess(const Answer& answer)
{
    const std::uint16_t wDat = answer.wDat;
    switch (answer.wCode) {
    case CMD_CLEAR_TEMPLATE:
    case CMD_READ_TEMPLATE:
    case CMD_WRITE_TEMPLATE:
        return FormatStr(IDS_TEMPLATE_NO_RESULT, int(wDat));
    case CMD_CLEAR_ALL_TEMPLATE:
        return FormatStr(IDS_CLEARED_COUNT_RESULT, int(wDat));
    case CMD_GET_EMPTY_ID:
        return FormatStr(IDS_EMPTY_ID_RESULT, int(wDat));
    case CMD_GET_ENROLL_COUNT:
        return FormatStr(IDS_ENROLL_COUNT_RESULT, int(wDat));
    case CMD_GET_TEMPLATE_STATUS:
        return OneOf(wDat, IDS_STATUS_NOT_EMPTY, IDS_STATUS_EMPTY);
    case CMD_GET_BROKEN_TEMPLATE:
        return FormatStr(IDS_BROKEN_TEMPLATE_RESULT, int(wDat), int(answer.wDat2));
    case CMD_SET_SECURITY_LEVEL:
    case CMD_GET_SECURITY_LEVEL:
        return FormatStr(IDS_SECURITY_LEVEL_RESULT, int(wDat & 0xFF));
    case CMD_SET_FINGER_TIME_OUT:
    case CMD_GET_FINGER_TIME_OUT:
        return FormatStr(IDS_FINGER_TIME_OUT_RESULT, int(wDat & 0xFF));
    case CMD_SET_DEVICE_ID:
    case CMD_GET_DEVICE_ID:
        return FormatStr(IDS_DEVICE_ID_RESULT, int(wDat));
    case CMD_GET_FW_VERSION:
        return FormatStr(IDS_FW_VERSION_RESULT, int(wDat & 0xFF), int(wDat >> 8));
    case CMD_FINGER_DETECT:
        return OneOf(wDat, IDS_FINGER_DETECTED, IDS_FINGER_NOT_DETECTED);
    case CMD_SET_BAUDRATE:
        return wDat >= 1 && wDat <= 7
                   ? FormatStr(IDS_BAUD_RATE_RESULT, int(g_BaudRateTable[wDat - 1]))
                   : LoadStr(IDS_BAUD_RATE_VALUE_INVALID);
    case CMD_SET_DUPLICATION_CHECK:
    case CMD_GET_DUPLICATION_CHECK:
        return OneOf(wDat, IDS_DUPLICATION_CHECK_ON, IDS_DUPLICATION_CHECK_OFF);
    case CMD_ENTER_STANDBY_MODE:
    case CMD_GET_ENROLL_DATA:
    case CMD_GET_FEATURE_DATA_OF_CAPTURED_FP:
        return LoadStr(IDS_RESULT_SUCCESS);
    case CMD_SET_OPERATION_MODE:
    case CMD_GET_OPERATION_MODE:
        return LoadStr(wDat == 1   ? IDS_ACCESS_READER_MODE
                       : wDat == 2 ? IDS_COMMAND_MODE
                                   : IDS_OPERATION_MODE_INVALID_RESULT);
    case CMD_GET_DEVICE_NAME:
        return FormatStr(IDS_DEVICE_NAME_RESULT, DeviceNameOf(answer).c_str());
    case CMD_FP_CANCEL:
        return LoadStr(IDS_FP_CANCEL_SUCCESS);
    case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        return LoadStr(IDS_VERIFY_OK);
    case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        return LoadStr((wDat & 0xFF) == PROGRESS_DOWNLOADED ? IDS_DOWNLOAD_SUCCESS_INPUT_FINGER
                                                            : IDS_IDENTIFY_OK);
    case CMD_UP_IMAGE:
        return LoadStr(IDS_RECEIVE_IMAGE_SUCCESS);
    default:
        return {};
    }
}

} // namespace

bool IsFingerResultCode(std::uint16_t code)
{
    switch (code) {
    case CMD_VERIFY:
    case CMD_IDENTIFY:
    case CMD_ENROLL:
    case CMD_ENROLL_ONE_TIME:
    case CMD_ENROLL_AND_STORE_IN_RAM:
    case CMD_IDENTIFY_FREE:
    case CMD_CHANGE_TEMPLATE:
        return true;
    default:
        return false;
    }
}

std::string FormatStr(int id, ...)
{
    const std::string format = LoadStr(id);
    va_list args;
    va_start(args, id);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format.c_str(), copy);
    va_end(copy);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format.c_str(), args);
        text.resize(static_cast<std::size_t>(size));
    }
    va_end(args);
    return text;
}

std::string DescribeAnswer(const Answer& answer)
{
    switch (answer.outcome) {
    case Outcome::Unsupported:
        return LoadStr(IDS_UNSUPPORTED_COMMAND);
    case Outcome::Communication:
        return answer.reason.empty() ? LoadStr(IDS_NO_RESPONSE) : answer.reason;
    case Outcome::Stopped:
        return LoadStr(IDS_FP_CANCEL_SUCCESS);
    case Outcome::Done:
    case Outcome::Refused:
        break;
    }
    if (IsFingerResultCode(answer.wCode))
        return DescribeFinger(answer);
    if (answer.outcome == Outcome::Refused) {
        std::string text = FailText(answer.wDat);
        if (answer.wCode == CMD_WRITE_TEMPLATE && answer.wDat == RESULT_DUPLICATED_ID)
            text += " " + std::to_string(answer.wDat2) + ".";
        return text;
    }
    return DescribeSuccess(answer);
}

std::string OneLine(const std::string& text)
{
    std::string line;
    bool gap = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            gap = true;
            continue;
        }
        if (gap && !line.empty() && line.back() != ' ' && c != ' ')
            line += ' ';
        gap = false;
        line += c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

} // namespace ops

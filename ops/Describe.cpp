#include "ops/Describe.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "protocol/Commands.h"
#include "protocol/Globals.h"
#include "protocol/Packet.h"
#include "protocol/Strings.h"

namespace ops {

namespace {

constexpr int IDS_INPUT_FINGER = 113;
constexpr int IDS_TEMPLATE_NO = 139;
constexpr int IDS_RESULT_FAIL = 140;
constexpr int IDS_RECEIVE_IMAGE_SUCCESS = 141;
constexpr int IDS_AGAIN = 150;
constexpr int IDS_SUCCESS = 158;
constexpr int IDS_NO_RESPONSE = 176;
constexpr int IDS_UNSUPPORTED = 287;
constexpr int kDeviceNameBytes = 14;

std::string FailText(std::uint16_t wDat)
{
    return LoadStr(IDS_RESULT_FAIL) + GetErrorMessage(wDat);
}

std::string OneOf(std::uint16_t wDat, int textIfOne, int textIfZero)
{
    return wDat == 1 ? LoadStr(textIfOne) : wDat == 0 ? LoadStr(textIfZero) : std::string();
}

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
        static const int progressText[] = {IDS_INPUT_FINGER, 148, 149, 147};
        return LoadStr(progressText[wDat - PROGRESS_INPUT_FINGER]);
    }
    return FormatStr(IDS_TEMPLATE_NO, int(wDat));
}

std::string DeviceName(const Answer& answer)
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

std::string DescribeSuccess(const Answer& answer)
{
    const std::uint16_t wDat = answer.wDat;
    switch (answer.wCode) {
    case CMD_CLEAR_TEMPLATE:
    case CMD_READ_TEMPLATE:
    case CMD_WRITE_TEMPLATE:
        return FormatStr(IDS_TEMPLATE_NO, int(wDat));
    case CMD_CLEAR_ALL_TEMPLATE:
        return FormatStr(151, int(wDat));
    case CMD_GET_EMPTY_ID:
        return FormatStr(145, int(wDat));
    case CMD_GET_ENROLL_COUNT:
        return FormatStr(146, int(wDat));
    case CMD_GET_TEMPLATE_STATUS:
        return OneOf(wDat, 152, 153);
    case CMD_GET_BROKEN_TEMPLATE:
        return FormatStr(154, int(wDat), int(answer.wDat2));
    case CMD_SET_SECURITY_LEVEL:
    case CMD_GET_SECURITY_LEVEL:
        return FormatStr(155, int(wDat & 0xFF));
    case CMD_SET_FINGER_TIME_OUT:
    case CMD_GET_FINGER_TIME_OUT:
        return FormatStr(156, int(wDat & 0xFF));
    case CMD_SET_DEVICE_ID:
    case CMD_GET_DEVICE_ID:
        return FormatStr(157, int(wDat));
    case CMD_GET_FW_VERSION:
        return FormatStr(159, int(wDat & 0xFF), int(wDat >> 8));
    case CMD_FINGER_DETECT:
        return OneOf(wDat, 160, 161);
    case CMD_SET_BAUDRATE:
        return wDat >= 1 && wDat <= 7 ? FormatStr(165, int(g_BaudRateTable[wDat - 1]))
                                      : LoadStr(164);
    case CMD_SET_DUPLICATION_CHECK:
    case CMD_GET_DUPLICATION_CHECK:
        return OneOf(wDat, 166, 167);
    case CMD_ENTER_STANDBY_MODE:
    case CMD_GET_ENROLL_DATA:
    case CMD_GET_FEATURE_DATA_OF_CAPTURED_FP:
        return LoadStr(IDS_SUCCESS);
    case CMD_SET_OPERATION_MODE:
    case CMD_GET_OPERATION_MODE:
        return LoadStr(wDat == 1 ? 172 : wDat == 2 ? 173 : 171);
    case CMD_GET_DEVICE_NAME:
        return FormatStr(282, DeviceName(answer).c_str());
    case CMD_FP_CANCEL:
        return LoadStr(163);
    case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        return LoadStr(168);
    case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        return (wDat & 0xFF) == PROGRESS_DOWNLOADED ? LoadStr(169) : LoadStr(170);
    case CMD_UP_IMAGE:
        return LoadStr(IDS_RECEIVE_IMAGE_SUCCESS);
    default:
        return {};
    }
}

} // namespace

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
        return LoadStr(IDS_UNSUPPORTED);
    case Outcome::Communication:
        return answer.reason.empty() ? LoadStr(IDS_NO_RESPONSE) : answer.reason;
    case Outcome::Stopped:
        return LoadStr(163);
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

} // namespace ops

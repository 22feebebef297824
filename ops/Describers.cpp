/*
 * Each describer turns one answer into the result box's text. For a refusal most give the fail
 * label and the module's reason for wDat; for a success they put wDat (sometimes only its low
 * byte, or wDat2 too) into a string-table text. DoneOrRefused carries that split, OneOf picks one
 * of two texts for 0 or 1, and WithDuplicate adds the slot of a duplicate. DescribeFinger and
 * DescribeWrittenSlot treat refusals themselves.
 */
#include "ops/Describers.h"

#include "ops/Command.h"
#include "ops/Describe.h"
#include "protocol/Commands.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace ops {

namespace {

// The refusal's words, or the success text made by words().
template <typename Words>
std::string DoneOrRefused(const Answer& answer, Words words)
{
    // The success lambda runs only when the answer is not refused, and at once, so its capture of
    // answer by reference stays valid.
    return answer.outcome == Outcome::Refused ? DescribeRefusal(answer) : words();
}

std::string OneOf(std::uint16_t wDat, int textIfOne, int textIfZero)
{
    // Any value other than 0 or 1 gives an empty text: wDat 2 shows nothing.
    return wDat == 1 ? LoadStr(textIfOne) : wDat == 0 ? LoadStr(textIfZero) : std::string();
}

std::string WithDuplicate(const Answer& answer, std::string text)
{
    // On a duplicate wDat2 holds the slot already holding the finger: wDat2 5 appends " 5.".
    if (answer.wDat == RESULT_DUPLICATED_ID)
        text += " " + std::to_string(answer.wDat2) + ".";
    return text;
}

} // namespace

std::string DescribeRefusal(const Answer& answer)
{
    return LoadStr(IDS_RESULT_FAIL) + GetErrorMessage(answer.wDat);
}

std::string DescribeFinger(const Answer& answer)
{
    const std::uint16_t wDat = answer.wDat;
    if (answer.outcome == Outcome::Refused) {
        // Only the low byte is compared, so a bad-quality refusal is recognised whatever the high
        // byte holds; it gets the "again" text instead of a duplicate's number.
        if ((wDat & 0xFF) == RESULT_BAD_QUALITY)
            return DescribeRefusal(answer) + LoadStr(IDS_AGAIN);
        return WithDuplicate(answer, DescribeRefusal(answer));
    }
    // The text is indexed by wDat minus PROGRESS_INPUT_FINGER, so the four texts must follow the
    // order of the progress values from that one on.
    if (IsProgress(wDat)) {
        static const int progressText[] = {IDS_INPUT_FINGER, IDS_TWO_MORE, IDS_ONE_MORE,
                                           IDS_RELEASE_FINGER};
        return LoadStr(progressText[wDat - PROGRESS_INPUT_FINGER]);
    }
    // Any other success value is read as the template number.
    return FormatStr(IDS_TEMPLATE_NO_RESULT, int(wDat));
}

std::string DescribeSlot(const Answer& answer)
{
    return DoneOrRefused(answer, [&] { return FormatStr(IDS_TEMPLATE_NO_RESULT, int(answer.wDat)); });
}

std::string DescribeWrittenSlot(const Answer& answer)
{
    if (answer.outcome == Outcome::Refused)
        return WithDuplicate(answer, DescribeRefusal(answer));
    return FormatStr(IDS_TEMPLATE_NO_RESULT, int(answer.wDat));
}

std::string DescribeClearedCount(const Answer& answer)
{
    return DoneOrRefused(answer, [&] { return FormatStr(IDS_CLEARED_COUNT_RESULT, int(answer.wDat)); });
}

std::string DescribeEmptyId(const Answer& answer)
{
    return DoneOrRefused(answer, [&] { return FormatStr(IDS_EMPTY_ID_RESULT, int(answer.wDat)); });
}

std::string DescribeEnrollCount(const Answer& answer)
{
    return DoneOrRefused(answer, [&] { return FormatStr(IDS_ENROLL_COUNT_RESULT, int(answer.wDat)); });
}

std::string DescribeTemplateStatus(const Answer& answer)
{
    return DoneOrRefused(answer, [&] {
        return OneOf(answer.wDat, IDS_STATUS_NOT_EMPTY, IDS_STATUS_EMPTY);
    });
}

std::string DescribeBrokenTemplate(const Answer& answer)
{
    return DoneOrRefused(answer, [&] {
        return FormatStr(IDS_BROKEN_TEMPLATE_RESULT, int(answer.wDat), int(answer.wDat2));
    });
}

std::string DescribeSecurityLevel(const Answer& answer)
{
    return DoneOrRefused(answer, [&] {
        // Only the low byte is the level; the high byte is not shown.
        return FormatStr(IDS_SECURITY_LEVEL_RESULT, int(answer.wDat & 0xFF));
    });
}

std::string DescribeFingerTimeOut(const Answer& answer)
{
    return DoneOrRefused(answer, [&] {
        return FormatStr(IDS_FINGER_TIME_OUT_RESULT, int(answer.wDat & 0xFF));
    });
}

std::string DescribeDeviceId(const Answer& answer)
{
    return DoneOrRefused(answer, [&] { return FormatStr(IDS_DEVICE_ID_RESULT, int(answer.wDat)); });
}

std::string DescribeFwVersion(const Answer& answer)
{
    return DoneOrRefused(answer, [&] {
        // The low byte is passed first, the high byte second: wDat 0x0302 gives 2 then 3.
        return FormatStr(IDS_FW_VERSION_RESULT, int(answer.wDat & 0xFF), int(answer.wDat >> 8));
    });
}

std::string DescribeFingerDetect(const Answer& answer)
{
    return DoneOrRefused(answer, [&] {
        return OneOf(answer.wDat, IDS_FINGER_DETECTED, IDS_FINGER_NOT_DETECTED);
    });
}

std::string DescribeBaudRate(const Answer& answer)
{
    // The module answers with the rate's row + 1 of its own rates.
    const std::uint16_t wDat = answer.wDat;
    // wDat 1 shows the first entry of g_BaudRateTable; 0 or anything past MODULE_BAUD_RATE_COUNT
    // shows the invalid-value text instead of indexing outside the table.
    return DoneOrRefused(answer, [&] {
        return wDat >= 1 && wDat <= MODULE_BAUD_RATE_COUNT
                   ? FormatStr(IDS_BAUD_RATE_RESULT, int(g_BaudRateTable[wDat - 1]))
                   : LoadStr(IDS_BAUD_RATE_VALUE_INVALID);
    });
}

std::string DescribeDuplicationCheck(const Answer& answer)
{
    return DoneOrRefused(answer, [&] {
        return OneOf(answer.wDat, IDS_DUPLICATION_CHECK_ON, IDS_DUPLICATION_CHECK_OFF);
    });
}

std::string DescribeOperationMode(const Answer& answer)
{
    const std::uint16_t wDat = answer.wDat;
    return DoneOrRefused(answer, [&] {
        // 1 and 2 are the only known modes; any other value shows the invalid-mode text.
        return LoadStr(wDat == 1   ? IDS_ACCESS_READER_MODE
                       : wDat == 2 ? IDS_COMMAND_MODE
                                   : IDS_OPERATION_MODE_INVALID_RESULT);
    });
}

std::string DescribeDeviceName(const Answer& answer)
{
    return DoneOrRefused(answer, [&] {
        // DeviceNameOf bounds the name by the answer's LEN and its received bytes.
        return FormatStr(IDS_DEVICE_NAME_RESULT, DeviceNameOf(answer).c_str());
    });
}

std::string DescribeDone(const Answer& answer)
{
    return DoneOrRefused(answer, [] { return LoadStr(IDS_RESULT_SUCCESS); });
}

std::string DescribeCancel(const Answer& answer)
{
    return DoneOrRefused(answer, [] { return LoadStr(IDS_FP_CANCEL_SUCCESS); });
}

std::string DescribeVerifiedRecord(const Answer& answer)
{
    return DoneOrRefused(answer, [] { return LoadStr(IDS_VERIFY_OK); });
}

std::string DescribeIdentifiedRecords(const Answer& answer)
{
    return DoneOrRefused(answer, [&] {
        // A success whose low byte is PROGRESS_DOWNLOADED is the first answer, before the finger
        // is read; any other success is the verdict.
        return LoadStr((answer.wDat & 0xFF) == PROGRESS_DOWNLOADED ? IDS_DOWNLOAD_SUCCESS_INPUT_FINGER
                                                                   : IDS_IDENTIFY_OK);
    });
}

std::string DescribeImage(const Answer& answer)
{
    return DoneOrRefused(answer, [] { return LoadStr(IDS_RECEIVE_IMAGE_SUCCESS); });
}

} // namespace ops

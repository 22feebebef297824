#include "ops/AnswerFields.h"

#include "ops/Describe.h"
#include "protocol/Commands.h"

namespace ops {

AnswerField AnswerField::Of(std::string name, long value)
{
    AnswerField field;
    field.name = std::move(name);
    field.number = value;
    return field;
}

AnswerField AnswerField::FlagOf(std::string name, bool value)
{
    AnswerField field;
    field.name = std::move(name);
    field.kind = Kind::Flag;
    field.flag = value;
    return field;
}

AnswerField AnswerField::TextOf(std::string name, std::string value)
{
    AnswerField field;
    field.name = std::move(name);
    field.kind = Kind::Text;
    field.text = std::move(value);
    return field;
}

namespace {

using Fields = std::vector<AnswerField>;

bool IsMatchCommand(std::uint16_t code)
{
    switch (code) {
    case CMD_VERIFY:
    case CMD_IDENTIFY:
    case CMD_IDENTIFY_FREE:
    case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
    case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        return true;
    default:
        return false;
    }
}

const char* OperationModeName(std::uint16_t wDat)
{
    return wDat == 1 ? "access_reader" : wDat == 2 ? "command" : "unknown";
}

// The facts of a success answer, by command.
Fields SuccessFields(const Answer& answer)
{
    const std::uint16_t wDat = answer.wDat;
    const long low = wDat & 0xFF;
    switch (answer.wCode) {
    case CMD_VERIFY:
    case CMD_IDENTIFY:
    case CMD_IDENTIFY_FREE:
    case CMD_ENROLL:
    case CMD_ENROLL_ONE_TIME:
    case CMD_CHANGE_TEMPLATE:
    case CMD_CLEAR_TEMPLATE:
    case CMD_READ_TEMPLATE:
    case CMD_WRITE_TEMPLATE:
        return {AnswerField::Of("template_no", wDat)};
    case CMD_ENROLL_AND_STORE_IN_RAM:
        return {};
    case CMD_CLEAR_ALL_TEMPLATE:
        return {AnswerField::Of("cleared_count", wDat)};
    case CMD_GET_EMPTY_ID:
        return {AnswerField::Of("empty_id", wDat)};
    case CMD_GET_ENROLL_COUNT:
        return {AnswerField::Of("enroll_count", wDat)};
    case CMD_GET_TEMPLATE_STATUS:
        return {AnswerField::FlagOf("enrolled", wDat == 1)};
    case CMD_GET_BROKEN_TEMPLATE:
        return {AnswerField::Of("broken_count", wDat), AnswerField::Of("first_broken_id", answer.wDat2)};
    case CMD_SET_SECURITY_LEVEL:
    case CMD_GET_SECURITY_LEVEL:
        return {AnswerField::Of("security_level", low)};
    case CMD_SET_FINGER_TIME_OUT:
    case CMD_GET_FINGER_TIME_OUT:
        return {AnswerField::Of("finger_timeout", low)};
    case CMD_SET_DEVICE_ID:
    case CMD_GET_DEVICE_ID:
        return {AnswerField::Of("device_id", wDat)};
    case CMD_GET_FW_VERSION:
        return {AnswerField::TextOf("fw_version", FirmwareVersion(answer))};
    case CMD_FINGER_DETECT:
        return {AnswerField::FlagOf("finger_detected", wDat == 1)};
    case CMD_SET_BAUDRATE:
        if (wDat >= 1 && wDat <= 7)
            return {AnswerField::Of("baud_rate", static_cast<long>(g_BaudRateTable[wDat - 1]))};
        return {};
    case CMD_SET_DUPLICATION_CHECK:
    case CMD_GET_DUPLICATION_CHECK:
        return {AnswerField::FlagOf("duplication_check", wDat == 1)};
    case CMD_SET_OPERATION_MODE:
    case CMD_GET_OPERATION_MODE:
        return {AnswerField::TextOf("operation_mode", OperationModeName(wDat))};
    case CMD_GET_DEVICE_NAME:
        return {AnswerField::TextOf("device_name", DeviceNameOf(answer))};
    default:
        return {};
    }
}

} // namespace

std::string FirmwareVersion(const Answer& answer)
{
    return std::to_string(answer.wDat & 0xFF) + "." + std::to_string(answer.wDat >> 8);
}

std::vector<AnswerField> AnswerFields(const Answer& answer)
{
    Fields fields;
    if (answer.outcome == Outcome::Done) {
        fields = SuccessFields(answer);
        if (IsMatchCommand(answer.wCode)) {
            // Identify Downloaded Feature answers once when the feature is in: no verdict yet.
            const bool downloaded = answer.wCode == CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP &&
                                    (answer.wDat & 0xFF) == PROGRESS_DOWNLOADED;
            if (!downloaded)
                fields.insert(fields.begin(), AnswerField::FlagOf("matched", true));
        }
        return fields;
    }
    if (answer.outcome != Outcome::Refused)
        return fields;
    if (IsMatchCommand(answer.wCode))
        fields.push_back(AnswerField::FlagOf("matched", false));
    fields.push_back(AnswerField::Of("result_code", answer.wDat));
    if (answer.wDat == RESULT_DUPLICATED_ID)
        fields.push_back(AnswerField::Of("duplicate_template_no", answer.wDat2));
    return fields;
}

} // namespace ops

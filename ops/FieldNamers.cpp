/*
 * Each namer returns the named facts an answer states, as AnswerField entries. Most report only on
 * success through OnSuccess, so a refusal yields none. The finger commands go through Verdict,
 * which always puts "matched" first (false for a refusal) and adds the success facts after it.
 * Number and Flag wrap one number, or a test of wDat against 1.
 */
#include "ops/FieldNamers.h"

#include "ops/Describe.h"
#include "protocol/Commands.h"

namespace ops {

namespace {

using Fields = std::vector<AnswerField>;

// The facts made by make() for a success; a refusal states none of its own.
template <typename Make>
Fields OnSuccess(const Answer& answer, Make make)
{
    return answer.Ok() ? make() : Fields{};
}

// A finger's verdict first, then what a success states besides.
Fields Verdict(const Answer& answer, Fields success)
{
    // "matched" is present for every answer, refused or not.
    Fields fields{AnswerField::FlagOf("matched", answer.Ok())};
    if (answer.Ok())
        fields.insert(fields.end(), success.begin(), success.end());
    return fields;
}

Fields Number(const Answer& answer, const char* name, long value)
{
    return OnSuccess(answer, [&] { return Fields{AnswerField::Of(name, value)}; });
}

Fields Flag(const Answer& answer, const char* name)
{
    // Only exactly 1 counts as true: wDat 2 reads as false.
    return OnSuccess(answer, [&] { return Fields{AnswerField::FlagOf(name, answer.wDat == 1)}; });
}

long LowByte(const Answer& answer)
{
    return answer.wDat & 0xFF;
}

const char* OperationModeName(std::uint16_t wDat)
{
    return wDat == 1 ? "access_reader" : wDat == 2 ? "command" : "unknown";
}

} // namespace

Fields NoFields(const Answer&)
{
    return {};
}

Fields SlotFields(const Answer& answer)
{
    return Number(answer, "template_no", answer.wDat);
}

Fields MatchedSlotFields(const Answer& answer)
{
    // SlotFields yields nothing for a refusal, and Verdict adds success facts only on success
    // anyway.
    return Verdict(answer, SlotFields(answer));
}

Fields MatchedFields(const Answer& answer)
{
    return Verdict(answer, {});
}

Fields IdentifiedRecordsFields(const Answer& answer)
{
    // The module answers once when the feature is in: no verdict yet.
    if (answer.Ok() && LowByte(answer) == PROGRESS_DOWNLOADED)
        return {};
    return Verdict(answer, {});
}

Fields ClearedCountFields(const Answer& answer)
{
    return Number(answer, "cleared_count", answer.wDat);
}

Fields EmptyIdFields(const Answer& answer)
{
    return Number(answer, "empty_id", answer.wDat);
}

Fields EnrollCountFields(const Answer& answer)
{
    return Number(answer, "enroll_count", answer.wDat);
}

Fields TemplateStatusFields(const Answer& answer)
{
    return Flag(answer, "enrolled");
}

Fields BrokenTemplateFields(const Answer& answer)
{
    return OnSuccess(answer, [&] {
        return Fields{AnswerField::Of("broken_count", answer.wDat),
                      AnswerField::Of("first_broken_id", answer.wDat2)};
    });
}

Fields SecurityLevelFields(const Answer& answer)
{
    // Only the low byte is the level, as the describer shows it.
    return Number(answer, "security_level", LowByte(answer));
}

Fields FingerTimeOutFields(const Answer& answer)
{
    return Number(answer, "finger_timeout", LowByte(answer));
}

Fields DeviceIdFields(const Answer& answer)
{
    return Number(answer, "device_id", answer.wDat);
}

Fields FwVersionFields(const Answer& answer)
{
    return OnSuccess(answer, [&] { return Fields{AnswerField::TextOf("fw_version", FirmwareVersion(answer))}; });
}

Fields FingerDetectFields(const Answer& answer)
{
    return Flag(answer, "finger_detected");
}

Fields BaudRateFields(const Answer& answer)
{
    const std::uint16_t index = answer.wDat;
    // The index is checked before the outcome: wDat 0 yields nothing, wDat 3 yields
    // g_BaudRateTable[2].
    if (index < 1 || index > MODULE_BAUD_RATE_COUNT)
        return {};
    return Number(answer, "baud_rate", static_cast<long>(g_BaudRateTable[index - 1]));
}

Fields DuplicationCheckFields(const Answer& answer)
{
    return Flag(answer, "duplication_check");
}

Fields OperationModeFields(const Answer& answer)
{
    return OnSuccess(answer, [&] {
        return Fields{AnswerField::TextOf("operation_mode", OperationModeName(answer.wDat))};
    });
}

Fields DeviceNameFields(const Answer& answer)
{
    return OnSuccess(answer, [&] { return Fields{AnswerField::TextOf("device_name", DeviceNameOf(answer))}; });
}

} // namespace ops

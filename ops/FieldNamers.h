// The named facts of each command's answers, one namer per kind of answer; the command table
// (Catalog.cpp) names the one each command's answers are read by, as it names their describer.
// A namer takes an answer the module gave, done or refused, and returns the facts it states
// (for a refusal only a finger's verdict: AnswerFields adds the module's result code).
#pragma once

#include <vector>

#include "ops/AnswerFields.h"

namespace ops {

// No facts beyond the outcome (the data phases, standby, the LED, ...).
std::vector<AnswerField> NoFields(const Answer& answer);
// "template_no".
std::vector<AnswerField> SlotFields(const Answer& answer);
// "matched" (false for a refusal), then "template_no".
std::vector<AnswerField> MatchedSlotFields(const Answer& answer);
// "matched" (false for a refusal).
std::vector<AnswerField> MatchedFields(const Answer& answer);
// "matched" once the verdict came; none for "downloaded, input your finger".
std::vector<AnswerField> IdentifiedRecordsFields(const Answer& answer);
std::vector<AnswerField> ClearedCountFields(const Answer& answer);
std::vector<AnswerField> EmptyIdFields(const Answer& answer);
std::vector<AnswerField> EnrollCountFields(const Answer& answer);
// "enrolled".
std::vector<AnswerField> TemplateStatusFields(const Answer& answer);
// "broken_count", "first_broken_id".
std::vector<AnswerField> BrokenTemplateFields(const Answer& answer);
std::vector<AnswerField> SecurityLevelFields(const Answer& answer);
std::vector<AnswerField> FingerTimeOutFields(const Answer& answer);
std::vector<AnswerField> DeviceIdFields(const Answer& answer);
// "fw_version" as "major.minor".
std::vector<AnswerField> FwVersionFields(const Answer& answer);
// "finger_detected".
std::vector<AnswerField> FingerDetectFields(const Answer& answer);
// "baud_rate"; none for a rate index outside the list.
std::vector<AnswerField> BaudRateFields(const Answer& answer);
std::vector<AnswerField> DuplicationCheckFields(const Answer& answer);
// "operation_mode": "access_reader", "command" (or "unknown").
std::vector<AnswerField> OperationModeFields(const Answer& answer);
std::vector<AnswerField> DeviceNameFields(const Answer& answer);

} // namespace ops

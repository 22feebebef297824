// Templates moved between the module and the host: read, write, the enrolment and feature
// data, and the two commands that match a downloaded template against a captured finger.
// A template record is the model's template size + 2 bytes, as a .fpt file holds it.
#pragma once

#include <cstdint>
#include <vector>

#include "ops/Answer.h"
#include "ops/Command.h"

struct ModuleSession;

namespace ops {

using TemplateRecord = std::vector<std::uint8_t>;

// Read Template of slot into *record (the whole record, sized by the model's rule), only when
// the answer is Done. Refused carries the module's reason; an announced size the buffers
// cannot hold is Refused with RESULT_INVALID_PARAMETER and the rest of the transfer drained.
Answer ReadTemplate(ModuleSession& session, int slot, TemplateRecord* record);

// Write Template of record into slot. A record shorter than the model's record, or one the
// model cannot take, is not sent (Refused with RESULT_INVALID_PARAMETER, nothing written).
Answer WriteTemplate(ModuleSession& session, int slot, const TemplateRecord& record);

// Get Enroll Data (after Enroll And Store in RAM) and Get Feature Data of Captured FP (waits for
// a finger; onAnswer sees the progress answers): the record on Done.
Answer GetEnrollData(ModuleSession& session, TemplateRecord* record);
Answer GetFeatureData(ModuleSession& session, TemplateRecord* record, const AnswerCallback& onAnswer);

// Verify Downloaded Feature with Captured FP against record; Identify Downloaded Feature with
// Captured FP for two records (the module answers "downloaded" first, then its verdict).
Answer VerifyDownloadedFeature(ModuleSession& session, const TemplateRecord& record,
                               const AnswerCallback& onAnswer);
Answer IdentifyDownloadedFeature(ModuleSession& session, const TemplateRecord& first,
                                 const TemplateRecord& second, const AnswerCallback& onAnswer);

// The record size the model takes now (template size + 2).
std::size_t RecordSize(const ModuleSession& session);

} // namespace ops

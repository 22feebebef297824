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
// The session's template size is the one the transfer set (TemplateSize.h). A slot outside
// 0..65535 is Refused with RESULT_INVALID_TEMPLATE_NO and nothing sent; the range of the model
// is the caller's check (CheckParam).
Answer ReadTemplate(ModuleSession& session, int slot, TemplateRecord* record);

// Write Template of record into slot: the command announces the record length, then the data
// packets carry the template number and the record (on a PLX model in 498-byte slices). A
// record shorter than the model's record, or one the model cannot take, is not sent (Refused
// with RESULT_INVALID_PARAMETER, nothing written; PlanRecord in TemplateSize.h says why). On
// the other models a longer record goes out cut to the record in force; on a PLX model the
// record's length sets the session's template size, as loading its file does in the window.
Answer WriteTemplate(ModuleSession& session, int slot, const TemplateRecord& record);

// Get Enroll Data (after Enroll And Store in RAM) and Get Feature Data of Captured FP (waits for
// a finger; onAnswer sees progress answers, should the module send any, and returning false
// stops): the record on Done. A finger wait ended by CancelCommand is the module's Refused
// answer (RESULT_CANCELLED); the cancel's own answer is taken off the line.
Answer GetEnrollData(ModuleSession& session, TemplateRecord* record);
Answer GetFeatureData(ModuleSession& session, TemplateRecord* record, const AnswerCallback& onAnswer);

// Verify Downloaded Feature with Captured FP against record; Identify Downloaded Feature with
// Captured FP for two records (the module answers "downloaded" first, then its verdict after
// the finger; with a finger already on the sensor the verdict comes at once). onAnswer sees the
// module's acceptance of the command (the finger prompt is due) and Identify's "downloaded";
// returning false stops (Stopped). The PLX models lack both: Unsupported, nothing sent. A
// record the model cannot take is Refused with RESULT_INVALID_PARAMETER, nothing sent.
Answer VerifyDownloadedFeature(ModuleSession& session, const TemplateRecord& record,
                               const AnswerCallback& onAnswer);
Answer IdentifyDownloadedFeature(ModuleSession& session, const TemplateRecord& first,
                                 const TemplateRecord& second, const AnswerCallback& onAnswer);

// The record size the model takes now (template size + 2). Defined with the size rules in
// TemplateSize.cpp.
std::size_t RecordSize(const ModuleSession& session);

} // namespace ops

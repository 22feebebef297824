// Templates moved between the module and the host: read, write, the enrolment and feature
// data, and the two commands that match a downloaded template against a captured finger.
// A template record is the model's template size + 2 bytes, as a .fpt file holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ops/Answer.h"
#include "ops/Command.h"

struct ModuleSession;

namespace ops {

using TemplateRecord = std::vector<std::uint8_t>;

// Optional hooks for a caller that shows each packet before it goes out (the window's packet
// view). Each runs on the transfer's thread with the packet standing in the session's packet
// buffer, and must not run an exchange on the session.
struct TransferHooks
{
    std::function<void()> onCommand;   // the command packet goes out next
    std::function<void()> onFirstData; // the first data packet of a sending transfer goes out next
    // A receiving transfer's first answer accepted the command and announced a size the buffers
    // hold: its data phase comes next.
    std::function<void()> onAccepted;
};

// Every phase of a template transfer goes on only when the whole RET word of the answer before
// it is 0; an answer with RET's low byte 0 and its high byte set ends the transfer as Refused
// (wRet holds the word).

// Read Template of slot into *record (the whole record, sized by the model's rule), only when
// the answer is Done. Refused carries the module's reason; an announced size the buffers
// cannot hold is Refused with RESULT_INVALID_PARAMETER and the rest of the transfer drained
// (TakeAnnouncedSize). The session's template size is the one the transfer set
// (TemplateSize.h). A slot outside 0..65535 is Refused with RESULT_INVALID_TEMPLATE_NO and
// nothing sent; the range of the model is the caller's check (CheckParam).
Answer ReadTemplate(ModuleSession& session, int slot, TemplateRecord* record,
                    const TransferHooks& hooks = {});

// Write Template of record into slot: the command announces the record length, then the data
// packets carry the template number and the record (on a PLX model in 498-byte slices). A
// record shorter than the model's record, or one the model cannot take, is not sent (Refused
// with RESULT_INVALID_PARAMETER, nothing written; PlanRecord in TemplateSize.h says why). On
// the other models a longer record goes out cut to the record in force; on a PLX model the
// record's length sets the session's template size, as loading its file does in the window.
Answer WriteTemplate(ModuleSession& session, int slot, const TemplateRecord& record,
                     const TransferHooks& hooks = {});

// Get Enroll Data (after Enroll And Store in RAM) and Get Feature Data of Captured FP: the record
// on Done. The module's first answer announces the record (for Get Feature Data once a finger
// has been captured); it sends no progress answers for these, so Get Feature Data's onAnswer is
// never called and a DAT that reads like one is taken as the size it says. A finger wait ended
// by CancelCommand is the module's Refused answer (RESULT_CANCELLED); the cancel's own answer is
// taken off the line.
Answer GetEnrollData(ModuleSession& session, TemplateRecord* record, const TransferHooks& hooks = {});
Answer GetFeatureData(ModuleSession& session, TemplateRecord* record, const AnswerCallback& onAnswer,
                      const TransferHooks& hooks = {});

// Verify Downloaded Feature with Captured FP against record; Identify Downloaded Feature with
// Captured FP for two records (the module answers "downloaded" first, then its verdict after
// the finger; with a finger already on the sensor the verdict comes at once). onAnswer sees the
// module's acceptance of the command (the finger prompt is due) and Identify's "downloaded";
// returning false stops (Stopped). The PLX models lack both: Unsupported, nothing sent. A
// record the model cannot take is Refused with RESULT_INVALID_PARAMETER, nothing sent. hooks'
// onFirstData runs before each record's first data packet (Identify's twice).
Answer VerifyDownloadedFeature(ModuleSession& session, const TemplateRecord& record,
                               const AnswerCallback& onAnswer, const TransferHooks& hooks = {});
Answer IdentifyDownloadedFeature(ModuleSession& session, const TemplateRecord& first,
                                 const TemplateRecord& second, const AnswerCallback& onAnswer,
                                 const TransferHooks& hooks = {});

// The single phases, for a caller that runs them one at a time on its own exchanges (the
// window's worker steps of the three feature commands).
//
// The answer that opens a receiving transfer (Read Template, Get Enroll Data, Get Feature Data)
// stands in the session's packet buffer with RET 0: takes the template size it announces
// (ReceivedTemplateSize). False when the buffers cannot hold that size: the answer is then
// rewritten there as a refusal with RESULT_INVALID_PARAMETER, what the module still sends of
// the transfer is dropped, and the size in force stays.
bool TakeAnnouncedSize(ModuleSession& session, std::uint16_t code);
// Puts recordBytes of record into the session's template buffer, where the sending data phase
// takes the later packets from, and builds the first data packet of code in the packet buffer:
// Write Template's led by the template number (index; on a PLX model the first 498-byte slice),
// Identify's by the record's index (1 or 2), Verify's the record alone (index unused).
// recordBytes is the one CanSendTemplate has allowed; the packet never reaches past a buffer.
void BuildFirstDataPacket(ModuleSession& session, std::uint16_t code, const std::uint8_t* record,
                          std::size_t recordBytes, std::uint16_t index);

// The record size the model takes now (template size + 2). Defined with the size rules in
// TemplateSize.cpp.
std::size_t RecordSize(const ModuleSession& session);

} // namespace ops

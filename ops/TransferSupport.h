// What the template, image and bulk transfers of ops share: answers made on the host's side,
// the refusal of a transfer the buffers cannot take, and the cancel's own answer. Internal to
// ops; every function works on the session it is given.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ops/Answer.h"
#include "ops/RecordWriter.h"

struct ModuleSession;

namespace ops {
struct BulkResult;
}

namespace ops::detail {

// A request refused before anything was sent: RET 1 and result in DAT, no packets.
Answer LocalRefusal(std::uint16_t code, std::uint8_t result);
// A command the connected model lacks, refused before anything was sent.
Answer LocalUnsupported(std::uint16_t code);

// The 24-byte command packet standing in the session's packet buffer.
std::vector<std::uint8_t> CommandPacket(const ModuleSession& session);

// The answer standing in the packet buffer after an exchange that passed its checks, with the
// command packet that started it.
Answer Current(const ModuleSession& session, std::uint16_t code,
               const std::vector<std::uint8_t>& command);

// The exchange failed: its message (the session's last one) as the reason.
Answer CommunicationFailure(ModuleSession& session, std::uint16_t code,
                            const std::vector<std::uint8_t>& command);

// The command phase (the 24-byte answer to the command packet) failed: Unsupported when that
// answer has RCM 0x160, else CommunicationFailure.
Answer CommandPhaseFailure(ModuleSession& session, std::uint16_t code,
                           const std::vector<std::uint8_t>& command);

// Rewrites the answer in the packet buffer as a refusal with Invalid Parameter and drops what
// the module still sends of the transfer, so that the next command starts on an empty line.
Answer RefuseTransfer(ModuleSession& session, std::uint16_t code,
                      const std::vector<std::uint8_t>& command);

// After the last answer of a command that waits for a finger: when another thread wrote FP
// CANCEL meanwhile (CancelCommand), its own answer follows; take it off the line into
// answer.cancel (TakeCancelReply).
void TakeCancelAnswer(ModuleSession& session, Answer& answer);

// The bulk transfers' small pieces: the module's words for a refused Read or Write Template
// (with the duplicate's number), and whether a stop was asked for.
std::string RefusalReason(const Answer& answer);
bool StopRequested(const std::atomic<bool>* stop);

// The records the writer could not keep were counted as saved when they were handed over: they
// move from result.moved to result.notMoved (kept in template order), each with its reason.
void MarkNotSaved(BulkResult& result, const std::vector<RecordWriter::Failure>& failures);

} // namespace ops::detail

/*
 * Runs a command exchange with the module and sorts its answers. RunCommand sends one command
 * packet, then keeps reading answers as long as WaitsForFurtherAnswer says more will come, handing
 * each intermediate answer to the caller. WaitsForFurtherAnswer decides this from the row's
 * FurtherAnswers column. The prompt helpers name progress answers for display and scripts.
 * CancelCommand and TakeCancelReply share session.bCancelSent: the first writes FP CANCEL and
 * raises the flag, the second lowers it and reads the one answer that cancel draws.
 */
#include "ops/Command.h"

#include <algorithm>
#include <cstring>

#include "ops/Catalog.h"
#include "ops/TransferSupport.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"
#include "serial/Serial.h"

namespace ops {

bool IsProgress(std::uint16_t wDat)
{
    return wDat >= PROGRESS_INPUT_FINGER && wDat <= PROGRESS_RELEASE_FINGER;
}

PromptKind PromptKindOf(const Answer& answer)
{
    // Progress codes map in order, from PROGRESS_INPUT_FINGER on, onto the four kinds; a failure
    // whose low byte is the bad-quality result is a capture-again prompt.
    if (answer.Ok() && IsProgress(answer.wDat)) {
        static const PromptKind kinds[] = {PromptKind::InputFinger, PromptKind::TwoMore,
                                           PromptKind::OneMore, PromptKind::ReleaseFinger};
        return kinds[answer.wDat - PROGRESS_INPUT_FINGER];
    }
    if (!answer.Ok() && (answer.wDat & 0xFF) == RESULT_BAD_QUALITY)
        return PromptKind::CaptureAgain;
    return PromptKind::Other;
}

const char* PromptKindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::InputFinger: return "input_finger";
    case PromptKind::TwoMore: return "two_more";
    case PromptKind::OneMore: return "one_more";
    case PromptKind::ReleaseFinger: return "release_finger";
    case PromptKind::CaptureAgain: return "capture_again";
    case PromptKind::Other: break;
    }
    return "other";
}

bool EndsIdentifyFree(std::uint8_t resultCode)
{
    return resultCode == RESULT_NOT_AUTHORIZED || resultCode == RESULT_CANCELLED ||
           resultCode == RESULT_INVALID_OPERATION_MODE || resultCode == RESULT_ALL_TEMPLATES_EMPTY;
}

// A code with no row never waits.
bool WaitsForFurtherAnswer(std::uint16_t code, bool bSuccess, std::uint16_t wDat)
{
    const CatalogRow* row = CommandRowOfCode(code);
    switch (row ? row->further : FurtherAnswers::None) {
    case FurtherAnswers::None:
        return false;
    case FurtherAnswers::AfterRelease:
        return bSuccess && wDat == PROGRESS_RELEASE_FINGER;
    case FurtherAnswers::Progress:
        // A bad-quality image makes the module capture again.
        return (bSuccess && IsProgress(wDat)) || (!bSuccess && wDat == RESULT_BAD_QUALITY);
    case FurtherAnswers::UntilEnded:
        // Identify Free goes on after every success, and after any failure whose low byte is not
        // one of EndsIdentifyFree's four results.
        return bSuccess || !EndsIdentifyFree(static_cast<std::uint8_t>(wDat & 0xFF));
    case FurtherAnswers::AfterDownload:
        return bSuccess && (wDat & 0xFF) == PROGRESS_DOWNLOADED;
    }
    return false;
}

// Truncates to 16 bits and puts the low byte first: 300 gives {0x2C, 0x01} and -1 gives {0xFF,
// 0xFF}.
std::vector<std::uint8_t> WordParam(int value)
{
    const auto word = static_cast<std::uint16_t>(value);
    return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

Answer RunCommand(ModuleSession& session, std::uint16_t code,
                  const std::vector<std::uint8_t>& params, const AnswerCallback& onAnswer)
{
    BuildCommandPacket(session.packetBuf, code, params.data(), params.size());
    // Copies the sent packet out of packetBuf, which the answer reads reuse, so every answer
    // carries the bytes of its command.
    const std::vector<std::uint8_t> command(session.packetBuf, session.packetBuf + CMD_PACKET_SIZE);
    session.strLastMessage.clear();
    bool ok = SendCommand(session, code);
    for (;;) {
        if (!ok)
            return detail::CommandPhaseFailure(session, code, command);
        Answer answer = AnswerFromPacket(session, code);
        answer.command = command;
        if (answer.outcome == Outcome::Unsupported ||
            !WaitsForFurtherAnswer(code, answer.Ok(), answer.wDat)) {
            detail::TakeCancelAnswer(session, answer);
            return answer;
        }
        // onAnswer returning false stops at once and marks the answer Stopped; with no onAnswer,
        // every intermediate answer is read and dropped.
        if (onAnswer && !onAnswer(answer)) {
            answer.outcome = Outcome::Stopped;
            return answer;
        }
        std::memset(session.packetBuf, 0, sizeof session.packetBuf);
        ok = ReceiveAck(session, code);
    }
}

bool CancelCommand(ModuleSession& session)
{
    std::uint8_t packet[PACKET_BUF_SIZE];
    BuildCommandPacket(packet, CMD_FP_CANCEL);
    session.bCancelSent = true;
    // A nonzero Write result counts as failure, and the flag is lowered again so TakeCancelReply
    // will not read an answer that was never drawn.
    if (session.Port().Write(packet, CMD_PACKET_SIZE, nullptr, TIMEOUT_STANDARD)) {
        session.bCancelSent = false;
        return false;
    }
    if (session.observer)
        session.observer(true, packet, CMD_PACKET_SIZE);
    return true;
}

CancelReply TakeCancelReply(ModuleSession& session)
{
    CancelReply reply;
    // exchange takes the flag exactly once, so only one caller reads the cancel's answer; with no
    // cancel pending, the reply comes back empty with bSent false.
    if (!session.bCancelSent.exchange(false))
        return reply;
    reply.bSent = true;
    std::uint8_t packet[PACKET_BUF_SIZE];
    std::uint32_t count = 0;
    session.Port().Read(packet, CMD_PACKET_SIZE, &count, TIMEOUT_STANDARD);
    // A short or timed-out read keeps only the bytes that came, possibly none, while bSent stays
    // true.
    count = std::min<std::uint32_t>(count, CMD_PACKET_SIZE);
    if (count > 0 && session.observer)
        session.observer(false, packet, count);
    reply.packet.assign(packet, packet + count);
    return reply;
}

} // namespace ops

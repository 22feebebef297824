/*
 * Builds the Answer values that the transfers return when they stop short of a normal result.
 * Current decodes the session's packet buffer through AnswerFromPacket and attaches the command
 * bytes. CommandPhaseFailure and RefuseTransfer both end in Current or CommunicationFailure. Both
 * failure paths clear bCancelSent.
 */
#include "ops/TransferSupport.h"

#include "ops/Command.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"

namespace ops::detail {

Answer LocalRefusal(std::uint16_t code, std::uint8_t result)
{
    Answer answer;
    answer.outcome = Outcome::Refused;
    answer.wCode = code;
    // RET 1 marks a refusal in the same way as the module's own answers do, with the result code
    // in DAT; every other field keeps its default.
    answer.wRet = 1;
    answer.wDat = result;
    return answer;
}

Answer LocalUnsupported(std::uint16_t code)
{
    Answer answer;
    answer.outcome = Outcome::Unsupported;
    answer.wCode = code;
    return answer;
}

std::vector<std::uint8_t> CommandPacket(const ModuleSession& session)
{
    // Copies the first CMD_PACKET_SIZE bytes, so it has to be taken while the buffer still holds
    // the command, because Current later reads the answer from the same buffer.
    return {session.packetBuf, session.packetBuf + CMD_PACKET_SIZE};
}

Answer Current(const ModuleSession& session, std::uint16_t code,
               const std::vector<std::uint8_t>& command)
{
    Answer answer = AnswerFromPacket(session, code);
    answer.command = command;
    return answer;
}

Answer CommandPhaseFailure(ModuleSession& session, std::uint16_t code,
                           const std::vector<std::uint8_t>& command)
{
    // An answer with RCM 0x160 fails the check against code: the module lacks the command.
    if (GetWord(session.packetBuf, OFF_CMD) == CMD_UNSUPPORTED) {
        // Cleared here as well, so that no cancel reply is awaited after an answer that only
        // reports the missing command.
        session.bCancelSent = false;
        return Current(session, code, command);
    }
    return CommunicationFailure(session, code, command);
}

Answer CommunicationFailure(ModuleSession& session, std::uint16_t code,
                            const std::vector<std::uint8_t>& command)
{
    Answer answer;
    answer.outcome = Outcome::Communication;
    answer.wCode = code;
    answer.reason = session.strLastMessage;
    answer.command = command;
    session.bCancelSent = false; // the line is in no state to read the cancel's answer from
    return answer;
}

Answer RefuseTransfer(ModuleSession& session, std::uint16_t code,
                      const std::vector<std::uint8_t>& command)
{
    // The buffer is rewritten in place before Current decodes it, so the answer comes out as RET 1
    // with Invalid Parameter whatever the module had put there.
    SetWord(session.packetBuf, OFF_RET, 1);
    SetWord(session.packetBuf, OFF_RESP_DAT, RESULT_INVALID_PARAMETER);
    DiscardUntilQuiet(session.Port());
    return Current(session, code, command);
}

void TakeCancelAnswer(ModuleSession& session, Answer& answer)
{
    answer.cancel = TakeCancelReply(session);
}

std::string RefusalReason(const Answer& answer)
{
    std::string text = GetErrorMessage(answer.wDat);
    // Only a duplicate gets a suffix: with wDat2 = 17 the text ends in " 17".
    if (answer.wDat == RESULT_DUPLICATED_ID)
        text += " " + std::to_string(answer.wDat2);
    return text;
}

bool StopRequested(const std::atomic<bool>* stop)
{
    // A null pointer means the caller offers no way to stop, so the result is false.
    return stop && stop->load();
}

} // namespace ops::detail

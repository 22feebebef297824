/*
 * Turns an exchange that passed its checks, standing in the session's packet buffer, into an
 * Answer, and names outcomes for logs and JSON.
 */
#include "ops/Answer.h"

#include <algorithm>

#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"

namespace ops {

Answer AnswerFromPacket(const ModuleSession& session, std::uint16_t code)
{
    const std::uint8_t* packet = session.packetBuf;
    Answer answer;
    answer.wCode = code;
    // An answer whose command word is CMD_UNSUPPORTED counts as Unsupported and leaves wRet at 0.
    // Otherwise RET 0 is Done and any other value is Refused.
    if (GetWord(packet, OFF_CMD) == CMD_UNSUPPORTED) {
        answer.outcome = Outcome::Unsupported;
    } else {
        answer.wRet = packet[OFF_RET];
        answer.outcome = answer.wRet == 0 ? Outcome::Done : Outcome::Refused;
    }
    answer.wDat = GetWord(packet, OFF_RESP_DAT);
    answer.wDat2 = GetWord(packet, OFF_RESP_DAT2);
    std::size_t size = CMD_PACKET_SIZE;
    // A data packet is kept at its LEN field, capped at MAX_DATA_PACKET_LEN, plus 8 bytes; for
    // example, LEN 10 keeps 18 bytes. Other packets keep CMD_PACKET_SIZE bytes.
    if (GetWord(packet, OFF_PREFIX) == PREFIX_RCM_DATA)
        size = std::min<std::size_t>(GetWord(packet, OFF_LEN), MAX_DATA_PACKET_LEN) + 8;
    answer.response.assign(packet, packet + size);
    return answer;
}

bool CancelReply::Whole() const
{
    return packet.size() == CMD_PACKET_SIZE;
}

const char* OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return "done";
    case Outcome::Refused:
        return "refused";
    case Outcome::Unsupported:
        return "unsupported";
    case Outcome::Communication:
        return "communication_failure";
    case Outcome::Stopped:
        return "stopped";
    }
    // Reached only for a value outside the enum.
    return "unknown";
}

} // namespace ops

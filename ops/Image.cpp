#include "ops/Image.h"

#include <cstring>

#include "data/LineDrain.h"
#include "ops/TransferSupport.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"

namespace ops {

Answer UpImage(ModuleSession& session, FingerImage* image, const AnswerCallback& onAnswer,
               const ImageProgress& progress)
{
    constexpr std::uint16_t code = CMD_UP_IMAGE;
    session.strLastMessage.clear();
    BuildCommandPacket(session.packetBuf, code);
    const std::vector<std::uint8_t> command = detail::CommandPacket(session);
    if (!SendCommand(session, code))
        return detail::CommunicationFailure(session, code, command);
    Answer answer = detail::Current(session, code, command);
    if (!answer.Ok()) {
        detail::TakeCancelAnswer(session);
        return answer;
    }

    const int width = answer.wDat;
    const int height = answer.wDat2;
    const std::size_t total = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (total == 0 || total > MAX_IMAGE_BYTES)
        return detail::RefuseTransfer(session, code, command);
    if (onAnswer && !onAnswer(answer)) {
        // The module sends the image regardless; it is dropped.
        DiscardRefusedTransfer(session.Port());
        answer.outcome = Outcome::Stopped;
        return answer;
    }

    // No data packet of the image may be longer than a template packet of the model.
    const long longestLen = static_cast<long>(session.nTemplatePacketLen) + 2;
    std::vector<std::uint8_t> pixels(total);
    std::size_t received = 0;
    for (;;) {
        if (!ReceiveDataAck(session, code))
            return detail::CommunicationFailure(session, code, command);
        answer = detail::Current(session, code, command);
        if (!answer.Ok()) {
            detail::TakeCancelAnswer(session); // the module may end the image on FP CANCEL
            return answer;
        }
        const long len = GetWord(session.packetBuf, OFF_LEN);
        const long bytes = len - 2;
        if (len > longestLen || bytes < 0 || static_cast<std::size_t>(bytes) > total - received)
            return detail::RefuseTransfer(session, code, command);
        std::memcpy(pixels.data() + received, session.packetBuf + OFF_RESP_DAT,
                    static_cast<std::size_t>(bytes));
        received += static_cast<std::size_t>(bytes);
        if (progress)
            progress(received, total);
        if (received == total)
            break;
    }
    image->nWidth = width;
    image->nHeight = height;
    image->pixels = std::move(pixels);
    return answer;
}

} // namespace ops

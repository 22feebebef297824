#include "ops/Image.h"

#include <algorithm>
#include <cstring>

#include "protocol/Exchange.h"
#include "ops/TransferSupport.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"

namespace ops {

namespace {

// Where the pixels of an accepted image go: room for total bytes.
using PixelTarget = std::function<std::uint8_t*(std::size_t total)>;

// The whole transfer: an image of more than limit bytes is refused. *width and *height are the
// module's announcement once it has accepted.
Answer Receive(ModuleSession& session, std::size_t limit, const AnswerCallback& onAnswer,
               const PixelTarget& target, const ImageProgress& progress, int* width, int* height)
{
    constexpr std::uint16_t code = CMD_UP_IMAGE;
    session.strLastMessage.clear();
    BuildCommandPacket(session.packetBuf, code);
    const std::vector<std::uint8_t> command = detail::CommandPacket(session);
    if (!SendCommand(session, code))
        return detail::CommandPhaseFailure(session, code, command);
    Answer answer = detail::Current(session, code, command);
    if (!answer.Ok()) {
        detail::TakeCancelAnswer(session, answer);
        return answer;
    }

    *width = answer.wDat;
    *height = answer.wDat2;
    if (onAnswer && !onAnswer(answer)) {
        // The module sends the image regardless; it is dropped.
        DiscardUntilQuiet(session.Port());
        answer.outcome = Outcome::Stopped;
        return answer;
    }
    const std::size_t total = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height);
    if (total == 0 || total > limit)
        return detail::RefuseTransfer(session, code, command);

    // No data packet of the image may be longer than a template packet of the model.
    const long longestLen = static_cast<long>(session.nTemplatePacketLen) + 2;
    std::uint8_t* const pixels = target(total);
    std::size_t received = 0;
    for (;;) {
        if (!ReceiveDataAck(session, code))
            return detail::CommunicationFailure(session, code, command);
        answer = detail::Current(session, code, command);
        if (!answer.Ok()) {
            detail::TakeCancelAnswer(session, answer); // the module may end the image on FP CANCEL
            return answer;
        }
        const long len = GetWord(session.packetBuf, OFF_LEN);
        const long bytes = len - 2;
        if (len > longestLen || bytes < 0 || static_cast<std::size_t>(bytes) > total - received)
            return detail::RefuseTransfer(session, code, command);
        std::memcpy(pixels + received, session.packetBuf + OFF_RESP_DAT,
                    static_cast<std::size_t>(bytes));
        received += static_cast<std::size_t>(bytes);
        if (progress)
            progress(received, total);
        if (received == total)
            return answer;
    }
}

} // namespace

Answer UpImage(ModuleSession& session, FingerImage* image, const AnswerCallback& onAnswer,
               const ImageProgress& progress)
{
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    const Answer answer = Receive(
        session, MAX_IMAGE_BYTES, onAnswer,
        [&pixels](std::size_t total) {
            pixels.resize(total);
            return pixels.data();
        },
        progress, &width, &height);
    if (answer.Ok()) {
        image->nWidth = width;
        image->nHeight = height;
        image->pixels = std::move(pixels);
    }
    return answer;
}

Answer UpImageInto(ModuleSession& session, std::uint8_t* buffer, std::size_t capacity,
                   const AnswerCallback& onAnswer, const ImageProgress& progress)
{
    int width = 0;
    int height = 0;
    return Receive(
        session, std::min(capacity, MAX_IMAGE_BYTES), onAnswer,
        [buffer](std::size_t) { return buffer; }, progress, &width, &height);
}

} // namespace ops

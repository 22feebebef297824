// Up Image: the module captures a finger and sends its grey image in response data packets.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ops/Answer.h"
#include "ops/Command.h"

struct ModuleSession;

namespace ops {

constexpr std::size_t MAX_IMAGE_BYTES = 240000;

struct FingerImage
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<std::uint8_t> pixels; // one byte per pixel, first row first, no padding
};

// Called after every data packet: image bytes received so far of total.
using ImageProgress = std::function<void(std::size_t received, std::size_t total)>;

// Receives the image on Done (image is left alone otherwise). onAnswer sees the module's
// acceptance (width in wDat, height in wDat2) before anything of it is checked or received;
// returning false drops the image (Stopped). An image of no pixel or larger than
// MAX_IMAGE_BYTES, a data packet longer than the model's template packet (LEN above
// nTemplatePacketLen + 2), or packets beyond width x height, are Refused with
// RESULT_INVALID_PARAMETER and the rest drained. A finger wait ended by CancelCommand is the
// module's Refused answer.
Answer UpImage(ModuleSession& session, FingerImage* image, const AnswerCallback& onAnswer,
               const ImageProgress& progress);

// The same into a buffer of the caller's of capacity bytes (an image larger than capacity is
// refused as one larger than MAX_IMAGE_BYTES is), for a caller that keeps the image in a buffer
// of its own (the window's): each data packet's pixels are copied to their place as the packet
// is accepted, so after a refusal or a failure the packets accepted before it are there. The
// dimensions are those onAnswer sees.
Answer UpImageInto(ModuleSession& session, std::uint8_t* buffer, std::size_t capacity,
                   const AnswerCallback& onAnswer, const ImageProgress& progress);

} // namespace ops

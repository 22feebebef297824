// Running one command of the catalogue to its end: the command packet, the answer under the
// command's time-out, and for the finger commands every further answer (progress, a new capture
// after a bad image, Identify Free's run of verdicts), reported through a callback as it comes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ops/Answer.h"

struct ModuleSession;

namespace ops {

// Called for every answer but the last (progress values, a bad image before the next capture,
// Identify Free's verdicts); return false to stop waiting (the caller then sends FP CANCEL
// with CancelCommand, or closes the port).
using AnswerCallback = std::function<bool(const Answer&)>;

// Builds the command packet for code with params (LEN = params.size()) in the session's packet
// buffer, sends it and receives answers until the command is finished. Not for the commands
// with a data phase (see Templates.h and Image.h).
Answer RunCommand(ModuleSession& session, std::uint16_t code,
                  const std::vector<std::uint8_t>& params, const AnswerCallback& onAnswer);

// A 16-bit parameter (a template number, a level, a rate's row) as the command's two parameter
// bytes, low byte first.
std::vector<std::uint8_t> WordParam(int value);

// True when code's answer (ok, dat) is followed by a further answer of the same command.
bool WaitsForFurtherAnswer(std::uint16_t code, bool bSuccess, std::uint16_t wDat);
// True for the progress values of a success answer ("Input your finger" .. "Release your finger").
bool IsProgress(std::uint16_t wDat);
// Identify Free runs on until one of these result codes.
bool EndsIdentifyFree(std::uint8_t resultCode);

// What a further answer asks of the person at the sensor.
enum class PromptKind
{
    InputFinger,   // place a finger
    TwoMore,       // enrolment: two more placements
    OneMore,       // enrolment: one more placement
    ReleaseFinger, // lift the finger
    CaptureAgain,  // the image was poor: the module captures again
    Other,         // any other further answer (Identify Free's verdicts)
};
PromptKind PromptKindOf(const Answer& answer);
// The kind's name for scripts, the same in the command line's JSON and the library:
// "input_finger", "two_more", "one_more", "release_finger", "capture_again", "other".
const char* PromptKindName(PromptKind kind);

// From another thread while RunCommand waits for a finger: writes FP CANCEL from a buffer of
// its own. The waiting command then ends with the module's "cancelled" answer; RunCommand reads
// the cancel's own answer after it. False when the write failed.
bool CancelCommand(ModuleSession& session);

// After the last answer of a command: when CancelCommand wrote FP CANCEL meanwhile, reads the
// cancel's own answer (24 bytes under the standard time-out, not checked: whatever the module
// says, the command has ended); otherwise returns at once with bSent false.
CancelReply TakeCancelReply(ModuleSession& session);

} // namespace ops

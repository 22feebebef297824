// The outcome of one command as the operations layer returns it: whether the exchange worked,
// and the module's answer as plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ModuleSession;

namespace ops {

// FP CANCEL written by CancelCommand while a command ran, and the cancel's own answer.
struct CancelReply
{
    bool bSent = false;               // the cancel went out while the command ran
    std::vector<std::uint8_t> packet; // its answer as read, unchecked: 24 bytes when whole

    bool Whole() const;
};

enum class Outcome
{
    Done,          // the module answered with success (RET 0)
    Refused,       // the module answered with failure (RET != 0); dat holds the result code
    Unsupported,   // the module does not know the command (RCM 0x160)
    Communication, // no valid answer: write failed, time-out, bad checksum, port gone
    Stopped,       // ended on request (a stop or FP CANCEL from the caller) before its answer
};

struct Answer
{
    Outcome outcome = Outcome::Communication;
    std::uint16_t wCode = 0; // the command's code
    std::uint16_t wRet = 0;
    std::uint16_t wDat = 0;
    std::uint16_t wDat2 = 0;
    std::string reason;                  // for Communication: the message the exchange gave
    std::vector<std::uint8_t> command;   // the command packet as sent
    std::vector<std::uint8_t> response;  // the last answer packet as received (whole)
    CancelReply cancel;                  // a cancel written meanwhile and its answer

    bool Ok() const { return outcome == Outcome::Done; }
};

// The answer standing in the session's packet buffer after an exchange that passed its checks.
Answer AnswerFromPacket(const ModuleSession& session, std::uint16_t code);

// Readable form of an outcome for logs and JSON ("done", "refused", ...).
const char* OutcomeName(Outcome outcome);

} // namespace ops

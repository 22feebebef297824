// The blocking request/response exchange with the module on one session, and its data phases.
//
// All four operations take the session and the code of the command in progress and return true
// when every packet received passed CheckPacket (or a data phase was abandoned by FP CANCEL: a
// complete response data packet with RCM 0x130 that passes the check), false after a
// communication failure, which they have already reported through the session's reporter, or
// after a failed check. A damaged packet that reads 0x130 in its RCM field ends the data phase
// with false; what the module still sends is dropped. None of them looks at RET. Only one
// exchange runs on a session at a time; the caller picks the thread.
//
// A data phase grows the session's nTemplateSize (by 2 per packet, or to the count received on
// the PLX models) but never past TEMPLATE_BUF_SIZE - 2, so that the record of nTemplateSize + 2
// bytes always lies inside its templateBuf.
//
// A read or write ended by CancelPendingIo or Close (how a waiting worker is stopped) ends the
// operation with false and shows nothing. An answer shorter than its packet fails the check.
// A response data packet whose LEN exceeds MAX_DATA_PACKET_LEN, or whose data would run past
// templateBuf, is refused without being stored: what the module still sends is read and
// dropped until the line is quiet for 100 ms, and the operation returns false.
#pragma once

#include <chrono>
#include <cstdint>

#include "protocol/Commands.h"

class CSerial;
struct ModuleSession;

// On a session: its port, its packet and template buffers, its model parameters; messages go
// to its reporter (and into its strLastMessage), packets to its observer.
bool SendCommand(ModuleSession& session, std::uint16_t code);
bool ReceiveAck(ModuleSession& session, std::uint16_t code);
bool SendDataPacket(ModuleSession& session, std::uint16_t code);
bool ReceiveDataAck(ModuleSession& session, std::uint16_t code);

// Time-out of a read of the answer to code (kNoTimeLimit for no limit).
std::chrono::milliseconds GetReadTimeout(const ModuleSession& session, std::uint16_t code,
                                         bool bDataPacket);
// Time-out of writing a command packet for code.
std::chrono::milliseconds GetWriteTimeout(std::uint16_t code);

// Reads and drops what the module still sends after the host has refused or broken off its
// answer, until the line has been quiet for quiet, at most 256 KiB (more than the largest
// image or template transfer), so that the next command finds the port empty. Returns at once
// when the port call is ended by CancelPendingIo or Close. A caller that broke off an exchange
// part-way waits longer than the line's gap: a module may still be busy with a packet (a paced
// simulated module sends each packet whole after its wire time).
void DiscardUntilQuiet(CSerial& port,
                       std::chrono::milliseconds quiet = std::chrono::milliseconds(100));


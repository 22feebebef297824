// One conversation with one module: its port, the packet and template buffers of its exchanges,
// and the model parameters that identification sets and the template transfers rewrite.
//
// Each front end owns its sessions: the window one, on the port it opens; the command line one
// per port, so several modules are driven at once in one process. A session runs one exchange at a time; which thread runs it is the caller's choice,
// and a hand-over between threads must be ordered by the caller (thread start, join, a queued
// call). Only CancelPendingIo on the port may come from another thread at any time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "protocol/Packet.h"
#include "protocol/Report.h"

class CSerial;

constexpr std::size_t TEMPLATE_BUF_SIZE = 20480;
constexpr int DEFAULT_TEMPLATE_SIZE = 496;
constexpr int DEFAULT_MAX_TEMPLATE_NO = 3000;

// Sees every packet the exchange writes (bSent) or reads, whole, as it goes by.
using PacketObserver =
    std::function<void(bool bSent, const std::uint8_t* bytes, std::size_t count)>;

struct ModuleSession
{
    // A session on a port of its own (the command line's).
    ModuleSession();
    // A session on a port owned elsewhere (the window's, a test's stand-in).
    explicit ModuleSession(CSerial& port);
    ~ModuleSession();
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    CSerial& Port() const { return *pPort; }
    // True when strDeviceName is exactly "PLX340T" or "PLX290".
    bool IsPlx() const;
    // Seconds of the module's finger time-out as the exchange sees it (0: no limit).
    int FingerTimeOut() const { return nFingerTimeOut.load(); }

    CSerial* pPort;
    std::unique_ptr<CSerial> pOwnPort; // set when the session owns its port

    std::uint8_t packetBuf[PACKET_BUF_SIZE] = {};
    std::uint8_t templateBuf[TEMPLATE_BUF_SIZE] = {};
    int nTemplateSize = DEFAULT_TEMPLATE_SIZE;
    int nTemplatePacketLen = DEFAULT_TEMPLATE_SIZE + 2;
    int nMaxTemplateNo = DEFAULT_MAX_TEMPLATE_NO;
    std::string strDeviceName; // model name, "" until identified

    // Seconds, 0: no limit. Set by identification and Set Finger Time-Out; read by the exchange
    // on the session's thread, so the owner may set it from another thread at any time.
    std::atomic<int> nFingerTimeOut{0};
    // Where the exchange's communication messages go; null: ReportMessage.
    MessageReporter reporter;
    // The text of the last communication message the exchange gave on this session.
    std::string strLastMessage;
    // Every packet written or read; null: none. Called on the exchange's thread, and on the
    // thread that writes FP CANCEL (CancelCommand), so it must be safe to call from both.
    PacketObserver observer;
    // Set by a thread that wrote FP CANCEL while a command waited; the command's runner then
    // also takes the cancel's own answer off the line.
    std::atomic<bool> bCancelSent{false};
};

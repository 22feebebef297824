#include "protocol/Exchange.h"

#include <algorithm>
#include <cstring>

#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "protocol/Session.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"
#include "serial/Serial.h"

namespace {

constexpr std::chrono::milliseconds kDataWriteTimeout{15000};
// Discarding the rest of a refused data phase stops after this long without a byte.
constexpr std::size_t kDiscardLimit = 256 * 1024;
// The longest time-limited wait for a finger, as it always was (just under 2^32 ms).
constexpr long long kLongestFingerWaitMs = 0xFFFFFFFELL;
// The largest template size whose record (the template and 2 bytes) fits the template buffer.
constexpr int kMaxTemplateSize = static_cast<int>(TEMPLATE_BUF_SIZE) - 2;

void Report(ModuleSession& session, const std::string& text, const std::string& caption)
{
    session.strLastMessage = text;
    if (session.reporter)
        session.reporter(text, caption, MB_ICONWARNING);
    else
        ReportMessage(text, caption, MB_ICONWARNING);
}

void ReportReadFailure(ModuleSession& session)
{
    Report(session, LoadStr(IDS_CHECK_CONNECTION), LoadStr(IDS_COMMUNICATION_ERROR));
}

void Observe(ModuleSession& session, bool bSent, const std::uint8_t* bytes, std::size_t count)
{
    if (session.observer && count > 0)
        session.observer(bSent, bytes, count);
}

// A call ended by CancelPendingIo or Close is how a worker is stopped: nothing is shown.
bool Aborted(const std::error_code& rc)
{
    return rc == SerialError::Aborted;
}

// Where the data of a response data packet sits for the three collecting commands: offset in
// the packet and length. Other codes collect nothing (length 0).
struct DataSlice
{
    std::size_t offset = 0;
    std::size_t length = 0;
    bool collects = false;
};

DataSlice CollectedData(std::uint16_t code, std::uint16_t len)
{
    DataSlice slice;
    if (code == CMD_READ_TEMPLATE) {
        slice.collects = true;
        slice.offset = OFF_RESP_DAT2; // RET, template number, then the template bytes
        slice.length = len > 4 ? len - 4u : 0u;
    } else if (code == CMD_GET_ENROLL_DATA || code == CMD_GET_FEATURE_DATA_OF_CAPTURED_FP) {
        slice.collects = true;
        slice.offset = OFF_RESP_DAT; // RET, then the data bytes
        slice.length = len > 2 ? len - 2u : 0u;
    }
    return slice;
}

} // namespace

void DiscardUntilQuiet(CSerial& port, std::chrono::milliseconds quiet)
{
    std::uint8_t scratch[512];
    std::size_t discarded = 0;
    while (discarded < kDiscardLimit) {
        std::uint32_t got = 0;
        const std::error_code rc = port.Read(scratch, sizeof scratch, &got, quiet);
        discarded += got;
        if (rc || got == 0)
            return;
    }
}

std::chrono::milliseconds GetReadTimeout(const ModuleSession& session, std::uint16_t code,
                                         bool bDataPacket)
{
    switch (GetWaitClass(code, bDataPacket)) {
    case WaitClass::Connect:
        return TIMEOUT_CONNECT;
    case WaitClass::Finger: {
        const long long seconds = session.FingerTimeOut();
        if (seconds <= 0)
            return kNoTimeLimit; // the module waits for a finger without limit
        return std::chrono::milliseconds(std::min((seconds + 1) * 1000, kLongestFingerWaitMs));
    }
    case WaitClass::Standard:
        break;
    }
    return TIMEOUT_STANDARD;
}

std::chrono::milliseconds GetWriteTimeout(std::uint16_t code)
{
    return code == CMD_TEST_CONNECTION ? TIMEOUT_CONNECT : TIMEOUT_STANDARD;
}

bool SendCommand(ModuleSession& session, std::uint16_t code)
{
    std::uint8_t* const packet = session.packetBuf;
    const std::error_code rc =
        session.Port().Write(packet, CMD_PACKET_SIZE, nullptr, GetWriteTimeout(code));
    if (rc) {
        if (!Aborted(rc))
            Report(session, LoadStr(IDS_COMMAND_SEND_FAILED), LoadStr(IDS_COMMUNICATION_ERROR));
        return false;
    }
    Observe(session, true, packet, CMD_PACKET_SIZE);
    return ReceiveAck(session, code);
}

bool ReceiveAck(ModuleSession& session, std::uint16_t code)
{
    std::uint8_t* const packet = session.packetBuf;
    std::uint32_t got = 0;
    const std::error_code rc =
        session.Port().Read(packet, CMD_PACKET_SIZE, &got, GetReadTimeout(session, code, false));
    Observe(session, false, packet, got);
    if (rc) {
        if (!Aborted(rc))
            ReportReadFailure(session);
        return false;
    }
    // A short answer never passes on bytes left over from the command packet.
    return got == CMD_PACKET_SIZE && CheckPacket(packet, PREFIX_RCM, code);
}

bool SendDataPacket(ModuleSession& session, std::uint16_t code)
{
    std::uint8_t* const packet = session.packetBuf;
    std::uint8_t* const templateBuf = session.templateBuf;
    const int templateSize = session.nTemplateSize;
    CSerial& port = session.Port();
    std::size_t sent = 0; // template bytes sent so far
    for (;;) {
        const std::uint16_t len = GetWord(packet, OFF_LEN);
        const bool fits = len <= MAX_DATA_PACKET_LEN; // a LEN beyond the buffer is never sent
        const std::error_code rc =
            fits ? port.Write(packet, len + 8u, nullptr, kDataWriteTimeout) : std::error_code();
        if (!fits || rc) {
            if (!Aborted(rc))
                Report(session, LoadStr(IDS_SEND_FAILED), LoadStr(IDS_COMMUNICATION_ERROR));
            return false;
        }
        Observe(session, true, packet, len + 8u);

        std::size_t dest;
        if (code == CMD_WRITE_TEMPLATE || code == CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP)
            dest = OFF_RESP_DAT; // after the template number / index word
        else if (code == CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP)
            dest = OFF_DAT;
        else
            break;

        // Every packet of the transfer keeps the first one's header and LEN.
        if (len <= 2)
            break; // a packet that carries no template bytes cannot move the transfer on
        const std::size_t chunk = len - 2u;
        sent += chunk;
        if (templateSize < 0 || sent >= static_cast<std::size_t>(templateSize))
            break;
        // The slice past the end of the template comes from the rest of templateBuf, and
        // past the end of templateBuf it is zero.
        const std::size_t available = sent < TEMPLATE_BUF_SIZE ? TEMPLATE_BUF_SIZE - sent : 0;
        const std::size_t copied = std::min(chunk, available);
        if (copied > 0) // templateBuf + sent would point past the buffer otherwise
            std::memcpy(packet + dest, templateBuf + sent, copied);
        std::memset(packet + dest + copied, 0, chunk - copied);
        AddCheckSumTo(packet, false);
    }
    return ReceiveDataAck(session, code);
}

bool ReceiveDataAck(ModuleSession& session, std::uint16_t code)
{
    std::uint8_t* const packet = session.packetBuf;
    std::uint8_t* const templateBuf = session.templateBuf;
    int& templateSize = session.nTemplateSize;
    CSerial& port = session.Port();
    const std::chrono::milliseconds timeout = GetReadTimeout(session, code, true);
    bool bPassed = true;
    std::size_t received = 0; // data bytes collected into templateBuf
    for (;;) {
        std::uint32_t got = 0;
        std::error_code rc = port.Read(packet, DATA_PACKET_HEADER_SIZE, &got, timeout);
        if (rc) {
            Observe(session, false, packet, got);
            if (!Aborted(rc))
                ReportReadFailure(session);
            return false;
        }
        if (got < DATA_PACKET_HEADER_SIZE) {
            Observe(session, false, packet, got);
            // The module paused inside a header: no LEN to frame the packet by.
            DiscardUntilQuiet(port);
            return false;
        }

        const std::uint16_t len = GetWord(packet, OFF_LEN);
        if (len > MAX_DATA_PACKET_LEN) {
            Observe(session, false, packet, DATA_PACKET_HEADER_SIZE);
            // Larger than the packet buffer can hold: refused before its body is read.
            DiscardUntilQuiet(port);
            return false;
        }

        const std::uint32_t bodySize = len + 2u;
        rc = port.Read(packet + DATA_PACKET_HEADER_SIZE, bodySize, &got, timeout);
        Observe(session, false, packet, DATA_PACKET_HEADER_SIZE + got);
        if (Aborted(rc))
            return false;
        // A short or missing body fails the check, whatever the stale bytes behind it say.
        const bool bComplete = !rc && got == bodySize;
        if (bPassed)
            bPassed = bComplete && CheckPacket(packet, PREFIX_RCM_DATA, code);

        if (GetWord(packet, OFF_CMD) == CMD_FP_CANCEL) {
            // The module abandoned the command, if the packet says so soundly. A damaged one
            // cannot be trusted to end the phase well, nor to be the last packet: the phase
            // fails and whatever still comes is dropped.
            if (!bComplete || !CheckPacket(packet, PREFIX_RCM_DATA, CMD_FP_CANCEL)) {
                DiscardUntilQuiet(port);
                return false;
            }
            const std::string cancelled = LoadStr(IDS_ERR_CANCELLED);
            Report(session, cancelled, cancelled);
            return true;
        }

        const DataSlice slice = CollectedData(code, len);
        if (!slice.collects)
            break;
        if (slice.length > TEMPLATE_BUF_SIZE - received) {
            // More data than templateBuf can take: refused, nothing copied.
            DiscardUntilQuiet(port);
            return false;
        }
        std::memcpy(templateBuf + received, packet + slice.offset, slice.length);
        received += slice.length;

        // The record of templateSize + 2 bytes is copied out of templateBuf later: the size
        // never grows past what the buffer holds a record of.
        if (templateSize >= 0 && received < static_cast<std::size_t>(templateSize)) {
            templateSize = std::min(templateSize + 2, kMaxTemplateSize);
            continue;
        }
        if (session.IsPlx())
            templateSize = static_cast<int>(std::min<std::size_t>(received, kMaxTemplateSize));
        break;
    }
    return bPassed;
}


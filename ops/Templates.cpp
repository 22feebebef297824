#include "ops/Templates.h"

#include <algorithm>
#include <cstring>

#include "ops/TemplateSize.h"
#include "ops/TransferSupport.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"

namespace ops {

using detail::CommandPacket;
using detail::CommunicationFailure;
using detail::Current;

namespace {

bool IsProgress(std::uint16_t wDat)
{
    return wDat >= PROGRESS_INPUT_FINGER && wDat <= PROGRESS_RELEASE_FINGER;
}

// The command phase of a receiving transfer, for the command packet standing in the packet
// buffer: sends it, hands progress answers to onAnswer, and sets the session's template size
// from the announcing answer. Returns true when the data phase is to be received; otherwise
// *answer is the answer that ends the command.
bool AnnounceReceive(ModuleSession& session, std::uint16_t code, const AnswerCallback& onAnswer,
                     Answer* answer)
{
    const std::vector<std::uint8_t> command = CommandPacket(session);
    bool ok = SendCommand(session, code);
    for (;;) {
        if (!ok) {
            *answer = CommunicationFailure(session, code, command);
            return false;
        }
        *answer = Current(session, code, command);
        if (!answer->Ok() || !IsProgress(answer->wDat))
            break;
        if (onAnswer && !onAnswer(*answer)) {
            answer->outcome = Outcome::Stopped;
            return false;
        }
        ok = ReceiveAck(session, code);
    }
    if (!answer->Ok())
        return false;
    const long size = ReceivedTemplateSize(session, code, answer->wDat);
    if (!IsHoldableTemplateSize(size)) {
        *answer = detail::RefuseTransfer(session, code, command);
        return false;
    }
    session.nTemplateSize = static_cast<int>(size);
    return true;
}

// A whole receiving transfer (Read Template, Get Enroll Data, Get Feature Data) of the command
// packet standing in the packet buffer; the record on Done.
Answer Receive(ModuleSession& session, std::uint16_t code, TemplateRecord* record,
               const AnswerCallback& onAnswer)
{
    session.strLastMessage.clear();
    const std::vector<std::uint8_t> command = CommandPacket(session);
    Answer answer;
    if (AnnounceReceive(session, code, onAnswer, &answer)) {
        if (!ReceiveDataAck(session, code))
            return CommunicationFailure(session, code, command);
        answer = Current(session, code, command);
        if (answer.Ok()) {
            // The exchange keeps the template size below the buffer; the bound stays here too.
            const std::size_t bytes = std::min(RecordSize(session), TEMPLATE_BUF_SIZE);
            record->assign(session.templateBuf, session.templateBuf + bytes);
        }
    }
    if (answer.outcome != Outcome::Stopped && answer.outcome != Outcome::Communication)
        detail::TakeCancelAnswer(session);
    return answer;
}

// The first data packet of a sending transfer, in the packet buffer: optionally led by a
// 16-bit index, then `bytes` record bytes from the template buffer, and its checksum.
void BuildRecordDataPacket(ModuleSession& session, std::uint16_t code, std::size_t bytes,
                           bool withIndex, std::uint16_t index)
{
    std::uint8_t* const packet = session.packetBuf;
    InitPacketIn(packet, code, false);
    std::size_t offset = OFF_DAT;
    if (withIndex) {
        SetWord(packet, OFF_DAT, index);
        offset += 2;
    }
    // CanSendTemplate has bounded LEN by MAX_DATA_PACKET_LEN; the bound stays here too.
    bytes = std::min({bytes, TEMPLATE_BUF_SIZE, PACKET_BUF_SIZE - 2 - offset});
    std::memcpy(packet + offset, session.templateBuf, bytes);
    SetWord(packet, OFF_LEN, static_cast<std::uint16_t>(bytes + offset - OFF_DAT));
    AddCheckSumTo(packet, false);
}

// Puts the record of recordBytes bytes where the sending data phase takes it from.
void StageRecord(ModuleSession& session, const TemplateRecord& record, std::size_t recordBytes)
{
    recordBytes = std::min({recordBytes, record.size(), TEMPLATE_BUF_SIZE});
    std::memcpy(session.templateBuf, record.data(), recordBytes);
}

// The command phase of a sending transfer: announces the record length. True when the module
// accepted; otherwise *answer ends the command.
bool AnnounceSend(ModuleSession& session, std::uint16_t code, std::size_t recordBytes,
                  Answer* answer)
{
    BuildCommandPacketWord(session.packetBuf, code, static_cast<std::uint16_t>(recordBytes));
    const std::vector<std::uint8_t> command = CommandPacket(session);
    if (!SendCommand(session, code)) {
        *answer = CommunicationFailure(session, code, command);
        return false;
    }
    *answer = Current(session, code, command);
    return answer->Ok();
}

// A record PlanRecord refuses is not sent; the caller may ask PlanRecord why.
Answer RefusedRecord(std::uint16_t code)
{
    return detail::LocalRefusal(code, RESULT_INVALID_PARAMETER);
}

} // namespace

Answer ReadTemplate(ModuleSession& session, int slot, TemplateRecord* record)
{
    if (slot < 0 || slot > 0xFFFF)
        return detail::LocalRefusal(CMD_READ_TEMPLATE, RESULT_INVALID_TEMPLATE_NO);
    BuildCommandPacketWord(session.packetBuf, CMD_READ_TEMPLATE, static_cast<std::uint16_t>(slot));
    return Receive(session, CMD_READ_TEMPLATE, record, nullptr);
}

Answer WriteTemplate(ModuleSession& session, int slot, const TemplateRecord& record)
{
    constexpr std::uint16_t code = CMD_WRITE_TEMPLATE;
    if (slot < 0 || slot > 0xFFFF)
        return detail::LocalRefusal(code, RESULT_INVALID_TEMPLATE_NO);
    const RecordPlan plan = PlanRecord(session, code, record.size());
    if (plan.fit != RecordFit::Ok)
        return RefusedRecord(code);
    session.strLastMessage.clear();
    // On a PLX model the record decides the template size, as loading its file does.
    session.nTemplateSize = static_cast<int>(plan.templateSize);
    const std::size_t recordBytes = RecordSize(session);

    Answer answer;
    if (!AnnounceSend(session, code, recordBytes, &answer))
        return answer;
    const std::vector<std::uint8_t> command = answer.command;

    // A PLX model takes the record in 498-byte slices, each led by the template number: the
    // first one goes here, the rest are sent by the data phase from the template buffer.
    StageRecord(session, record, recordBytes);
    const std::size_t firstBytes =
        session.IsPlx() ? static_cast<std::size_t>(PLX_SLICE_BYTES) : recordBytes;
    BuildRecordDataPacket(session, code, firstBytes, true, static_cast<std::uint16_t>(slot));
    if (!SendDataPacket(session, code))
        return CommunicationFailure(session, code, command);
    return Current(session, code, command);
}

Answer GetEnrollData(ModuleSession& session, TemplateRecord* record)
{
    BuildCommandPacket(session.packetBuf, CMD_GET_ENROLL_DATA);
    return Receive(session, CMD_GET_ENROLL_DATA, record, nullptr);
}

Answer GetFeatureData(ModuleSession& session, TemplateRecord* record, const AnswerCallback& onAnswer)
{
    BuildCommandPacket(session.packetBuf, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP);
    return Receive(session, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, record, onAnswer);
}

Answer VerifyDownloadedFeature(ModuleSession& session, const TemplateRecord& record,
                               const AnswerCallback& onAnswer)
{
    constexpr std::uint16_t code = CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (session.IsPlx())
        return detail::LocalUnsupported(code);
    const RecordPlan plan = PlanRecord(session, code, record.size());
    if (plan.fit != RecordFit::Ok)
        return RefusedRecord(code);
    session.strLastMessage.clear();
    const std::size_t recordBytes = RecordSize(session);

    Answer answer;
    if (!AnnounceSend(session, code, recordBytes, &answer))
        return answer;
    const std::vector<std::uint8_t> command = answer.command;
    // The module takes the record, then waits for a finger.
    if (onAnswer && !onAnswer(answer)) {
        answer.outcome = Outcome::Stopped;
        return answer;
    }
    StageRecord(session, record, recordBytes);
    BuildRecordDataPacket(session, code, recordBytes, false, 0); // no template number in front
    if (!SendDataPacket(session, code))
        return CommunicationFailure(session, code, command);
    answer = Current(session, code, command);
    detail::TakeCancelAnswer(session);
    return answer;
}

Answer IdentifyDownloadedFeature(ModuleSession& session, const TemplateRecord& first,
                                 const TemplateRecord& second, const AnswerCallback& onAnswer)
{
    constexpr std::uint16_t code = CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (session.IsPlx())
        return detail::LocalUnsupported(code);
    const RecordPlan plan = PlanRecord(session, code, first.size());
    if (plan.fit != RecordFit::Ok)
        return RefusedRecord(code);
    const RecordPlan plan2 = PlanRecord(session, code, second.size(), true);
    if (plan2.fit != RecordFit::Ok)
        return RefusedRecord(code);
    session.strLastMessage.clear();
    const std::size_t recordBytes = RecordSize(session);

    Answer answer;
    if (!AnnounceSend(session, code, recordBytes, &answer))
        return answer;
    const std::vector<std::uint8_t> command = answer.command;
    if (onAnswer && !onAnswer(answer)) {
        answer.outcome = Outcome::Stopped;
        return answer;
    }

    // The two records, indices 1 and 2, each in a data phase of its own.
    const TemplateRecord* records[2] = {&first, &second};
    for (std::uint16_t index = 1; index <= 2; ++index) {
        StageRecord(session, *records[index - 1], recordBytes);
        BuildRecordDataPacket(session, code, recordBytes, true, index);
        if (!SendDataPacket(session, code))
            return CommunicationFailure(session, code, command);
        answer = Current(session, code, command);
        if (!answer.Ok()) {
            detail::TakeCancelAnswer(session);
            return answer;
        }
    }

    // "Downloaded": the module now waits for a finger, then gives its verdict. With a finger
    // already on the sensor the verdict comes at once.
    if ((answer.wDat & 0xFF) == PROGRESS_DOWNLOADED) {
        if (onAnswer && !onAnswer(answer)) {
            answer.outcome = Outcome::Stopped;
            return answer;
        }
        std::memset(session.packetBuf, 0, sizeof session.packetBuf);
        if (!ReceiveDataAck(session, code))
            return CommunicationFailure(session, code, command);
        answer = Current(session, code, command);
    }
    detail::TakeCancelAnswer(session);
    return answer;
}

} // namespace ops

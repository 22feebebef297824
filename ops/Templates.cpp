#include "ops/Templates.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "ops/Catalog.h"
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

// The answer standing in the packet buffer, judged as the window's handlers judge it: the
// transfer goes on only when the whole RET word is 0.
Answer Judged(const ModuleSession& session, std::uint16_t code,
              const std::vector<std::uint8_t>& command)
{
    Answer answer = Current(session, code, command);
    const std::uint16_t ret = GetWord(session.packetBuf, OFF_RET);
    if (answer.outcome == Outcome::Done && ret != 0) {
        answer.outcome = Outcome::Refused;
        answer.wRet = ret;
    }
    return answer;
}

// Sends the command packet standing in the packet buffer (shown first through the hook) and
// judges its answer; a communication failure is the answer then.
Answer SendJudged(ModuleSession& session, std::uint16_t code, const TransferHooks& hooks)
{
    if (hooks.onCommand)
        hooks.onCommand();
    const std::vector<std::uint8_t> command = CommandPacket(session);
    if (!SendCommand(session, code))
        return CommunicationFailure(session, code, command);
    return Judged(session, code, command);
}

// A whole receiving transfer (Read Template, Get Enroll Data, Get Feature Data) of the command
// packet standing in the packet buffer: the first answer announces the size, the data phase
// follows; the record on Done.
Answer Receive(ModuleSession& session, std::uint16_t code, TemplateRecord* record,
               const TransferHooks& hooks)
{
    session.strLastMessage.clear();
    Answer answer = SendJudged(session, code, hooks);
    const std::vector<std::uint8_t> command = answer.command;
    if (answer.Ok() && !TakeAnnouncedSize(session, code))
        answer = Current(session, code, command); // rewritten as Invalid Parameter
    if (answer.Ok()) {
        if (hooks.onAccepted)
            hooks.onAccepted();
        if (!ReceiveDataAck(session, code))
            return CommunicationFailure(session, code, command);
        answer = Judged(session, code, command);
        if (answer.Ok()) {
            // The exchange keeps the template size below the buffer; the bound stays here too.
            const std::size_t bytes = std::min(RecordSize(session), TEMPLATE_BUF_SIZE);
            record->assign(session.templateBuf, session.templateBuf + bytes);
        }
    }
    if (answer.outcome != Outcome::Communication)
        detail::TakeCancelAnswer(session, answer);
    return answer;
}

// The command phase of a sending transfer: announces the record length. True when the module
// accepted; otherwise *answer ends the command.
bool AnnounceSend(ModuleSession& session, std::uint16_t code, std::size_t recordBytes,
                  const TransferHooks& hooks, Answer* answer)
{
    BuildCommandPacketWord(session.packetBuf, code, static_cast<std::uint16_t>(recordBytes));
    *answer = SendJudged(session, code, hooks);
    return answer->Ok();
}

// Stages the record and sends the data phase that starts with its first data packet (shown
// first through the hook); the judged answer that ends it.
Answer SendRecord(ModuleSession& session, std::uint16_t code, const TemplateRecord& record,
                  std::size_t recordBytes, std::uint16_t index, const TransferHooks& hooks,
                  const std::vector<std::uint8_t>& command)
{
    BuildFirstDataPacket(session, code, record.data(), std::min(recordBytes, record.size()), index);
    if (hooks.onFirstData)
        hooks.onFirstData();
    if (!SendDataPacket(session, code))
        return CommunicationFailure(session, code, command);
    return Judged(session, code, command);
}

// A record PlanRecord refuses is not sent; the caller may ask PlanRecord why.
Answer RefusedRecord(std::uint16_t code)
{
    return detail::LocalRefusal(code, RESULT_INVALID_PARAMETER);
}

} // namespace

bool TakeAnnouncedSize(ModuleSession& session, std::uint16_t code)
{
    const long size = ReceivedTemplateSize(session, code, GetWord(session.packetBuf, OFF_RESP_DAT));
    if (!IsHoldableTemplateSize(size)) {
        detail::RefuseTransfer(session, code, {});
        return false;
    }
    session.nTemplateSize = static_cast<int>(size);
    return true;
}

void BuildFirstDataPacket(ModuleSession& session, std::uint16_t code, const std::uint8_t* record,
                          std::size_t recordBytes, std::uint16_t index)
{
    recordBytes = std::min(recordBytes, TEMPLATE_BUF_SIZE);
    std::memcpy(session.templateBuf, record, recordBytes);

    std::uint8_t* const packet = session.packetBuf;
    InitPacketIn(packet, code, false);
    std::size_t offset = OFF_DAT;
    std::size_t bytes = recordBytes;
    if (code != CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP) {
        SetWord(packet, OFF_DAT, index);
        offset += 2;
    }
    // A PLX model takes Write Template's record in 498-byte slices, each led by the template
    // number: the first one goes here, the data phase sends the rest from the template buffer.
    if (code == CMD_WRITE_TEMPLATE && session.IsPlx())
        bytes = PLX_SLICE_BYTES;
    // CanSendTemplate has bounded LEN by MAX_DATA_PACKET_LEN; the bound stays here too.
    bytes = std::min({bytes, TEMPLATE_BUF_SIZE, PACKET_BUF_SIZE - 2 - offset});
    std::memcpy(packet + offset, session.templateBuf, bytes);
    SetWord(packet, OFF_LEN, static_cast<std::uint16_t>(bytes + offset - OFF_DAT));
    AddCheckSumTo(packet, false);
}

Answer ReadTemplate(ModuleSession& session, int slot, TemplateRecord* record,
                    const TransferHooks& hooks)
{
    if (slot < 0 || slot > 0xFFFF)
        return detail::LocalRefusal(CMD_READ_TEMPLATE, RESULT_INVALID_TEMPLATE_NO);
    BuildCommandPacketWord(session.packetBuf, CMD_READ_TEMPLATE, static_cast<std::uint16_t>(slot));
    return Receive(session, CMD_READ_TEMPLATE, record, hooks);
}

Answer WriteTemplate(ModuleSession& session, int slot, const TemplateRecord& record,
                     const TransferHooks& hooks)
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
    if (!AnnounceSend(session, code, recordBytes, hooks, &answer))
        return answer;
    return SendRecord(session, code, record, recordBytes, static_cast<std::uint16_t>(slot), hooks,
                      answer.command);
}

Answer GetEnrollData(ModuleSession& session, TemplateRecord* record, const TransferHooks& hooks)
{
    BuildCommandPacket(session.packetBuf, CMD_GET_ENROLL_DATA);
    return Receive(session, CMD_GET_ENROLL_DATA, record, hooks);
}

Answer GetFeatureData(ModuleSession& session, TemplateRecord* record, const AnswerCallback&,
                      const TransferHooks& hooks)
{
    BuildCommandPacket(session.packetBuf, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP);
    return Receive(session, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, record, hooks);
}

namespace {

// The opening the two downloaded-feature commands share: the model has them, every record fits,
// the module accepts the command and the caller goes on (the finger prompt is due). False with
// *answer final otherwise.
bool OpenFeatureCommand(ModuleSession& session, std::uint16_t code,
                        std::initializer_list<const TemplateRecord*> records,
                        const AnswerCallback& onAnswer, const TransferHooks& hooks,
                        std::size_t* recordBytes, Answer* answer)
{
    if (ModelLacks(session, *CommandRowOfCode(code))) {
        *answer = detail::LocalUnsupported(code);
        return false;
    }
    bool second = false;
    for (const TemplateRecord* record : records) {
        if (PlanRecord(session, code, record->size(), second).fit != RecordFit::Ok) {
            *answer = RefusedRecord(code);
            return false;
        }
        second = true;
    }
    session.strLastMessage.clear();
    *recordBytes = RecordSize(session);
    if (!AnnounceSend(session, code, *recordBytes, hooks, answer))
        return false;
    if (onAnswer && !onAnswer(*answer)) {
        answer->outcome = Outcome::Stopped;
        return false;
    }
    return true;
}

} // namespace

Answer VerifyDownloadedFeature(ModuleSession& session, const TemplateRecord& record,
                               const AnswerCallback& onAnswer, const TransferHooks& hooks)
{
    constexpr std::uint16_t code = CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    Answer answer;
    std::size_t recordBytes = 0;
    if (!OpenFeatureCommand(session, code, {&record}, onAnswer, hooks, &recordBytes, &answer))
        return answer;
    // The module takes the record, then waits for a finger.
    answer = SendRecord(session, code, record, recordBytes, 0, hooks, answer.command);
    if (answer.outcome != Outcome::Communication)
        detail::TakeCancelAnswer(session, answer);
    return answer;
}

Answer IdentifyDownloadedFeature(ModuleSession& session, const TemplateRecord& first,
                                 const TemplateRecord& second, const AnswerCallback& onAnswer,
                                 const TransferHooks& hooks)
{
    constexpr std::uint16_t code = CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    Answer answer;
    std::size_t recordBytes = 0;
    if (!OpenFeatureCommand(session, code, {&first, &second}, onAnswer, hooks, &recordBytes,
                            &answer))
        return answer;
    const std::vector<std::uint8_t> command = answer.command;

    // The two records, indices 1 and 2, each in a data phase of its own.
    const TemplateRecord* records[2] = {&first, &second};
    for (std::uint16_t index = 1; index <= 2; ++index) {
        answer = SendRecord(session, code, *records[index - 1], recordBytes, index, hooks, command);
        if (answer.outcome == Outcome::Communication)
            return answer;
        if (!answer.Ok()) {
            detail::TakeCancelAnswer(session, answer);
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
        answer = Judged(session, code, command);
    }
    detail::TakeCancelAnswer(session, answer);
    return answer;
}

} // namespace ops

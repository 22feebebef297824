// The display of every answer: OnCommandAnswered for an answer the runner hands over,
// OnCommandDone for a worker's CommandDone, ShowResult for the packet standing in the window
// session's packet buffer. Dialog thread only; when they run, no worker owns that buffer.
#include <algorithm>
#include <cstring>
#include <utility>

#include "app/KelvaneDlg.h"

#include "app/WindowSession.h"
#include "ops/Catalog.h"
#include "ops/Command.h"
#include "ops/Describe.h"
#include "platform/StringTable.h"
#include "platform/Trace.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "res/ResourceIds.h"

namespace {

constexpr unsigned BEEP_SUCCESS = MB_ICONWARNING;
constexpr unsigned BEEP_FAILURE = MB_OK;

// The result box's words for the answer in response: the operations layer's, as the command
// line prints them. The window judges success by RET's low byte alone.
QString ResultText(const std::uint8_t* response, std::uint16_t code, bool bSuccess,
                   std::uint16_t wDat, std::uint16_t wDat2)
{
    ops::Answer answer;
    answer.outcome = bSuccess ? ops::Outcome::Done : ops::Outcome::Refused;
    answer.wCode = code;
    answer.wDat = wDat;
    answer.wDat2 = wDat2;
    answer.response.assign(response, response + CMD_PACKET_SIZE);
    return QString::fromStdString(ops::DescribeAnswer(answer));
}

// LEN as far as the buffer holds it, so that a dump or checksum never reaches past the end.
int BoundedLen(const std::uint8_t* response)
{
    return std::min<int>(GetWord(response, OFF_LEN), MAX_DATA_PACKET_LEN);
}

bool IsDataResponse(const std::uint8_t* response)
{
    return GetWord(response, OFF_PREFIX) == PREFIX_RCM_DATA;
}

// Bytes of a dump by packet kind: 24 for a response packet, LEN + 8 for a response data packet.
int DumpSizeByKind(const std::uint8_t* response)
{
    return IsDataResponse(response) ? BoundedLen(response) + 8 : static_cast<int>(CMD_PACKET_SIZE);
}

using ops::EndsIdentifyFree;

// How the command table lays out code's answer; a code outside it shows only the four fields.
ops::AnswerDisplay DisplayOf(std::uint16_t code)
{
    const ops::CatalogRow* row = ops::CommandRowOfCode(code);
    return row ? row->display : ops::AnswerDisplay::FieldsOnly;
}

} // namespace

void CKelvaneDlg::OnCommandDone(bool ok)
{
    if (m_pResumeStep) {
        // One exchange of a handler that runs in steps: the handler judges it and goes on.
        const ResumeStep step = std::exchange(m_pResumeStep, nullptr);
        (this->*step)(ok);
        return;
    }
    if (GetWord(WindowSession().packetBuf, OFF_CMD) == CMD_UNSUPPORTED) {
        ShowUnsupported();
        return;
    }
    if (!ok) {
        ShowNoResponse();
        return;
    }
    ShowResult(GetWord(WindowSession().packetBuf, OFF_CMD));
    RefreshWindow();
}

void CKelvaneDlg::OnCommandAnswered(const ops::Answer& answer, [[maybe_unused]] bool bLast)
{
    switch (answer.outcome) {
    case ops::Outcome::Unsupported:
        ShowUnsupported();
        return;
    case ops::Outcome::Communication:
    case ops::Outcome::Stopped:
        ShowNoResponse();
        return;
    case ops::Outcome::Done:
    case ops::Outcome::Refused:
        break;
    }
    // The display reads a whole packet buffer; what the answer lacks reads as zero.
    std::uint8_t response[PACKET_BUF_SIZE] = {};
    std::copy_n(answer.response.begin(), std::min(answer.response.size(), sizeof response),
                response);
    ShowResultOf(GetWord(response, OFF_CMD), response);
    RefreshWindow();
}

void CKelvaneDlg::ShowUnsupported()
{
    AfxMessageBox(LoadQString(IDS_UNSUPPORTED_COMMAND), MB_ICONWARNING);
    m_pConnection->EnableDisconnect(true);
    EnableCommandControls();
    RefreshWindow();
}

void CKelvaneDlg::ShowNoResponse()
{
    m_pConnection->EnableDisconnect(true);
    AfxMessageBox(LoadQString(IDS_NO_RESPONSE), MB_ICONWARNING);
    OnDisconnect();
}

void CKelvaneDlg::ShowResult(std::uint16_t code)
{
    ShowResultOf(code, WindowSession().packetBuf);
}

void CKelvaneDlg::ShowResultOf(std::uint16_t code, const std::uint8_t* response)
{
    ClearResponseView();

    const bool bSuccess = response[OFF_RET] == 0;
    const std::uint16_t wRet = response[OFF_RET];
    const std::uint16_t wDat = GetWord(response, OFF_RESP_DAT);
    const std::uint16_t wDat2 = GetWord(response, OFF_RESP_DAT2);
    const int nLen = BoundedLen(response);
    const std::uint16_t wCks = IsDataResponse(response) ? GetWord(response, 6 + nLen)
                                                        : GetWord(response, OFF_CKS_FIXED);

    m_pPackets->SetResponseFields(code, wRet, wDat, wCks);

    OutputDebugStringA(QString::asprintf("Cmd=%d Result=%d, m_bCmdDone=%d\r\n", int(code),
                                         int(wDat), m_bCmdDone ? 1 : 0));

    const QString text = ResultText(response, code, bSuccess, wDat, wDat2);
    if (DisplayOf(code) == ops::AnswerDisplay::Finger)
        ShowFingerResult(response, code, bSuccess, wDat, text);
    else if (!ShowTransferResult(response, code, bSuccess, text))
        ShowSettingResult(response, code, bSuccess, wDat, text);

    if (WaitsForFurtherAnswer(code, bSuccess, wDat)) {
        // The same command answers again: receive only, SEND and the list stay disabled.
        RefreshWindow();
        return; // the runner owns the packet buffer and reads the next answer itself
    }
    FinishCommand();
}

void CKelvaneDlg::ShowSettingResult(const std::uint8_t* response, std::uint16_t code,
                                    bool bSuccess, std::uint16_t wDat, const QString& text)
{
    if (DisplayOf(code) != ops::AnswerDisplay::Setting)
        return; // for instance the LED's 0x124: only the four fields
    // Disconnect back, a beep, the text and the 24 bytes of the response packet.
    m_pConnection->EnableDisconnect(true);
    MessageBeep(bSuccess ? BEEP_SUCCESS : BEEP_FAILURE);
    m_pResult->SetText(text);
    m_pPackets->SetResponsePacket(response, CMD_PACKET_SIZE);
    if (!bSuccess)
        return;
    switch (code) {
    case CMD_SET_SECURITY_LEVEL:
    case CMD_GET_SECURITY_LEVEL:
        m_pConnection->SetSecurityLevelText(QString::asprintf("%d", int(wDat)));
        break;
    case CMD_SET_FINGER_TIME_OUT:
    case CMD_GET_FINGER_TIME_OUT:
        // From now on the finger wait uses this value (0: no limit).
        SetFingerTimeOut(wDat);
        m_pConnection->SetFingerTimeOutText(QString::asprintf("%d s", int(wDat)));
        break;
    default:
        break;
    }
}

bool CKelvaneDlg::ShowTransferResult(const std::uint8_t* response, std::uint16_t code,
                                     bool bSuccess, const QString& text)
{
    auto copyTemplate = [this] {
        const int size = std::clamp(WindowSession().nTemplateSize + 2, 0, static_cast<int>(TEMPLATE_BUF_SIZE));
        std::memcpy(m_TemplateData, WindowSession().templateBuf, static_cast<std::size_t>(size));
    };
    auto finish = [&](int dumpBytes) {
        MessageBeep(bSuccess ? BEEP_SUCCESS : BEEP_FAILURE);
        m_pResult->SetText(text);
        m_pPackets->SetResponsePacket(response, dumpBytes);
    };
    switch (DisplayOf(code)) {
    case ops::AnswerDisplay::ReceivedRecord:
        m_pConnection->EnableDisconnect(true);
        if (bSuccess) {
            copyTemplate();
            m_pPanel->EnableFirstPath(true);
        }
        m_pPanel->EnableFile1(bSuccess);
        // A failed Read Template shows its 24-byte answer; the enrolment data whatever came.
        finish(bSuccess ? BoundedLen(response) + 8
                        : code == CMD_READ_TEMPLATE ? static_cast<int>(CMD_PACKET_SIZE)
                                                    : DumpSizeByKind(response));
        return true;
    case ops::AnswerDisplay::SentRecord:
        m_pConnection->EnableDisconnect(true);
        finish(DumpSizeByKind(response));
        m_pPanel->EnableFirstPath(true);
        m_pPanel->EnableFile1(true);
        return true;
    case ops::AnswerDisplay::VerifiedRecord:
        m_pConnection->EnableDisconnect(true);
        finish(DumpSizeByKind(response));
        m_pPanel->EnableFile1(true);
        return true;
    case ops::AnswerDisplay::IdentifiedRecords:
        m_btnFpCancel.EnableWindow(false);
        finish(DumpSizeByKind(response));
        // After "downloaded" the module waits for the finger; its verdict is awaited as a
        // further answer of the command.
        if (!bSuccess || (GetWord(response, OFF_RESP_DAT) & 0xFF) != PROGRESS_DOWNLOADED) {
            m_pConnection->EnableDisconnect(true);
            m_pPanel->EnableFile1(true);
            m_pPanel->EnableFile2(true);
        }
        RefreshWindow();
        return true;
    case ops::AnswerDisplay::Image:
        ShowUpImageResult();
        return true;
    case ops::AnswerDisplay::Finger:
    case ops::AnswerDisplay::Setting:
    case ops::AnswerDisplay::FieldsOnly:
        return false;
    }
    return false;
}

void CKelvaneDlg::ShowFingerResult(const std::uint8_t* response, std::uint16_t code,
                                   bool bSuccess, std::uint16_t wDat, const QString& text)
{
    const std::uint8_t resultCode = static_cast<std::uint8_t>(wDat & 0xFF);
    m_pResult->SetText(text);
    if (!bSuccess) {
        MessageBeep(BEEP_FAILURE);
        // Identify Free goes on after most failures and keeps Disconnect as it is then.
        if (code != CMD_IDENTIFY_FREE || EndsIdentifyFree(resultCode))
            m_pConnection->EnableDisconnect(true);
    } else if (!ops::IsProgress(wDat)) {
        if (code != CMD_IDENTIFY_FREE)
            m_pConnection->EnableDisconnect(true);
        MessageBeep(BEEP_SUCCESS);
    }
    if (code == CMD_ENROLL_AND_STORE_IN_RAM && bSuccess)
        m_bRamEnrolled = true;
    m_pPackets->SetResponsePacket(response, CMD_PACKET_SIZE);
}

bool CKelvaneDlg::WaitsForFurtherAnswer(std::uint16_t code, bool bSuccess, std::uint16_t wDat) const
{
    return ops::WaitsForFurtherAnswer(code, bSuccess, wDat);
}

void CKelvaneDlg::FinishCommand()
{
    EnableCommandControls();
    m_btnFpCancel.EnableWindow(false);
    m_btnSend.SetFocus();
    RefreshWindow();
    std::memset(WindowSession().packetBuf, 0, sizeof WindowSession().packetBuf);
    m_bCmdDone = true;
}

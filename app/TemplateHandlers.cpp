// Template files and the handlers whose exchange carries a template or feature record in a data
// phase: Read Template, Write Template, Get Enroll Data, Get Feature Data of Captured FP, Verify
// and Identify Downloaded Feature with Captured FP; the two file buttons beside the path boxes.
//
// Each transfer is one call of the operations layer on the runner (StartTransfer), the records
// handed to it by value; its answers come back by value to OnTransferAnswered, which shows each
// as far as the transfer has come (m_nTransferStage), and the packets it sends reach the packet
// view as copies through the same queue.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "app/KelvaneDlg.h"

#include "app/WindowSession.h"
#include "files/TemplateFile.h"
#include "app/TemplateRules.h"
#include "ops/TemplateSize.h"
#include "ops/Templates.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace {

std::string ToLocalPath(const QString& path)
{
    return path.toLocal8Bit().toStdString();
}

// Reads the template file at path into buffer (TEMPLATE_BUF_SIZE bytes): false after its
// message when it cannot be opened or is longer than the buffer.
bool ReadRecordFile(const QString& path, std::uint8_t* buffer, std::size_t* length)
{
    switch (ReadTemplateFile(ToLocalPath(path), buffer, TEMPLATE_BUF_SIZE, length)) {
    case TemplateReadStatus::OpenFailed:
        AfxMessageBox(LoadQString(IDS_OPEN_TEMPLATE_FAILED), MB_ICONWARNING);
        return false;
    case TemplateReadStatus::TooLong:
        AfxMessageBox(TemplateFileTooLongText(*length), MB_ICONWARNING);
        return false;
    case TemplateReadStatus::Ok:
        break;
    }
    return true;
}

// Whether the template of the size in force can go out with code's data phase; says why not.
bool TemplateSendable(std::uint16_t code)
{
    if (ops::CanSendTemplate(WindowSession(), code, WindowSession().nTemplateSize))
        return true;
    AfxMessageBox(TemplateSizeRefusedText(), MB_ICONWARNING);
    return false;
}

// The record in force (template size + 2 bytes) as it stands in one of the dialog's buffers.
ops::TemplateRecord RecordIn(const std::uint8_t* data)
{
    return {data, data + ops::RecordSize(WindowSession())};
}

} // namespace

// --- File buttons -----------------------------------------------------------------------------

void CKelvaneDlg::OnFileButton1()
{
    m_pPanel->ReadInputs();
    switch (m_pPanel->SelectedCode()) {
    case CMD_READ_TEMPLATE:
    case CMD_GET_ENROLL_DATA:
    case CMD_GET_FEATURE_DATA_OF_CAPTURED_FP: {
        const QString path = UserInterface().GetSaveFileName(LoadQString(IDS_TEMPLATE_FILE_FILTER));
        if (path.isEmpty())
            return;
        m_pPanel->SetTemplatePath(path);
        RefreshWindow();
        // Save the record just received; the file is replaced as a whole or not at all.
        if (!ops::IsHoldableTemplateSize(WindowSession().nTemplateSize) ||
            !WriteTemplateFile(ToLocalPath(m_pPanel->TemplatePath()), m_TemplateData,
                               ops::RecordSize(WindowSession()))) {
            AfxMessageBox(LoadQString(IDS_SAVE_TEMPLATE_FAILED), MB_ICONERROR);
            return;
        }
        AfxMessageBox(LoadQString(IDS_SAVE_TEMPLATE_SUCCESS), MB_OK);
        return;
    }
    case CMD_WRITE_TEMPLATE:
    case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
    case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP: {
        const QStringList paths =
            UserInterface().GetOpenFileNames(LoadQString(IDS_TEMPLATE_FILE_FILTER), false);
        if (paths.isEmpty() || paths.first().isEmpty())
            return;
        m_pPanel->SetTemplatePath(paths.first());
        RefreshWindow();
        if (m_pPanel->SelectedCode() == CMD_WRITE_TEMPLATE) {
            m_pPanel->EnableParam(true);
            m_pPanel->FocusParam();
        }
        return;
    }
    case HOST_DOWNLOAD_ALL_TEMPLATES:
        AfxMessageBox(LoadQString(IDS_DOWNLOAD_ALL_CLEARS), MB_ICONWARNING);
        [[fallthrough]];
    case HOST_UPLOAD_ALL_TEMPLATES: {
        const QString folder = UserInterface().GetExistingFolder();
        if (folder.isEmpty())
            return;
        m_pPanel->SetTemplatePath(folder);
        RefreshWindow();
        return;
    }
    default:
        return;
    }
}

void CKelvaneDlg::OnFileButton2()
{
    m_pPanel->ReadInputs();
    const QStringList paths =
        UserInterface().GetOpenFileNames(LoadQString(IDS_TEMPLATE_FILE_FILTER_ALL), true);
    if (paths.isEmpty() || paths.first().isEmpty())
        return;
    m_pPanel->SetTemplatePath2(paths.first());
    RefreshWindow();
}

// --- Loading template files -------------------------------------------------------------------

bool CKelvaneDlg::LoadTemplateFile()
{
    if (m_pPanel->TemplatePath().isEmpty()) {
        AfxMessageBox(LoadQString(IDS_SELECT_TEMPLATE_FILE), MB_ICONWARNING);
        SetDlgItemText(IDC_PARAM, QString());
        return false;
    }
    std::size_t length = 0;
    if (!ReadRecordFile(m_pPanel->TemplatePath(), m_TemplateData, &length))
        return false;
    // Write Template's rule: on a PLX model the file decides the template size (refused here,
    // before it replaces the size in force, when it cannot be sent); on the others the size in
    // force stands, and the handler asks whether its own data phase can take it.
    const ops::RecordPlan plan = ops::PlanRecord(WindowSession(), CMD_WRITE_TEMPLATE, length);
    if (plan.fit == ops::RecordFit::TooShort) {
        AfxMessageBox(TemplateFileTooShortText(length, plan.shortest), MB_ICONWARNING);
        return false;
    }
    if (WindowSession().IsPlx()) {
        if (plan.fit != ops::RecordFit::Ok) {
            AfxMessageBox(TemplateSizeRefusedText(plan.templateSize), MB_ICONWARNING);
            return false;
        }
        WindowSession().nTemplateSize = static_cast<int>(plan.templateSize);
    }
    return true;
}

bool CKelvaneDlg::LoadSecondTemplateFile()
{
    if (m_pPanel->TemplatePath2().isEmpty()) {
        AfxMessageBox(LoadQString(IDS_SELECT_SECOND_TEMPLATE_FILE), MB_ICONWARNING);
        return false;
    }
    std::size_t length = 0;
    if (!ReadRecordFile(m_pPanel->TemplatePath2(), m_TemplateData2, &length))
        return false;
    const ops::RecordPlan plan = ops::PlanRecord(
        WindowSession(), CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, length, true);
    if (plan.fit == ops::RecordFit::TooShort) {
        AfxMessageBox(TemplateFileTooShortText(length, plan.shortest), MB_ICONWARNING);
        return false;
    }
    return true;
}

// --- The transfer on the runner and its answers -------------------------------------------

void CKelvaneDlg::StartTransfer(RunnerJob job)
{
    m_nTransferStage = 0;
    StartRunner(std::move(job), &CKelvaneDlg::OnTransferAnswered);
}

void CKelvaneDlg::PostPacketView(bool bIndex, int n)
{
    // On the runner, the packet standing in the session's buffer: a copy goes to the view.
    std::array<std::uint8_t, PACKET_BUF_SIZE> packet;
    std::copy_n(WindowSession().packetBuf, packet.size(), packet.begin());
    CallOnDialogThread(
        [this, packet, bIndex, n] {
            m_pPackets->ShowCommandPacketOf(packet.data());
            if (bIndex) // the template number as DAT, not the record
                m_pPackets->SetTemplateNumberAsDat(n);
            RefreshWindow();
        },
        false);
}

namespace {

// The display reads a whole packet buffer; what the answer lacks reads as zero.
std::array<std::uint8_t, PACKET_BUF_SIZE> ResponseOf(const ops::Answer& answer)
{
    std::array<std::uint8_t, PACKET_BUF_SIZE> response{};
    std::copy_n(answer.response.begin(), std::min(answer.response.size(), response.size()),
                response.begin());
    return response;
}

} // namespace

void CKelvaneDlg::OnTransferAnswered(const ops::Answer& answer, bool bLast)
{
    const std::uint16_t code = m_wCurCmd;
    if (code == CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP ||
        code == CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP) {
        OnFeatureAnswered(answer, bLast);
        return;
    }
    // Read Template, Write Template, Get Enroll Data and Get Feature Data have one answer. A
    // failed exchange closes the connection; once Get Feature Data's data phase has begun
    // (stage 1) it is also said that no answer came.
    if (answer.outcome == ops::Outcome::Communication) {
        if (code == CMD_GET_FEATURE_DATA_OF_CAPTURED_FP && m_nTransferStage > 0)
            ShowNoResponse();
        else
            OnDisconnect();
        return;
    }
    // Any answer, a refusal included, is shown; ShowResult keeps the record (from the
    // session's template buffer, the runner has ended) and offers it for saving.
    const auto response = ResponseOf(answer);
    ShowResultOf(code == CMD_GET_FEATURE_DATA_OF_CAPTURED_FP ? GetWord(response.data(), OFF_CMD)
                                                             : code,
                 response.data());
    RefreshWindow();
}

void CKelvaneDlg::OnFeatureAnswered(const ops::Answer& answer, bool bLast)
{
    const std::uint16_t code = m_wCurCmd;
    const bool bIdentify = code == CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    const auto response = ResponseOf(answer);
    if (!bLast) {
        if (++m_nTransferStage == 1) {
            // The module accepted the command: the finger is due once the records are in.
            m_pResult->SetText(LoadQString(IDS_INPUT_FINGER));
            RefreshWindow();
            Invalidate();
            if (!bIdentify) {
                m_pPanel->EnableFile1(false);
                // After a moment, so that the data packet is on its way before a cancel can be.
                EnableFpCancelLater(200);
            }
            return;
        }
        // Identify's "downloaded": the display waits for the verdict, which may be cancelled.
        ShowResultOf(code, response.data());
        m_btnFpCancel.EnableWindow(true);
        return;
    }
    // Verify's answer to its record, Identify's verdict after "downloaded": a failed exchange
    // there is said to have had no answer. Before that it closes the connection.
    const int answeredStage = bIdentify ? 2 : 1;
    if (answer.outcome == ops::Outcome::Communication) {
        if (m_nTransferStage >= answeredStage)
            ShowNoResponse();
        else
            OnDisconnect();
        return;
    }
    if (m_nTransferStage >= answeredStage) {
        ShowResultOf(GetWord(response.data(), OFF_CMD), response.data());
        RefreshWindow();
        return;
    }
    // A refusal of the command or of a record; Identify's verdict straight after its records
    // (a finger already on the sensor) leaves FP CANCEL as the accepted records left it.
    ShowResultOf(code, response.data());
    if (bIdentify && GetWord(response.data(), OFF_RET) == 0)
        m_btnFpCancel.EnableWindow(true);
}

// --- Read Template ----------------------------------------------------------------------------

void CKelvaneDlg::OnReadTemplate()
{
    if (!CheckParam(ops::ParamKind::TemplateNo)) {
        RestoreCommandPanel();
        return;
    }
    const int n = TemplateNumberOf(m_pPanel->Param());
    std::memset(m_TemplateData, 0, sizeof m_TemplateData);

    std::uint8_t packet[PACKET_BUF_SIZE];
    BuildCommandPacketWord(packet, CMD_READ_TEMPLATE, static_cast<std::uint16_t>(n));
    m_pPackets->ShowCommandPacketOf(packet);
    m_wCurCmd = CMD_READ_TEMPLATE;
    StartTransfer([n](const ops::AnswerCallback&) {
        ops::TemplateRecord record;
        return ops::ReadTemplate(WindowSession(), n, &record);
    });
}

// --- Write Template ---------------------------------------------------------------------------

void CKelvaneDlg::OnWriteTemplate()
{
    constexpr std::uint16_t code = CMD_WRITE_TEMPLATE;
    m_pPanel->ReadInputs();
    if (m_pPanel->TemplatePath().isEmpty()) {
        AfxMessageBox(LoadQString(IDS_SELECT_TEMPLATE_DATA_FILE), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    if (!CheckParam(ops::ParamKind::TemplateNo) || !LoadTemplateFile() || !TemplateSendable(code)) {
        RestoreCommandPanel();
        return;
    }
    const int n = TemplateNumberOf(m_pPanel->Param());
    m_pConnection->EnableDisconnect(false);
    m_wCurCmd = code;
    StartTransfer([this, n, record = RecordIn(m_TemplateData)](const ops::AnswerCallback&) {
        ops::TransferHooks hooks;
        hooks.onCommand = [this] { PostPacketView(); };
        // The first data packet shows the template number as DAT, then the whole packet.
        hooks.onFirstData = [this, n] { PostPacketView(true, n); };
        return ops::WriteTemplate(WindowSession(), n, record, hooks);
    });
}

// --- Get Enroll Data --------------------------------------------------------------------------

void CKelvaneDlg::OnGetEnrollData()
{
    if (!m_bRamEnrolled) {
        AfxMessageBox(LoadQString(IDS_RUN_ENROLL_TO_RAM_FIRST), MB_ICONERROR);
        RestoreCommandPanel();
        return;
    }
    std::memset(m_TemplateData, 0, sizeof m_TemplateData);

    std::uint8_t packet[PACKET_BUF_SIZE];
    BuildCommandPacket(packet, CMD_GET_ENROLL_DATA);
    m_pPackets->ShowCommandPacketOf(packet);
    m_wCurCmd = CMD_GET_ENROLL_DATA;
    StartTransfer([](const ops::AnswerCallback&) {
        ops::TemplateRecord record;
        return ops::GetEnrollData(WindowSession(), &record);
    });
}

// --- Get Feature Data of Captured FP ----------------------------------------------------------
// The first answer comes only once a finger has been captured, and the data phase follows it.

void CKelvaneDlg::OnGetFeatureData()
{
    m_pConnection->EnableDisconnect(false);
    m_btnFpCancel.EnableWindow(true);
    std::memset(m_TemplateData, 0, sizeof m_TemplateData);

    std::uint8_t packet[PACKET_BUF_SIZE];
    BuildCommandPacket(packet, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP);
    m_pPackets->ShowCommandPacketOf(packet);
    m_pResult->SetText(LoadQString(IDS_INPUT_FINGER));
    RefreshWindow();
    Invalidate();

    m_wCurCmd = CMD_GET_FEATURE_DATA_OF_CAPTURED_FP;
    StartTransfer([this](const ops::AnswerCallback& onAnswer) {
        ops::TransferHooks hooks;
        // From here a failed exchange is one of the data phase (stage 1).
        hooks.onAccepted = [this] { CallOnDialogThread([this] { m_nTransferStage = 1; }, false); };
        ops::TemplateRecord record;
        return ops::GetFeatureData(WindowSession(), &record, onAnswer, hooks);
    });
}

// --- Verify Downloaded Feature with Captured FP -----------------------------------------------

void CKelvaneDlg::OnVerifyDownloadedFeature()
{
    constexpr std::uint16_t code = CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (ops::ModelLacks(WindowSession(), *ops::CatalogRowOfCode(code))) {
        AfxMessageBox(LoadQString(IDS_UNSUPPORTED_COMMAND), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    m_pConnection->EnableDisconnect(false);
    if (!LoadTemplateFile() || !TemplateSendable(code)) {
        m_pConnection->EnableDisconnect(true);
        RestoreCommandPanel();
        return;
    }
    std::uint8_t packet[PACKET_BUF_SIZE];
    BuildCommandPacketWord(packet, code, static_cast<std::uint16_t>(ops::RecordSize(WindowSession())));
    m_pPackets->ShowCommandPacketOf(packet);
    m_wCurCmd = code;
    // The record alone, no template number in front.
    StartTransfer([this, record = RecordIn(m_TemplateData)](const ops::AnswerCallback& onAnswer) {
        ops::TransferHooks hooks;
        hooks.onFirstData = [this] { PostPacketView(); };
        return ops::VerifyDownloadedFeature(WindowSession(), record, onAnswer, hooks);
    });
}

// --- Identify Downloaded Feature with Captured FP ---------------------------------------------
// The command and both records may each wait for the finger; after "downloaded" the display
// waits for the verdict.

void CKelvaneDlg::OnIdentifyDownloadedFeature()
{
    constexpr std::uint16_t code = CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (ops::ModelLacks(WindowSession(), *ops::CatalogRowOfCode(code))) {
        AfxMessageBox(LoadQString(IDS_UNSUPPORTED_COMMAND), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    if (!LoadTemplateFile() || !LoadSecondTemplateFile() || !TemplateSendable(code)) {
        RestoreCommandPanel();
        return;
    }
    m_pConnection->EnableDisconnect(false);
    m_pPanel->EnableFile1(false);
    m_pPanel->EnableFile2(false);

    std::uint8_t packet[PACKET_BUF_SIZE];
    BuildCommandPacketWord(packet, code, static_cast<std::uint16_t>(ops::RecordSize(WindowSession())));
    m_pPackets->ShowCommandPacketOf(packet);
    m_wCurCmd = code;
    StartTransfer([this, first = RecordIn(m_TemplateData),
                   second = RecordIn(m_TemplateData2)](const ops::AnswerCallback& onAnswer) {
        ops::TransferHooks hooks;
        // The view shows the first record's packet (index 1) only.
        hooks.onFirstData = [this, shown = false]() mutable {
            if (!std::exchange(shown, true))
                PostPacketView();
        };
        return ops::IdentifyDownloadedFeature(WindowSession(), first, second, onAnswer, hooks);
    });
}

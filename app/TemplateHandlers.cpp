// Template files and the handlers whose exchange carries a template or feature record in a data
// phase: Read Template, Write Template, Get Enroll Data, Get Feature Data of Captured FP, Verify
// and Identify Downloaded Feature with Captured FP; the two file buttons beside the path boxes.
//
// Read Template, Write Template and Get Enroll Data run on the dialog thread through the
// operations layer on the window's session. The three feature commands wait for a finger, so
// each of their exchanges runs on a worker, one step at a time (StartWorkerStep); the steps take
// the announced size and build their data packets by the operations layer's rules.
#include <cstring>
#include <string>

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
    UpdateData(true);
    switch (SelectedCommandCode()) {
    case CMD_READ_TEMPLATE:
    case CMD_GET_ENROLL_DATA:
    case CMD_GET_FEATURE_DATA_OF_CAPTURED_FP: {
        const QString path = UserInterface().GetSaveFileName(LoadQString(IDS_TEMPLATE_FILE_FILTER));
        if (path.isEmpty())
            return;
        m_strTemplatePath = path;
        UpdateData(false);
        // Save the record just received; the file is replaced as a whole or not at all.
        if (!ops::IsHoldableTemplateSize(WindowSession().nTemplateSize) ||
            !WriteTemplateFile(ToLocalPath(m_strTemplatePath), m_TemplateData,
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
        m_strTemplatePath = paths.first();
        UpdateData(false);
        if (SelectedCommandCode() == CMD_WRITE_TEMPLATE) {
            m_editParam.EnableWindow(true);
            m_editParam.SetFocus();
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
        m_strTemplatePath = folder;
        UpdateData(false);
        return;
    }
    default:
        return;
    }
}

void CKelvaneDlg::OnFileButton2()
{
    UpdateData(true);
    const QStringList paths =
        UserInterface().GetOpenFileNames(LoadQString(IDS_TEMPLATE_FILE_FILTER_ALL), true);
    if (paths.isEmpty() || paths.first().isEmpty())
        return;
    m_strTemplatePath2 = paths.first();
    UpdateData(false);
}

// --- Loading template files -------------------------------------------------------------------

bool CKelvaneDlg::LoadTemplateFile()
{
    if (m_strTemplatePath.isEmpty()) {
        AfxMessageBox(LoadQString(IDS_SELECT_TEMPLATE_FILE), MB_ICONWARNING);
        SetDlgItemText(IDC_PARAM, QString());
        return false;
    }
    std::size_t length = 0;
    if (!ReadRecordFile(m_strTemplatePath, m_TemplateData, &length))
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
    if (m_strTemplatePath2.isEmpty()) {
        AfxMessageBox(LoadQString(IDS_SELECT_SECOND_TEMPLATE_FILE), MB_ICONWARNING);
        return false;
    }
    std::size_t length = 0;
    if (!ReadRecordFile(m_strTemplatePath2, m_TemplateData2, &length))
        return false;
    const ops::RecordPlan plan = ops::PlanRecord(
        WindowSession(), CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, length, true);
    if (plan.fit == ops::RecordFit::TooShort) {
        AfxMessageBox(TemplateFileTooShortText(length, plan.shortest), MB_ICONWARNING);
        return false;
    }
    return true;
}

// The end of a handler whose transfer the operations layer ran on this thread: a failed
// exchange closes the connection, any answer (a refusal included) is shown.
static void FinishTransfer(CKelvaneDlg& dlg, const ops::Answer& answer)
{
    if (answer.outcome == ops::Outcome::Communication)
        dlg.OnDisconnect();
    else
        dlg.ShowResult(answer.wCode);
}

// A handler step resumed by the answer to a packet it sent (ok: the exchange passed): false
// when the handler stops here, the connection closed after a failed exchange, or a refusal
// shown.
static bool AnswerAccepted(CKelvaneDlg& dlg, std::uint16_t code, bool ok)
{
    if (!ok) {
        dlg.OnDisconnect();
        return false;
    }
    if (GetWord(WindowSession().packetBuf, OFF_RET) != 0) {
        dlg.ShowResult(code);
        return false;
    }
    return true;
}

// --- Read Template ----------------------------------------------------------------------------

void CKelvaneDlg::OnReadTemplate()
{
    if (!CheckParam(ops::ParamKind::TemplateNo)) {
        RestoreCommandPanel();
        return;
    }
    const int n = TemplateNumberOf(m_strParam);
    std::memset(m_TemplateData, 0, sizeof m_TemplateData);

    ops::TransferHooks hooks;
    hooks.onCommand = [this] {
        ShowCommandPacket();
        m_wCurCmd = CMD_READ_TEMPLATE;
    };
    // ShowResult keeps the record (from WindowSession().templateBuf) and offers it for saving.
    ops::TemplateRecord record;
    FinishTransfer(*this, ops::ReadTemplate(WindowSession(), n, &record, hooks));
}

// --- Write Template ---------------------------------------------------------------------------

void CKelvaneDlg::OnWriteTemplate()
{
    constexpr std::uint16_t code = CMD_WRITE_TEMPLATE;
    UpdateData(true);
    if (m_strTemplatePath.isEmpty()) {
        AfxMessageBox(LoadQString(IDS_SELECT_TEMPLATE_DATA_FILE), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    if (!CheckParam(ops::ParamKind::TemplateNo) || !LoadTemplateFile() || !TemplateSendable(code)) {
        RestoreCommandPanel();
        return;
    }
    const int n = TemplateNumberOf(m_strParam);
    m_btnDisconnect.EnableWindow(false);

    ops::TransferHooks hooks;
    hooks.onCommand = [this] {
        ShowCommandPacket();
        UpdateData(false);
    };
    // The first data packet in the command view: the template number as DAT, the whole packet.
    hooks.onFirstData = [this, n] {
        const int len = GetWord(WindowSession().packetBuf, OFF_LEN);
        ShowCommandPacket();
        m_strCmdCks = QString::asprintf("%04X", GetWord(WindowSession().packetBuf, OFF_DAT + len));
        m_strCmdDat = QString::asprintf("%04x", static_cast<unsigned>(n & 0xFFFF));
        m_strCmdPacket = HexDump(WindowSession().packetBuf, len + 8);
        UpdateData(false);
    };
    FinishTransfer(*this, ops::WriteTemplate(WindowSession(), n, RecordIn(m_TemplateData), hooks));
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

    ops::TransferHooks hooks;
    hooks.onCommand = [this] {
        ShowCommandPacket();
        m_wCurCmd = CMD_GET_ENROLL_DATA;
    };
    ops::TemplateRecord record;
    FinishTransfer(*this, ops::GetEnrollData(WindowSession(), &record, hooks));
}

// --- Get Feature Data of Captured FP ----------------------------------------------------------
// The first answer comes only once a finger has been captured, and the data phase follows it:
// both are awaited on the worker.

void CKelvaneDlg::OnGetFeatureData()
{
    m_btnDisconnect.EnableWindow(false);
    m_btnFpCancel.EnableWindow(true);
    std::memset(m_TemplateData, 0, sizeof m_TemplateData);

    BuildCommandPacket(WindowSession().packetBuf, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP);
    ShowCommandPacket();
    m_strResult = LoadQString(IDS_INPUT_FINGER);
    UpdateData(false);
    Invalidate();

    m_wCurCmd = CMD_GET_FEATURE_DATA_OF_CAPTURED_FP;
    StartWorkerStep(&CKelvaneDlg::OnFeatureDataAnnounced);
}

void CKelvaneDlg::OnFeatureDataAnnounced(bool ok)
{
    constexpr std::uint16_t code = CMD_GET_FEATURE_DATA_OF_CAPTURED_FP;
    if (!AnswerAccepted(*this, code, ok))
        return;
    if (!ops::TakeAnnouncedSize(WindowSession(), code)) {
        ShowResult(code); // rewritten as Invalid Parameter, the rest of the transfer dropped
        return;
    }
    // The response stays in WindowSession().packetBuf: the worker sees no packet to send and receives the
    // data phase, then queues its CommandDone for the display.
    StartWorker();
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
    m_btnDisconnect.EnableWindow(false);
    if (!LoadTemplateFile() || !TemplateSendable(code)) {
        m_btnDisconnect.EnableWindow(true);
        RestoreCommandPanel();
        return;
    }
    BuildCommandPacketWord(WindowSession().packetBuf, code,
                           static_cast<std::uint16_t>(ops::RecordSize(WindowSession())));
    ShowCommandPacket();
    m_wCurCmd = code;
    StartWorkerStep(&CKelvaneDlg::OnVerifyDownloadedAccepted);
}

void CKelvaneDlg::OnVerifyDownloadedAccepted(bool ok)
{
    constexpr std::uint16_t code = CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (!AnswerAccepted(*this, code, ok))
        return;
    m_strResult = LoadQString(IDS_INPUT_FINGER);
    UpdateData(false);
    Invalidate();
    m_btnFile1.EnableWindow(false);

    // The record alone, no template number in front; it stands in WindowSession().templateBuf too.
    ops::BuildFirstDataPacket(WindowSession(), code, m_TemplateData,
                              ops::RecordSize(WindowSession()), 0);
    const int len = GetWord(WindowSession().packetBuf, OFF_LEN);
    ShowCommandPacket();
    m_strCmdCks = QString::asprintf("%04X", GetWord(WindowSession().packetBuf, OFF_DAT + len));
    m_strCmdPacket = HexDump(WindowSession().packetBuf, len + 8);
    UpdateData(false);
    Invalidate();

    // The worker sends the data packet and waits for the finger's verdict. FP CANCEL comes a
    // moment later, so that the data packet is on its way before a cancel can be sent.
    StartWorker();
    EnableFpCancelLater(200);
}

// --- Identify Downloaded Feature with Captured FP ---------------------------------------------
// Every answer may wait for the finger: the command and both data packets go out on the
// worker, one step each, and after "downloaded" the display waits there for the verdict.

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
    m_btnDisconnect.EnableWindow(false);
    m_btnFile1.EnableWindow(false);
    m_btnFile2.EnableWindow(false);

    BuildCommandPacketWord(WindowSession().packetBuf, code,
                           static_cast<std::uint16_t>(ops::RecordSize(WindowSession())));
    ShowCommandPacket();
    m_wCurCmd = code;
    StartWorkerStep(&CKelvaneDlg::OnIdentifyDownloadedAccepted);
}

void CKelvaneDlg::OnIdentifyDownloadedAccepted(bool ok)
{
    constexpr std::uint16_t code = CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (!AnswerAccepted(*this, code, ok))
        return;
    m_strResult = LoadQString(IDS_INPUT_FINGER);
    UpdateData(false);
    Invalidate();

    // First record, index 1.
    ops::BuildFirstDataPacket(WindowSession(), code, m_TemplateData,
                              ops::RecordSize(WindowSession()), 1);
    const int len = GetWord(WindowSession().packetBuf, OFF_LEN);
    ShowCommandPacket();
    m_strCmdCks = QString::asprintf("%04X", GetWord(WindowSession().packetBuf, OFF_DAT + len));
    m_strCmdPacket = HexDump(WindowSession().packetBuf, len + 8);
    UpdateData(false);
    Invalidate();
    StartWorkerStep(&CKelvaneDlg::OnIdentifyDownloadedFirstSent);
}

void CKelvaneDlg::OnIdentifyDownloadedFirstSent(bool ok)
{
    constexpr std::uint16_t code = CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (!AnswerAccepted(*this, code, ok))
        return;

    // Second record, index 2.
    ops::BuildFirstDataPacket(WindowSession(), code, m_TemplateData2,
                              ops::RecordSize(WindowSession()), 2);
    UpdateData(false);
    StartWorkerStep(&CKelvaneDlg::OnIdentifyDownloadedSecondSent);
}

void CKelvaneDlg::OnIdentifyDownloadedSecondSent(bool ok)
{
    constexpr std::uint16_t code = CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (!ok) {
        OnDisconnect();
        return;
    }
    // The verdict finishes the command; "downloaded" has the display wait for the verdict.
    const bool accepted = GetWord(WindowSession().packetBuf, OFF_RET) == 0;
    ShowResult(code);
    if (accepted)
        m_btnFpCancel.EnableWindow(true);
}

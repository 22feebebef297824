// Template files and the handlers whose exchange carries a template or feature record in a data
// phase: Read Template, Write Template, Get Enroll Data, Get Feature Data of Captured FP, Verify
// and Identify Downloaded Feature with Captured FP; the two file buttons beside the path boxes.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/KelvaneDlg.h"
#include "data/LineDrain.h"
#include "data/TemplateFile.h"
#include "data/TemplateRules.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"

namespace {

// Command list rows handled here.
constexpr int ROW_READ_TEMPLATE = 12;
constexpr int ROW_WRITE_TEMPLATE = 13;
constexpr int ROW_GET_ENROLL_DATA = 27;
constexpr int ROW_GET_FEATURE_DATA = 28;
constexpr int ROW_VERIFY_DOWNLOADED = 29;
constexpr int ROW_IDENTIFY_DOWNLOADED = 30;
constexpr int ROW_UPLOAD_ALL = 35;
constexpr int ROW_DOWNLOAD_ALL = 36;

constexpr int IDC_PARAM = 1003;

std::string ToLocalPath(const QString& path)
{
    return path.toLocal8Bit().toStdString();
}

// Rewrites the answer in g_PacketBuf as a refusal with "Invalid Parameter", so that the result
// display reports it like any refused command, and drops the data phase the module sends
// after it, so that the next command starts on an empty line.
void MarkInvalidParameter()
{
    SetWord(g_PacketBuf, OFF_RET, 1);
    SetWord(g_PacketBuf, OFF_RESP_DAT, RESULT_INVALID_PARAMETER);
    DiscardRefusedTransfer(ExchangePort());
}

// Builds a data packet with the record of size + 2 bytes from record at offset dataOffset,
// optionally led by a 16-bit index, and stores its checksum.
void BuildRecordDataPacket(std::uint16_t code, const std::uint8_t* record, int recordBytes,
                           bool withIndex, std::uint16_t index)
{
    InitPacket(code, false);
    const std::size_t offset = withIndex ? OFF_DAT + 2 : OFF_DAT;
    if (withIndex)
        SetWord(g_PacketBuf, OFF_DAT, index);
    std::memcpy(g_PacketBuf + offset, record, static_cast<std::size_t>(recordBytes));
    SetWord(g_PacketBuf, OFF_LEN,
            static_cast<std::uint16_t>(recordBytes + (withIndex ? 2 : 0)));
    AddCheckSum(false);
}

} // namespace

// --- Template-size rules --------------------------------------------------------------------

bool IsHoldableTemplateSize(long size)
{
    return size >= 0 && size + 2 <= static_cast<long>(TEMPLATE_BUF_SIZE);
}

bool CanSendTemplate(std::uint16_t code)
{
    const long size = g_nTemplateSize;
    if (!IsHoldableTemplateSize(size))
        return false;
    long len = 0; // LEN of the data packets
    switch (code) {
    case CMD_WRITE_TEMPLATE:
        if (IsPlxModel()) {
            // Slice k (k >= 1) is read from g_TemplateBuf at k * 498 while k * 498 < size.
            const long slices = size == 0 ? 1 : (size + PLX_SLICE_BYTES - 1) / PLX_SLICE_BYTES;
            if (slices * PLX_SLICE_BYTES > static_cast<long>(TEMPLATE_BUF_SIZE))
                return false;
            len = PLX_SLICE_BYTES + 2;
        } else {
            len = size + 4;
        }
        break;
    case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        len = size + 2;
        break;
    case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        len = size + 4;
        break;
    default:
        return false;
    }
    return len <= MAX_DATA_PACKET_LEN;
}

QString TemplateSizeRefusedText()
{
    return FormatString(903, g_nTemplateSize + 2);
}

QString TemplateFileTooLongText(std::size_t length)
{
    return FormatString(904, static_cast<int>(std::min<std::size_t>(length, INT_MAX)),
                        static_cast<int>(TEMPLATE_BUF_SIZE));
}

// A first template file shorter than this cannot be sent: the record in force, or for a PLX
// model, whose file decides the template size, at least one template byte.
static std::size_t ShortestTemplateFile()
{
    return IsPlxModel() ? 3u : static_cast<std::size_t>(std::max(g_nTemplateSize, 0)) + 2u;
}

// Without this refusal the missing bytes of the record would go out as whatever the template
// buffer held before.
static QString TemplateFileTooShortText(std::size_t length, std::size_t shortest)
{
    if (length == 0)
        return LoadQString(905);
    return FormatString(906, static_cast<int>(length), static_cast<int>(shortest));
}

int TemplateNumberOf(const QString& text)
{
    return std::atoi(text.toLatin1().constData());
}

// --- File buttons -----------------------------------------------------------------------------

void CKelvaneDlg::OnFileButton1()
{
    UpdateData(true);
    switch (m_nCmdIndex) {
    case ROW_READ_TEMPLATE:
    case ROW_GET_ENROLL_DATA:
    case ROW_GET_FEATURE_DATA: {
        const QString path = UserInterface().GetSaveFileName(LoadQString(105));
        if (path.isEmpty())
            return;
        m_strTemplatePath = path;
        UpdateData(false);
        // Save the record just received; the file is replaced as a whole or not at all.
        const std::size_t count = static_cast<std::size_t>(g_nTemplateSize) + 2;
        if (!IsHoldableTemplateSize(g_nTemplateSize) ||
            !WriteTemplateFile(ToLocalPath(m_strTemplatePath), m_TemplateData, count)) {
            AfxMessageBox(LoadQString(107), MB_ICONERROR);
            return;
        }
        AfxMessageBox(LoadQString(106), MB_OK);
        return;
    }
    case ROW_WRITE_TEMPLATE:
    case ROW_VERIFY_DOWNLOADED:
    case ROW_IDENTIFY_DOWNLOADED: {
        const QStringList paths = UserInterface().GetOpenFileNames(LoadQString(105), false);
        if (paths.isEmpty() || paths.first().isEmpty())
            return;
        m_strTemplatePath = paths.first();
        UpdateData(false);
        if (m_nCmdIndex == ROW_WRITE_TEMPLATE) {
            m_editParam.EnableWindow(true);
            m_editParam.SetFocus();
        }
        return;
    }
    case ROW_DOWNLOAD_ALL:
        AfxMessageBox(LoadQString(285), MB_ICONWARNING);
        [[fallthrough]];
    case ROW_UPLOAD_ALL: {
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
    const QStringList paths = UserInterface().GetOpenFileNames(LoadQString(108), true);
    if (paths.isEmpty() || paths.first().isEmpty())
        return;
    m_strTemplatePath2 = paths.first();
    UpdateData(false);
}

// --- Loading template files -------------------------------------------------------------------

bool CKelvaneDlg::LoadTemplateFile()
{
    if (m_strTemplatePath.isEmpty()) {
        AfxMessageBox(LoadQString(135), MB_ICONWARNING);
        SetDlgItemText(IDC_PARAM, QString());
        return false;
    }
    std::size_t length = 0;
    switch (ReadTemplateFile(ToLocalPath(m_strTemplatePath), m_TemplateData, TEMPLATE_BUF_SIZE,
                             &length)) {
    case TemplateReadStatus::OpenFailed:
        AfxMessageBox(LoadQString(136), MB_ICONWARNING);
        return false;
    case TemplateReadStatus::TooLong:
        AfxMessageBox(TemplateFileTooLongText(length), MB_ICONWARNING);
        return false;
    case TemplateReadStatus::Ok:
        break;
    }
    if (length < ShortestTemplateFile()) {
        AfxMessageBox(TemplateFileTooShortText(length, ShortestTemplateFile()), MB_ICONWARNING);
        return false;
    }
    if (IsPlxModel()) {
        // The file decides the template size; one that cannot be sent is refused here, before
        // it replaces the size in force.
        const int previous = g_nTemplateSize;
        g_nTemplateSize = static_cast<int>(length) - 2;
        if (!CanSendTemplate(CMD_WRITE_TEMPLATE)) {
            AfxMessageBox(TemplateSizeRefusedText(), MB_ICONWARNING);
            g_nTemplateSize = previous;
            return false;
        }
    }
    return true;
}

bool CKelvaneDlg::LoadSecondTemplateFile()
{
    if (m_strTemplatePath2.isEmpty()) {
        AfxMessageBox(LoadQString(138), MB_ICONWARNING);
        return false;
    }
    std::size_t length = 0;
    switch (ReadTemplateFile(ToLocalPath(m_strTemplatePath2), m_TemplateData2, TEMPLATE_BUF_SIZE,
                             &length)) {
    case TemplateReadStatus::OpenFailed:
        AfxMessageBox(LoadQString(136), MB_ICONWARNING);
        return false;
    case TemplateReadStatus::TooLong:
        AfxMessageBox(TemplateFileTooLongText(length), MB_ICONWARNING);
        return false;
    case TemplateReadStatus::Ok:
        break;
    }
    const std::size_t shortest = static_cast<std::size_t>(std::max(g_nTemplateSize, 0)) + 2u;
    if (length < shortest) {
        AfxMessageBox(TemplateFileTooShortText(length, shortest), MB_ICONWARNING);
        return false;
    }
    return true;
}

// The command phase of the receiving handlers, once its answer stands in g_PacketBuf (sent
// is what the exchange returned): sets g_nTemplateSize from the answer (its first DAT word less
// the RET and template-number words of the data packets to come; always 496 for a KT63A's Read
// Template). Returns that DAT word, or -1 when the handler must stop: the link failed (the
// connection is closed), or the module refused or announced a size the buffers cannot hold
// (both shown).
static int TakeTemplateSize(CKelvaneDlg& dlg, std::uint16_t code, bool sent)
{
    if (!sent) {
        dlg.OnDisconnect();
        return -1;
    }
    if (GetWord(g_PacketBuf, OFF_RET) != 0) {
        dlg.ShowResult(code);
        return -1;
    }
    const int announced = GetWord(g_PacketBuf, OFF_RESP_DAT);
    int size = announced - 2;
    if (code == CMD_READ_TEMPLATE)
        size = g_strDeviceName == "KT63A" ? 496 : announced - 4;
    if (!IsHoldableTemplateSize(size)) {
        MarkInvalidParameter();
        dlg.ShowResult(code);
        return -1;
    }
    g_nTemplateSize = size;
    return announced;
}

// The same, sending the command packet standing in g_PacketBuf on this thread.
static int SendForTemplateSize(CKelvaneDlg& dlg, std::uint16_t code)
{
    const bool sent = SendCommand(code);
    return TakeTemplateSize(dlg, code, sent);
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
    if (GetWord(g_PacketBuf, OFF_RET) != 0) {
        dlg.ShowResult(code);
        return false;
    }
    return true;
}

// --- Read Template ----------------------------------------------------------------------------

void CKelvaneDlg::OnReadTemplate()
{
    if (!CheckTemplateNo()) {
        RestoreCommandPanel();
        return;
    }
    const int n = TemplateNumberOf(m_strParam);
    std::memset(m_TemplateData, 0, sizeof m_TemplateData);

    InitPacket(CMD_READ_TEMPLATE, true);
    SetWord(g_PacketBuf, OFF_LEN, 2);
    SetWord(g_PacketBuf, OFF_DAT, static_cast<std::uint16_t>(n));
    AddCheckSum(true);
    ShowCommandPacket();
    m_wCurCmd = CMD_READ_TEMPLATE;

    const int announced = SendForTemplateSize(*this, CMD_READ_TEMPLATE);
    if (announced < 0)
        return;
    if (!ReceiveData(CMD_READ_TEMPLATE, announced)) {
        OnDisconnect();
        return;
    }
    ShowResult(CMD_READ_TEMPLATE);
}

// --- Write Template ---------------------------------------------------------------------------

void CKelvaneDlg::OnWriteTemplate()
{
    UpdateData(true);
    if (m_strTemplatePath.isEmpty()) {
        AfxMessageBox(LoadQString(114), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    if (!CheckTemplateNo() || !LoadTemplateFile()) {
        RestoreCommandPanel();
        return;
    }
    if (!CanSendTemplate(CMD_WRITE_TEMPLATE)) {
        AfxMessageBox(TemplateSizeRefusedText(), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    const int n = TemplateNumberOf(m_strParam);
    m_btnDisconnect.EnableWindow(false);

    const int recordBytes = g_nTemplateSize + 2;
    InitPacket(CMD_WRITE_TEMPLATE, true);
    SetWord(g_PacketBuf, OFF_LEN, 2);
    SetWord(g_PacketBuf, OFF_DAT, static_cast<std::uint16_t>(recordBytes));
    AddCheckSum(true);
    ShowCommandPacket();
    UpdateData(false);

    if (!SendCommand(CMD_WRITE_TEMPLATE)) {
        OnDisconnect();
        return;
    }
    if (GetWord(g_PacketBuf, OFF_RET) != 0) {
        ShowResult(CMD_WRITE_TEMPLATE);
        return;
    }

    // A PLX model takes the record in 498-byte slices; the first one travels here, the rest are
    // sent by the data phase from g_TemplateBuf.
    const int firstBytes = IsPlxModel() ? PLX_SLICE_BYTES : recordBytes;
    BuildRecordDataPacket(CMD_WRITE_TEMPLATE, m_TemplateData, firstBytes, true,
                          static_cast<std::uint16_t>(n));
    const int len = GetWord(g_PacketBuf, OFF_LEN);
    ShowCommandPacket();
    m_strCmdCks = QString::asprintf("%04X", GetWord(g_PacketBuf, OFF_DAT + len));
    m_strCmdDat = QString::asprintf("%04x", static_cast<unsigned>(n & 0xFFFF));
    m_strCmdPacket = HexDump(g_PacketBuf, len + 8);
    UpdateData(false);

    std::memcpy(g_TemplateBuf, m_TemplateData, static_cast<std::size_t>(recordBytes));
    if (!SendDataPacket(CMD_WRITE_TEMPLATE)) {
        OnDisconnect();
        return;
    }
    ShowResult(CMD_WRITE_TEMPLATE);
}

// --- Get Enroll Data --------------------------------------------------------------------------

void CKelvaneDlg::OnGetEnrollData()
{
    if (!m_bRamEnrolled) {
        AfxMessageBox(LoadQString(179), MB_ICONERROR);
        RestoreCommandPanel();
        return;
    }
    std::memset(m_TemplateData, 0, sizeof m_TemplateData);
    InitPacket(CMD_GET_ENROLL_DATA, true);
    AddCheckSum(true);
    ShowCommandPacket();
    m_wCurCmd = CMD_GET_ENROLL_DATA;

    const int announced = SendForTemplateSize(*this, CMD_GET_ENROLL_DATA);
    if (announced < 0)
        return;
    if (!ReceiveData(CMD_GET_ENROLL_DATA, announced)) {
        OnDisconnect();
        return;
    }
    ShowResult(CMD_GET_ENROLL_DATA);
}

// --- Get Feature Data of Captured FP ----------------------------------------------------------
// The first answer comes only once a finger has been captured, and the data phase follows it:
// both are awaited on the worker.

void CKelvaneDlg::OnGetFeatureData()
{
    m_btnDisconnect.EnableWindow(false);
    m_btnFpCancel.EnableWindow(true);
    std::memset(m_TemplateData, 0, sizeof m_TemplateData);

    InitPacket(CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, true);
    AddCheckSum(true);
    ShowCommandPacket();
    m_strResult = LoadQString(113);
    UpdateData(false);
    Invalidate();

    m_wCurCmd = CMD_GET_FEATURE_DATA_OF_CAPTURED_FP;
    StartWorkerStep(&CKelvaneDlg::OnFeatureDataAnnounced);
}

void CKelvaneDlg::OnFeatureDataAnnounced(bool ok)
{
    if (TakeTemplateSize(*this, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, ok) < 0)
        return;
    // The response stays in g_PacketBuf: the worker sees no packet to send and receives the
    // data phase, then posts WM_COMMAND_DONE for the display.
    StartWorker();
}

// --- Verify Downloaded Feature with Captured FP -----------------------------------------------

void CKelvaneDlg::OnVerifyDownloadedFeature()
{
    constexpr std::uint16_t code = CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (IsPlxModel()) {
        AfxMessageBox(LoadQString(287), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    m_btnDisconnect.EnableWindow(false);
    if (!LoadTemplateFile()) {
        m_btnDisconnect.EnableWindow(true);
        RestoreCommandPanel();
        return;
    }
    if (!CanSendTemplate(code)) {
        AfxMessageBox(TemplateSizeRefusedText(), MB_ICONWARNING);
        m_btnDisconnect.EnableWindow(true);
        RestoreCommandPanel();
        return;
    }
    const int recordBytes = g_nTemplateSize + 2;
    InitPacket(code, true);
    SetWord(g_PacketBuf, OFF_LEN, 2);
    SetWord(g_PacketBuf, OFF_DAT, static_cast<std::uint16_t>(recordBytes));
    AddCheckSum(true);
    ShowCommandPacket();
    m_wCurCmd = code;
    StartWorkerStep(&CKelvaneDlg::OnVerifyDownloadedAccepted);
}

void CKelvaneDlg::OnVerifyDownloadedAccepted(bool ok)
{
    constexpr std::uint16_t code = CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (!AnswerAccepted(*this, code, ok))
        return;
    m_strResult = LoadQString(113);
    UpdateData(false);
    Invalidate();
    m_btnFile1.EnableWindow(false);

    // The record alone, no template number in front.
    const int recordBytes = g_nTemplateSize + 2;
    BuildRecordDataPacket(code, m_TemplateData, recordBytes, false, 0);
    const int len = GetWord(g_PacketBuf, OFF_LEN);
    ShowCommandPacket();
    m_strCmdCks = QString::asprintf("%04X", GetWord(g_PacketBuf, OFF_DAT + len));
    m_strCmdPacket = HexDump(g_PacketBuf, len + 8);
    UpdateData(false);
    Invalidate();

    std::memcpy(g_TemplateBuf, m_TemplateData, static_cast<std::size_t>(recordBytes));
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
    if (IsPlxModel()) {
        AfxMessageBox(LoadQString(287), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    if (!LoadTemplateFile() || !LoadSecondTemplateFile()) {
        RestoreCommandPanel();
        return;
    }
    if (!CanSendTemplate(code)) {
        AfxMessageBox(TemplateSizeRefusedText(), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    m_btnDisconnect.EnableWindow(false);
    m_btnFile1.EnableWindow(false);
    m_btnFile2.EnableWindow(false);

    InitPacket(code, true);
    SetWord(g_PacketBuf, OFF_LEN, 2);
    SetWord(g_PacketBuf, OFF_DAT, static_cast<std::uint16_t>(g_nTemplateSize + 2));
    AddCheckSum(true);
    ShowCommandPacket();
    m_wCurCmd = code;
    StartWorkerStep(&CKelvaneDlg::OnIdentifyDownloadedAccepted);
}

void CKelvaneDlg::OnIdentifyDownloadedAccepted(bool ok)
{
    constexpr std::uint16_t code = CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (!AnswerAccepted(*this, code, ok))
        return;
    m_strResult = LoadQString(113);
    UpdateData(false);
    Invalidate();

    // First record, index 1.
    const int recordBytes = g_nTemplateSize + 2;
    BuildRecordDataPacket(code, m_TemplateData, recordBytes, true, 1);
    const int len = GetWord(g_PacketBuf, OFF_LEN);
    ShowCommandPacket();
    m_strCmdCks = QString::asprintf("%04X", GetWord(g_PacketBuf, OFF_DAT + len));
    m_strCmdPacket = HexDump(g_PacketBuf, len + 8);
    UpdateData(false);
    Invalidate();
    std::memcpy(g_TemplateBuf, m_TemplateData, static_cast<std::size_t>(recordBytes));
    StartWorkerStep(&CKelvaneDlg::OnIdentifyDownloadedFirstSent);
}

void CKelvaneDlg::OnIdentifyDownloadedFirstSent(bool ok)
{
    constexpr std::uint16_t code = CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    if (!AnswerAccepted(*this, code, ok))
        return;

    // Second record, index 2.
    const int recordBytes = g_nTemplateSize + 2;
    BuildRecordDataPacket(code, m_TemplateData2, recordBytes, true, 2);
    UpdateData(false);
    std::memcpy(g_TemplateBuf, m_TemplateData2, static_cast<std::size_t>(recordBytes));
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
    const bool accepted = GetWord(g_PacketBuf, OFF_RET) == 0;
    ShowResult(code);
    if (accepted)
        m_btnFpCancel.EnableWindow(true);
}

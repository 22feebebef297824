// Upload All Templates and Download All Templates: the whole template database to and from a
// folder of numbered template files. Both run every exchange on the dialog thread; the result
// box is repainted after every template so the progress shows while the dialog is blocked.
#include <algorithm>
#include <QStringList>
#include <QWidget>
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

constexpr int IDC_RESULT = 1028;

QString ProgressLine(int n)
{
    return FormatString(139, n) + QStringLiteral("\n\n");
}

// "2, 7, 10"
QString NumberList(const QList<int>& numbers)
{
    QStringList parts;
    parts.reserve(numbers.size());
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(QStringLiteral(", "));
}

void BuildCommand(std::uint16_t code)
{
    InitPacket(code, true);
    AddCheckSum(true);
}

void BuildCommandWord(std::uint16_t code, std::uint16_t value)
{
    InitPacket(code, true);
    SetWord(g_PacketBuf, OFF_LEN, 2);
    SetWord(g_PacketBuf, OFF_DAT, value);
    AddCheckSum(true);
}

bool RetFailed()
{
    return GetWord(g_PacketBuf, OFF_RET) != 0;
}

} // namespace

// A refused Write Template, in its command or data phase: the module's reason in the result box.
static void ShowWriteRefusal(CKelvaneDlg& dlg)
{
    dlg.m_strResult = LoadQString(140) +
                      QString::fromUtf8(GetErrorMessage(GetWord(g_PacketBuf, OFF_RESP_DAT)).c_str());
    dlg.UpdateData(false);
}

// Shows the result box now: the dialog thread stays in the loop, so the box is painted and
// put on the screen here. No events are processed: a close request handled in the middle of
// the loop would disconnect under the running transfer.
static void ShowProgressNow(CKelvaneDlg& dlg)
{
    dlg.UpdateData(false);
    if (QWidget* result = dlg.GetDlgItem(IDC_RESULT))
        result->repaint();
}

// Keeps the whole-window repaint of the packet view from running once per template; the
// result box is still repainted after every template by ShowProgressNow.
class CDeferredRepaint
{
public:
    explicit CDeferredRepaint(CDialogBase& dlg) : m_dlg(dlg) { m_dlg.SetRepaintDeferred(true); }
    ~CDeferredRepaint() { m_dlg.SetRepaintDeferred(false); }
    CDeferredRepaint(const CDeferredRepaint&) = delete;
    CDeferredRepaint& operator=(const CDeferredRepaint&) = delete;

private:
    CDialogBase& m_dlg;
};

void CKelvaneDlg::OnUploadAllTemplates()
{
    CDeferredRepaint deferred(*this);
    if (m_strTemplatePath.isEmpty())
        m_strTemplatePath = QStringLiteral(".");
    const std::string folder = m_strTemplatePath.toLocal8Bit().toStdString();

    BuildCommand(CMD_GET_ENROLL_COUNT);
    m_wCurCmd = CMD_GET_ENROLL_COUNT;
    if (!SendCommand(CMD_GET_ENROLL_COUNT)) {
        OnDisconnect();
        return;
    }
    if (RetFailed()) {
        ShowResult(CMD_GET_ENROLL_COUNT);
        return;
    }
    int remaining = GetWord(g_PacketBuf, OFF_RESP_DAT);
    QList<int> notSaved;
    QList<int> saved;

    for (int n = 1; n <= g_nMaxTemplateNo && remaining > 0; ++n) {
        BuildCommandWord(CMD_GET_TEMPLATE_STATUS, static_cast<std::uint16_t>(n));
        m_wCurCmd = CMD_GET_TEMPLATE_STATUS;
        if (!SendCommand(CMD_GET_TEMPLATE_STATUS)) {
            OnDisconnect();
            return;
        }
        if (RetFailed()) {
            ShowResult(CMD_GET_TEMPLATE_STATUS);
            continue;
        }
        if (GetWord(g_PacketBuf, OFF_RESP_DAT) == 0)
            continue; // empty slot

        // Read Template for n, as the single command does.
        BuildCommandWord(CMD_READ_TEMPLATE, static_cast<std::uint16_t>(n));
        ShowCommandPacket();
        m_wCurCmd = CMD_READ_TEMPLATE;
        if (!SendCommand(CMD_READ_TEMPLATE)) {
            OnDisconnect();
            return;
        }
        if (RetFailed()) {
            ShowResult(CMD_READ_TEMPLATE);
            notSaved << n;
            continue;
        }
        const int announced = GetWord(g_PacketBuf, OFF_RESP_DAT);
        const int size = g_strDeviceName == "KT63A" ? 496 : announced - 4;
        if (!IsHoldableTemplateSize(size)) {
            // Reported as "Invalid Parameter"; the data phase that follows is dropped.
            SetWord(g_PacketBuf, OFF_RET, 1);
            SetWord(g_PacketBuf, OFF_RESP_DAT, RESULT_INVALID_PARAMETER);
            DiscardRefusedTransfer(ExchangePort());
            ShowResult(CMD_READ_TEMPLATE);
            notSaved << n;
            continue;
        }
        g_nTemplateSize = size;
        if (!ReceiveData(CMD_READ_TEMPLATE, announced)) {
            OnDisconnect();
            return;
        }
        if (RetFailed()) {
            ShowResult(CMD_READ_TEMPLATE);
            notSaved << n;
            continue;
        }
        const std::size_t recordBytes = static_cast<std::size_t>(g_nTemplateSize) + 2;
        std::memcpy(m_TemplateData, g_TemplateBuf, recordBytes);

        if (remaining % 3 == 0)
            m_strResult = ProgressLine(n);
        else
            m_strResult += ProgressLine(n);
        ShowProgressNow(*this);

        // Each file is put in place whole (temporary name, then rename); the flush to disk is
        // done once for the folder at the end rather than twice per file.
        if (!WriteTemplateFile(BulkTemplateFileName(folder, n), m_TemplateData, recordBytes,
                               nullptr, FileFlush::Deferred))
            notSaved << n;
        else
            saved << n;
        --remaining;
    }
    if (!saved.isEmpty() && !FlushFolder(folder)) {
        notSaved += saved; // written, but not known to have reached the disk
        std::sort(notSaved.begin(), notSaved.end());
    }

    m_btnDisconnect.EnableWindow(true);
    MessageBeep(MB_ICONEXCLAMATION);
    m_strResult += LoadQString(286);
    if (!notSaved.isEmpty())
        m_strResult += LoadQString(908) + NumberList(notSaved);
    UpdateData(false);
}

void CKelvaneDlg::OnDownloadAllTemplates()
{
    UpdateData(true);
    if (m_strTemplatePath.isEmpty()) {
        AfxMessageBox(LoadQString(114), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    // Every file goes out with the template size in force; refuse before anything is cleared
    // when that size cannot be sent without overrunning a buffer.
    if (!CanSendTemplate(CMD_WRITE_TEMPLATE)) {
        AfxMessageBox(TemplateSizeRefusedText(), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    const std::string folder = m_strTemplatePath.toLocal8Bit().toStdString();
    m_btnDisconnect.EnableWindow(false);

    BuildCommand(CMD_CLEAR_ALL_TEMPLATE);
    m_wCurCmd = CMD_CLEAR_ALL_TEMPLATE;
    if (!SendCommand(CMD_CLEAR_ALL_TEMPLATE)) {
        OnDisconnect();
        return;
    }
    if (RetFailed()) {
        ShowResult(CMD_CLEAR_ALL_TEMPLATE);
        return;
    }

    const int recordBytes = g_nTemplateSize + 2;
    const int firstBytes = IsPlxModel() ? PLX_SLICE_BYTES : recordBytes;
    QList<int> notWritten;

    for (int n = 1; n <= g_nMaxTemplateNo; ++n) {
        std::size_t length = 0;
        const TemplateReadStatus status = ReadTemplateFile(BulkTemplateFileName(folder, n),
                                                           m_TemplateData, TEMPLATE_BUF_SIZE,
                                                           &length);
        if (status == TemplateReadStatus::OpenFailed)
            continue; // no file for this number
        // A file that cannot fill the record would go out padded with stale bytes.
        if (status == TemplateReadStatus::TooLong || length < static_cast<std::size_t>(recordBytes)) {
            notWritten << n;
            continue;
        }

        BuildCommandWord(CMD_WRITE_TEMPLATE, static_cast<std::uint16_t>(recordBytes));
        if (!SendCommand(CMD_WRITE_TEMPLATE)) {
            OnDisconnect();
            return;
        }
        if (RetFailed()) {
            ShowWriteRefusal(*this);
            notWritten << n;
            continue;
        }

        InitPacket(CMD_WRITE_TEMPLATE, false);
        SetWord(g_PacketBuf, OFF_LEN, static_cast<std::uint16_t>(firstBytes + 2));
        SetWord(g_PacketBuf, OFF_DAT, static_cast<std::uint16_t>(n));
        std::memcpy(g_PacketBuf + OFF_DAT + 2, m_TemplateData, static_cast<std::size_t>(firstBytes));
        AddCheckSum(false);
        std::memcpy(g_TemplateBuf, m_TemplateData, static_cast<std::size_t>(recordBytes));
        if (!SendDataPacket(CMD_WRITE_TEMPLATE)) {
            OnDisconnect();
            return;
        }
        if (RetFailed()) {
            ShowWriteRefusal(*this);
            notWritten << n;
            continue;
        }

        if ((n - 1) % 3 == 0)
            m_strResult = ProgressLine(n);
        else
            m_strResult += ProgressLine(n);
        ShowProgressNow(*this);
    }

    m_btnDisconnect.EnableWindow(true);
    MessageBeep(MB_ICONEXCLAMATION);
    m_strResult += LoadQString(286);
    if (!notWritten.isEmpty())
        m_strResult += LoadQString(909) + NumberList(notWritten);
    UpdateData(false);
}

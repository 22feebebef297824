// Upload All Templates and Download All Templates: the whole template database to and from a
// folder of numbered template files. Both run every exchange on the dialog thread; the result
// box is repainted after every template so the progress shows while the dialog is blocked.
#include <algorithm>
#include <QStringList>
#include <QWidget>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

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

// A path as the user named it, for a "%s" of the string table (UTF-8).
QByteArray PathArg(const std::string& path)
{
    return QString::fromLocal8Bit(path.c_str()).toUtf8();
}

// The system's reason for errno err, or "not a regular file" for 0.
QByteArray ReasonArg(int err)
{
    return (err == 0 ? LoadQString(923) : QString::fromLocal8Bit(std::strerror(err))).toUtf8();
}

// Flushes the folder once for the files saved in it; when that fails they are not known to be
// on disk and count as not saved.
void FlushSaved(const std::string& folder, QList<int>& saved, QList<int>& notSaved)
{
    if (saved.isEmpty() || FlushFolder(folder))
        return;
    notSaved += saved;
    saved.clear();
    std::sort(notSaved.begin(), notSaved.end());
}

// Download All takes every numbered file of the folder, and clears the module first: before
// that, each file there must be readable and of a size this model takes. The first that is
// not is named in a message and false is returned; nothing has been sent then. *pNumbers
// receives the numbers of the files found.
bool CheckDownloadFolder(const std::string& folder, int recordBytes, QList<int>* pNumbers)
{
    // A folder that cannot be read (a removed medium, a file in its place) would look empty.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        const int err = errno;
        AfxMessageBox(FormatString(922, PathArg(folder).constData(), ReasonArg(err).constData()),
                      MB_ICONWARNING);
        return false;
    }
    ::close(dir);

    std::vector<std::uint8_t> scratch(TEMPLATE_BUF_SIZE); // the dialog's record stays as it is
    for (int n = 1; n <= g_nMaxTemplateNo; ++n) {
        const std::string path = BulkTemplateFileName(folder, n);
        if (!PathIsTaken(path))
            continue; // no file for this number
        std::size_t length = 0;
        int err = 0;
        const TemplateReadStatus status =
            ReadTemplateFile(path, scratch.data(), scratch.size(), &length, &err);
        if (status == TemplateReadStatus::OpenFailed) {
            AfxMessageBox(FormatString(920, PathArg(path).constData(), ReasonArg(err).constData()),
                          MB_ICONWARNING);
            return false;
        }
        // Shorter than the record, it would go out padded with stale bytes.
        if (status == TemplateReadStatus::TooLong || length < static_cast<std::size_t>(recordBytes)) {
            AfxMessageBox(FormatString(921, PathArg(path).constData(),
                                       static_cast<int>(std::min<std::size_t>(length, INT_MAX)),
                                       recordBytes, static_cast<int>(TEMPLATE_BUF_SIZE)),
                          MB_ICONWARNING);
            return false;
        }
        *pNumbers << n;
    }
    return true;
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

    // An exchange that fails ends the transfer with a disconnect; the user is told at which
    // template and why, and which templates were saved (made durable first).
    auto stop = [&](int n) {
        OnDisconnect();
        FlushSaved(folder, saved, notSaved);
        QString text = FormatString(924, n);
        text += saved.isEmpty() ? LoadQString(926) : LoadQString(925) + NumberList(saved);
        if (!notSaved.isEmpty())
            text += LoadQString(908) + NumberList(notSaved);
        AfxMessageBox(text, MB_ICONWARNING);
    };

    for (int n = 1; n <= g_nMaxTemplateNo && remaining > 0; ++n) {
        BuildCommandWord(CMD_GET_TEMPLATE_STATUS, static_cast<std::uint16_t>(n));
        m_wCurCmd = CMD_GET_TEMPLATE_STATUS;
        if (!SendCommand(CMD_GET_TEMPLATE_STATUS)) {
            stop(n);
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
            stop(n);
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
            stop(n);
            return;
        }
        if (RetFailed()) {
            ShowResult(CMD_READ_TEMPLATE);
            notSaved << n;
            continue;
        }
        // The data phase may have left a size whose record the buffers cannot hold; such a
        // record is not saved, as Save... refuses it after a single Read Template.
        if (!IsHoldableTemplateSize(g_nTemplateSize)) {
            notSaved << n;
            --remaining;
            continue;
        }
        const std::size_t recordBytes = static_cast<std::size_t>(g_nTemplateSize) + 2;
        std::memcpy(m_TemplateData, g_TemplateBuf, recordBytes);

        if (remaining % 3 == 0)
            m_strResult = ProgressLine(n);
        else
            m_strResult += ProgressLine(n);
        ShowProgressNow(*this);

        // Each file is put in place whole, its bytes on disk before its name (temporary file,
        // flushed, then renamed); the folder is flushed once at the end rather than per file.
        if (!WriteTemplateFile(BulkTemplateFileName(folder, n), m_TemplateData, recordBytes,
                               nullptr, FileFlush::Deferred))
            notSaved << n;
        else
            saved << n;
        --remaining;
    }
    FlushSaved(folder, saved, notSaved);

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
    const int recordBytes = g_nTemplateSize + 2;
    QList<int> numbers;
    if (!CheckDownloadFolder(folder, recordBytes, &numbers)) {
        RestoreCommandPanel();
        return;
    }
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

    const int firstBytes = IsPlxModel() ? PLX_SLICE_BYTES : recordBytes;
    QList<int> notWritten;

    for (int n : numbers) {
        std::size_t length = 0;
        const TemplateReadStatus status = ReadTemplateFile(BulkTemplateFileName(folder, n),
                                                           m_TemplateData, TEMPLATE_BUF_SIZE,
                                                           &length);
        // Whole when looked at before the clear; one that fails now is named, never skipped.
        if (status != TemplateReadStatus::Ok || length < static_cast<std::size_t>(recordBytes)) {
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

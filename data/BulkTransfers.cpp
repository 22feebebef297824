// Upload All Templates and Download All Templates: the whole template database to and from a
// folder of numbered template files, moved by the operations layer on the window's session.
// Both run on the dialog thread; the result box is repainted after every template so the
// progress shows while the dialog is blocked.
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "app/KelvaneDlg.h"
#include "data/TemplateRules.h"
#include "ops/Bulk.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "protocol/Report.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace {

QString ProgressLine(int n)
{
    return FormatString(IDS_TEMPLATE_NO_RESULT, n) + QStringLiteral("\n\n");
}

// "2, 7, 10"
QString NumberList(const std::vector<int>& numbers)
{
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(numbers.size()));
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(QStringLiteral(", "));
}

// A path or a system's reason as the operations layer gives it, for a "%s" of the string table
// (UTF-8).
QByteArray LocalArg(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str()).toUtf8();
}

// The message naming the file (or folder) that stopped Download All before the clear.
QString FileProblemText(const ops::FileProblem& problem)
{
    const QByteArray path = LocalArg(problem.path);
    switch (problem.kind) {
    case ops::FileProblemKind::FolderUnreadable:
        return FormatString(IDS_FOLDER_UNREADABLE, path.constData(),
                            LocalArg(problem.reason).constData());
    case ops::FileProblemKind::NotRegularFile:
        return FormatString(IDS_FOLDER_FILE_UNREADABLE, path.constData(),
                            LoadQString(IDS_NOT_REGULAR_FILE).toUtf8().constData());
    case ops::FileProblemKind::Unreadable:
        return FormatString(IDS_FOLDER_FILE_UNREADABLE, path.constData(),
                            LocalArg(problem.reason).constData());
    case ops::FileProblemKind::WrongSize:
    case ops::FileProblemKind::None:
        break;
    }
    return FormatString(IDS_FOLDER_FILE_WRONG_SIZE, path.constData(),
                        static_cast<int>(std::min<std::uint64_t>(problem.length, INT_MAX)),
                        static_cast<int>(problem.shortest), static_cast<int>(problem.longest));
}

} // namespace

// A refused Write Template, in its command or data phase: the module's reason in the result box.
static void ShowWriteRefusal(CKelvaneDlg& dlg, std::uint16_t wDat)
{
    dlg.m_strResult =
        LoadQString(IDS_RESULT_FAIL) + QString::fromUtf8(GetErrorMessage(wDat).c_str());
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

    ops::BulkHooks hooks;
    hooks.onReadCommand = [this](int) { ShowCommandPacket(); };
    // The answer stands in g_PacketBuf: the count's refusal ends the transfer, a slot's is
    // shown and the transfer goes on.
    hooks.onRefused = [this](const ops::Answer& refusal, int) { ShowResult(refusal.wCode); };
    hooks.onRead = [this](const ops::BulkStep& step) {
        // The text starts again whenever the count still to read (this one included) is a
        // multiple of 3.
        const int remaining = step.nTotal - step.nRead + 1;
        if (remaining % 3 == 0)
            m_strResult = ProgressLine(step.nTemplateNo);
        else
            m_strResult += ProgressLine(step.nTemplateNo);
        ShowProgressNow(*this);
    };
    // Each file is put in place whole, its bytes on disk before its name; the folder is flushed
    // once at the end, also when the transfer stops, and files it fails for count as not saved.
    const ops::BulkResult result = ops::UploadAll(WindowSession(), folder, nullptr, nullptr, hooks);

    switch (result.outcome) {
    case ops::Outcome::Refused:
        return; // the enrolled count was refused, and shown
    case ops::Outcome::Communication:
    case ops::Outcome::Unsupported:
        OnDisconnect();
        if (result.nStoppedAt > 0) {
            // The user is told at which template and why, and which templates were saved.
            QString text = FormatString(IDS_UPLOAD_ALL_STOPPED, result.nStoppedAt);
            text += result.moved.empty()
                        ? LoadQString(IDS_NO_TEMPLATE_SAVED)
                        : LoadQString(IDS_TEMPLATES_SAVED) + NumberList(result.moved);
            if (!result.notMoved.empty())
                text += LoadQString(IDS_TEMPLATES_NOT_SAVED) + NumberList(result.notMoved);
            AfxMessageBox(text, MB_ICONWARNING);
        }
        return;
    case ops::Outcome::Done:
    case ops::Outcome::Stopped:
        break;
    }

    m_btnDisconnect.EnableWindow(true);
    MessageBeep(MB_ICONEXCLAMATION);
    m_strResult += LoadQString(IDS_OPERATIONS_COMPLETED);
    if (!result.notMoved.empty())
        m_strResult += LoadQString(IDS_TEMPLATES_NOT_SAVED) + NumberList(result.notMoved);
    UpdateData(false);
}

void CKelvaneDlg::OnDownloadAllTemplates()
{
    UpdateData(true);
    if (m_strTemplatePath.isEmpty()) {
        AfxMessageBox(LoadQString(IDS_SELECT_TEMPLATE_DATA_FILE), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    const std::string folder = m_strTemplatePath.toLocal8Bit().toStdString();

    bool begun = false;
    ops::BulkHooks hooks;
    hooks.onBegin = [this, &begun] {
        begun = true;
        m_btnDisconnect.EnableWindow(false);
    };
    hooks.onRefused = [this](const ops::Answer& refusal, int) {
        if (refusal.wCode == CMD_WRITE_TEMPLATE)
            ShowWriteRefusal(*this, refusal.wDat); // that file is named at the end
        else
            ShowResult(refusal.wCode); // the clear: the transfer ends here
    };
    auto onWritten = [this](const ops::BulkStep& step) {
        const int n = step.nTemplateNo;
        if ((n - 1) % 3 == 0)
            m_strResult = ProgressLine(n);
        else
            m_strResult += ProgressLine(n);
        ShowProgressNow(*this);
    };
    // Every file goes out with the template size in force, and the module is cleared only when
    // that size can be sent and every numbered file of the folder is whole; a file that fails
    // after the clear is named, never skipped.
    const ops::BulkResult result =
        ops::DownloadAll(WindowSession(), folder, true, onWritten, nullptr, hooks);

    if (!begun) {
        // Refused before anything was sent.
        AfxMessageBox(result.problem.kind != ops::FileProblemKind::None ? FileProblemText(result.problem)
                                                                         : TemplateSizeRefusedText(),
                      MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    switch (result.outcome) {
    case ops::Outcome::Refused:
        return; // the clear was refused, and shown
    case ops::Outcome::Communication:
    case ops::Outcome::Unsupported:
        OnDisconnect();
        return;
    case ops::Outcome::Done:
    case ops::Outcome::Stopped:
        break;
    }

    m_btnDisconnect.EnableWindow(true);
    MessageBeep(MB_ICONEXCLAMATION);
    m_strResult += LoadQString(IDS_OPERATIONS_COMPLETED);
    if (!result.notMoved.empty())
        m_strResult += LoadQString(IDS_TEMPLATES_NOT_WRITTEN) + NumberList(result.notMoved);
    UpdateData(false);
}

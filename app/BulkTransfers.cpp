// Upload All Templates and Download All Templates: the whole template database to and from a
// folder of numbered template files, moved by the operations layer on the window's session.
// The transfer runs on a worker; every step it shows (the command packet, a progress line, a
// refusal) is handed to the dialog thread, which stays free to repaint and answer meanwhile and
// paints the steps at the screen's pace (at most once a frame), not the template's.
// The progress bar below the result box counts the templates; FP CANCEL stops the transfer
// between templates, so every file it leaves is whole.
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/KelvaneDlg.h"

#include "app/WindowSession.h"
#include "app/TemplateRules.h"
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

// "0004.fpt, 0005.fpt"
QString NameList(const std::vector<std::string>& names)
{
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names)
        parts << QString::fromLocal8Bit(name.c_str());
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
    case ops::FileProblemKind::OutOfRange:
        return FormatString(IDS_FOLDER_FILE_OUT_OF_RANGE, path.constData(),
                            static_cast<int>(std::min<std::size_t>(problem.longest, INT_MAX)));
    case ops::FileProblemKind::RecordSize:
        return FormatString(IDS_FOLDER_FILE_OTHER_RECORD, path.constData(),
                            static_cast<int>(std::min<std::uint64_t>(problem.length, INT_MAX)),
                            static_cast<int>(problem.shortest));
    case ops::FileProblemKind::OtherModel:
        return FormatString(IDS_BACKUP_OF_OTHER_MODEL, path.constData(),
                            LocalArg(problem.manifestModel).constData(),
                            static_cast<int>(std::min<std::uint64_t>(problem.length, INT_MAX)),
                            LocalArg(problem.moduleModel).constData(), static_cast<int>(problem.shortest));
    case ops::FileProblemKind::WrongSize:
    case ops::FileProblemKind::None:
        break;
    // The checks of a backup before a restore; Download All does not make them.
    case ops::FileProblemKind::NoTemplateFile:
    case ops::FileProblemKind::NoManifest:
    case ops::FileProblemKind::Incomplete:
    case ops::FileProblemKind::ManifestUnusable:
    case ops::FileProblemKind::TemplateSize:
    case ops::FileProblemKind::NotAsManifest:
    case ops::FileProblemKind::NotCovered:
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
    dlg.Result().SetText(LoadQString(IDS_RESULT_FAIL)
                         + QString::fromUtf8(GetErrorMessage(wDat).c_str()));
    dlg.RefreshWindow();
}

namespace {

// The hooks of a transfer on the worker: each shows its step on the dialog thread. A refusal
// stands in WindowSession().packetBuf, so the worker waits while the dialog shows it; the others carry what
// they show and the worker goes on.
ops::BulkHooks DisplayHooks(CKelvaneDlg* dlg, CKelvaneDlg::BulkJob* job)
{
    ops::BulkHooks hooks;
    hooks.onBegin = [dlg, job] {
        job->bBegun = true;
        if (job->bUpload)
            return;
        // The files the check has just accepted, found as it finds them: a failure later names
        // every one of them that did not reach the module.
        ops::FileProblem ignored;
        ops::ScanNumberedFiles(job->folder, WindowSession().nMaxTemplateNo, &job->folderNumbers,
                               &ignored);
        dlg->CallOnDialogThread([dlg] { dlg->Connection().EnableDisconnect(false); }, false);
    };
    hooks.onReadCommand = [dlg](int) {
        auto packet = std::make_shared<std::array<std::uint8_t, PACKET_BUF_SIZE>>();
        std::copy(std::begin(WindowSession().packetBuf), std::end(WindowSession().packetBuf), packet->begin());
        dlg->CallOnDialogThread([dlg, packet] { dlg->Result().ShowBulkCommand(packet); }, false);
    };
    hooks.onRefused = [dlg, job](const ops::Answer& refusal, int n) {
        dlg->CallOnDialogThread(
            [dlg, job, refusal, n] {
                dlg->Result().FlushTransferDisplay(); // the steps before it, as they were
                if (!job->bUpload && refusal.wCode == CMD_WRITE_TEMPLATE) {
                    ShowWriteRefusal(*dlg, refusal.wDat); // that file is named at the end
                    return;
                }
                // The count's or the clear's refusal ends the transfer; a slot's is shown and
                // the transfer goes on, with the panel as busy as before.
                dlg->ShowResult(refusal.wCode);
                if (n > 0) {
                    dlg->m_btnSend.EnableWindow(false);
                    dlg->Panel().EnableCommandList(false);
                    dlg->m_btnLed.EnableWindow(false);
                    dlg->m_btnFpCancel.EnableWindow(!dlg->m_bBulkStop);
                    dlg->m_bCmdDone = false;
                }
            },
            true);
    };
    return hooks;
}

} // namespace

unsigned CKelvaneDlg::BulkThread(CKelvaneDlg* dlg)
{
    BulkJob* job = dlg->m_pBulkJob.get();
    ops::BulkHooks hooks = DisplayHooks(dlg, job);
    if (job->bUpload) {
        hooks.onRead = [dlg, job](const ops::BulkStep& step) {
            job->nTotal = step.nTotal;
            dlg->CallOnDialogThread(
                [dlg, step] {
                    // The text starts again whenever the count still to read (this one
                    // included) is a multiple of 3.
                    const int remaining = step.nTotal - step.nRead + 1;
                    dlg->Result().AddProgressLine(ProgressLine(step.nTemplateNo), remaining % 3 == 0);
                    dlg->Result().QueueProgress(step.nRead, step.nTotal, IDS_BULK_PROGRESS);
                },
                false);
        };
        // Each file is put in place whole, its bytes on disk before its name; the folder is
        // flushed once at the end, also when the transfer stops, and files it fails for count as
        // not saved.
        job->result = ops::UploadAll(WindowSession(), job->folder, nullptr, &dlg->m_bBulkStop, hooks);
    } else {
        auto onWritten = [dlg, job](const ops::BulkStep& step) {
            job->nTotal = step.nTotal;
            dlg->CallOnDialogThread(
                [dlg, step] {
                    const int n = step.nTemplateNo;
                    dlg->Result().AddProgressLine(ProgressLine(n), (n - 1) % 3 == 0);
                    dlg->Result().QueueProgress(step.nDone, step.nTotal, IDS_BULK_PROGRESS);
                },
                false);
        };
        // Every file goes out with the template size in force, and the module is cleared only
        // when that size can be sent, the folder's manifest (if any) names this model and size,
        // and every numbered file of the folder is exactly this module's record; a file that
        // fails after the clear is named, never skipped.
        job->result = ops::DownloadAll(WindowSession(), job->folder, true, onWritten,
                                       &dlg->m_bBulkStop, hooks);
    }
    dlg->PostCommandDone(true);
    return 0;
}

bool CKelvaneDlg::StartBulkTransfer(std::unique_ptr<BulkJob> job, ResumeStep done)
{
    m_pBulkJob = std::move(job);
    m_bBulkStop = false;
    m_pResult->BeginTransferDisplay();
    m_bBulkRunning = true;
    m_bCmdDone = false;
    // The packet view repaints with the window, not once per template.
    SetRepaintDeferred(true);
    m_pResult->StartProgressClock();
    m_pBulkDone = done;
    m_pResumeStep = &CKelvaneDlg::OnBulkTransferDone;
    if (!StartWorkerThread(&CKelvaneDlg::BulkThread)) {
        m_pResumeStep = nullptr;
        m_pBulkDone = nullptr;
        FinishBulkTransfer();
        AfxMessageBox(LoadQString(IDS_CREATE_THREAD_FAILED), MB_ICONWARNING);
        OnDisconnect();
        return false;
    }
    m_btnFpCancel.EnableWindow(true);
    return true;
}

void CKelvaneDlg::OnBulkTransferDone(bool ok)
{
    const ResumeStep done = std::exchange(m_pBulkDone, nullptr);
    if (done)
        (this->*done)(ok);
    // Asked while it ran (CanClose): its closing texts have been shown, now the window goes.
    if (std::exchange(m_bCloseAfterTransfer, false))
        EndDialog(IDCANCEL);
}

void CKelvaneDlg::AbandonBulkTransfer()
{
    m_pBulkJob.reset();
    m_pBulkDone = nullptr;
    // Nothing of the ended transfer is painted over what the disconnect shows.
    m_pResult->DropTransferDisplay();
    m_bBulkRunning = false;
    SetRepaintDeferred(false);
    m_pResult->HideProgress();
    // A close the user asked for was waiting for this transfer's end; it closes on its own turn,
    // not inside the disconnect that ended the worker.
    if (std::exchange(m_bCloseAfterTransfer, false))
        QTimer::singleShot(0, this, [this] { EndDialog(IDCANCEL); });
}

void CKelvaneDlg::FinishBulkTransfer()
{
    m_pResult->FlushTransferDisplay(); // the last steps, before any closing text
    m_bBulkRunning = false;
    SetRepaintDeferred(false);
    m_pResult->HideProgress();
    m_btnFpCancel.EnableWindow(false);
    // SEND waits for a row to be chosen again, as after every bulk transfer.
    m_pPanel->EnableCommandList(true);
    m_btnLed.EnableWindow(true);
    m_bCmdDone = true;
}

// The templates moved, after a stop by FP CANCEL: how far it came and which templates it moved.
static QString StoppedText(const ops::BulkResult& result, int total, int movedTextId)
{
    QString text = FormatString(IDS_BULK_STOPPED, static_cast<int>(result.moved.size()), total);
    const int noneTextId =
        movedTextId == IDS_TEMPLATES_WRITTEN ? IDS_NO_TEMPLATE_WRITTEN : IDS_NO_TEMPLATE_SAVED;
    text += result.moved.empty() ? LoadQString(noneTextId)
                                 : LoadQString(movedTextId) + NumberList(result.moved);
    return text;
}

// Download All ended part-way after the clear: where it stopped, the templates written, every
// number of the folder that did not reach the module, tried or not, and the one whose data went
// out when no valid answer came, which the module may have stored.
static QString DownloadStoppedText(const ops::BulkResult& result, const std::vector<int>& folderNumbers)
{
    const int uncertain = result.nUncertain;
    std::vector<int> all = folderNumbers;
    all.insert(all.end(), result.notMoved.begin(), result.notMoved.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    std::vector<int> moved = result.moved;
    std::sort(moved.begin(), moved.end());
    std::vector<int> notWritten;
    std::set_difference(all.begin(), all.end(), moved.begin(), moved.end(),
                        std::back_inserter(notWritten));
    std::erase(notWritten, uncertain);

    QString text = FormatString(IDS_DOWNLOAD_ALL_STOPPED, result.nStoppedAt);
    text += result.moved.empty() ? LoadQString(IDS_NO_TEMPLATE_WRITTEN)
                                 : LoadQString(IDS_TEMPLATES_WRITTEN) + NumberList(result.moved);
    if (!notWritten.empty())
        text += LoadQString(IDS_TEMPLATES_NOT_WRITTEN) + NumberList(notWritten);
    if (uncertain > 0)
        text += FormatString(IDS_TEMPLATE_UNCERTAIN, uncertain);
    return text;
}

void CKelvaneDlg::OnUploadAllTemplates()
{
    if (m_pPanel->TemplatePath().isEmpty())
        m_pPanel->SetTemplatePath(QStringLiteral("."));
    auto job = std::make_unique<BulkJob>();
    job->bUpload = true;
    job->folder = m_pPanel->TemplatePath().toLocal8Bit().toStdString();
    StartBulkTransfer(std::move(job), &CKelvaneDlg::OnUploadAllDone);
}

void CKelvaneDlg::OnUploadAllDone(bool)
{
    const ops::BulkResult result = std::move(m_pBulkJob->result);
    const int total = m_pBulkJob->nTotal;
    m_pBulkJob.reset();
    FinishBulkTransfer();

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

    m_pConnection->EnableDisconnect(true);
    MessageBeep(MB_ICONEXCLAMATION);
    // Without its manifest the folder is no whole backup: the transfer did not complete what it
    // set out to make, and the user must know.
    const bool withoutManifest = !result.manifestError.empty();
    m_pResult->Append(result.outcome == ops::Outcome::Stopped ? StoppedText(result, total, IDS_TEMPLATES_SAVED)
                      : withoutManifest ? LoadQString(IDS_UPLOAD_ALL_NO_MANIFEST)
                                        : LoadQString(IDS_OPERATIONS_COMPLETED));
    if (!result.notMoved.empty())
        m_pResult->Append(LoadQString(IDS_TEMPLATES_NOT_SAVED) + NumberList(result.notMoved));
    if (withoutManifest)
        m_pResult->Append(
            FormatString(IDS_MANIFEST_NOT_SAVED, LocalArg(result.manifestError).constData()));
    // Older files the folder still holds are no part of this backup (its manifest says so).
    if (!result.notCovered.empty())
        m_pResult->Append(LoadQString(IDS_OLDER_FILES_KEPT) + NameList(result.notCovered));
    RefreshWindow();
}

void CKelvaneDlg::OnDownloadAllTemplates()
{
    m_pPanel->ReadInputs();
    if (m_pPanel->TemplatePath().isEmpty()) {
        AfxMessageBox(LoadQString(IDS_SELECT_TEMPLATE_DATA_FILE), MB_ICONWARNING);
        RestoreCommandPanel();
        return;
    }
    auto job = std::make_unique<BulkJob>();
    job->bUpload = false;
    job->folder = m_pPanel->TemplatePath().toLocal8Bit().toStdString();
    StartBulkTransfer(std::move(job), &CKelvaneDlg::OnDownloadAllDone);
}

void CKelvaneDlg::OnDownloadAllDone(bool)
{
    const bool begun = m_pBulkJob->bBegun;
    const int total = m_pBulkJob->nTotal;
    const ops::BulkResult result = std::move(m_pBulkJob->result);
    const std::vector<int> folderNumbers = std::move(m_pBulkJob->folderNumbers);
    m_pBulkJob.reset();
    FinishBulkTransfer();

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
        if (result.nStoppedAt > 0) {
            // After the clear: the module holds only what is listed as written.
            AfxMessageBox(DownloadStoppedText(result, folderNumbers), MB_ICONWARNING);
        }
        return;
    case ops::Outcome::Done:
    case ops::Outcome::Stopped:
        break;
    }

    m_pConnection->EnableDisconnect(true);
    MessageBeep(MB_ICONEXCLAMATION);
    m_pResult->Append(result.outcome == ops::Outcome::Stopped
                          ? StoppedText(result, total, IDS_TEMPLATES_WRITTEN)
                          : LoadQString(IDS_OPERATIONS_COMPLETED));
    if (!result.notMoved.empty())
        m_pResult->Append(LoadQString(IDS_TEMPLATES_NOT_WRITTEN) + NumberList(result.notMoved));
    RefreshWindow();
}

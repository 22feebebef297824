// Worker threads of the main dialog, and FP CANCEL.
//
// Hand-overs:
// - The threads reach the dialog through one channel: a WorkerMessage queued under
//   m_workerMutex, then the WorkerMessageQueued signal, delivered queued on the dialog thread,
//   which takes the messages oldest first under the same mutex (so everything a thread wrote
//   before queueing, WindowSession().packetBuf above all, is visible there).
// - WindowSession().packetBuf and m_wCurCmd belong to the worker from its start until its CommandDone is
//   handled on the dialog thread.
// - Every wait for the module happens on a worker, so the window stays responsive even without
//   a finger time-out. The commands and template transfers run on the runner (StartRunner): one
//   ops call each, whose answers come back by value, every one before the last as it comes.
// - A worker is never killed. EndWorker marks it aborted, answers any prompt it waits for,
//   wakes its port call and joins it. An aborted worker queues nothing, and what it queued
//   before is dropped with the queue; the step it would have resumed is forgotten.
// - FP CANCEL is written on the dialog thread (ops::CancelCommand) while the runner reads; the
//   runner reads the cancel's own answer after the command's last one and hands it over with
//   that answer (ops::Answer::cancel), or a reader does when no command was left to read it.
//   FinishCancel shows it and enables SEND.
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "app/KelvaneDlg.h"

#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "ops/Command.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "res/ResourceIds.h"

namespace {

using namespace std::chrono_literals;

// EndWorker repeats its wake-up of the threads' port calls this often.
constexpr auto kWakeInterval = 2ms;
// Messages a worker may have queued before CallOnDialogThread waits for the window.
constexpr std::size_t kMaxQueuedCalls = 64;

} // namespace

// --- Worker ---------------------------------------------------------------------------------

void CKelvaneDlg::StartWorker(unsigned (*threadFn)(CKelvaneDlg*))
{
    m_bCmdDone = false;
    if (!StartWorkerThread(threadFn)) {
        AfxMessageBox(LoadQString(IDS_CREATE_THREAD_FAILED), MB_ICONWARNING);
        OnDisconnect();
    }
}

void CKelvaneDlg::StartRunner(RunnerJob job, AnswerDisplay show)
{
    m_runJob = std::move(job);
    m_pShowAnswer = show;
    StartWorker(&CKelvaneDlg::RunnerThread);
}

void CKelvaneDlg::EnableFpCancelLater(int delayMs)
{
    unsigned generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        generation = m_nWorkerGeneration;
    }
    QTimer::singleShot(delayMs, this, [this, generation] {
        // The answer may have come, or the worker been ended, meanwhile.
        unsigned current = 0;
        {
            std::lock_guard<std::mutex> lock(m_workerMutex);
            current = m_nWorkerGeneration;
        }
        if (m_bWorkerBusy && current == generation)
            m_btnFpCancel.EnableWindow(true);
    });
}

bool CKelvaneDlg::StartWorkerThread(unsigned (*threadFn)(CKelvaneDlg*))
{
    // Only one worker at a time: the previous one has queued its CommandDone (that is what
    // lets a new exchange start) and is returning, so this join is short.
    if (m_hWorkerThread.joinable())
        m_hWorkerThread.join();
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_bWorkerAbort = false;
        m_bWorkerRunning = true;
        ++m_nWorkerGeneration;
    }
    // The LED button must not start a second exchange while this one runs.
    m_btnLed.EnableWindow(false);
    try {
        m_hWorkerThread = std::thread([this, threadFn] {
            threadFn(this);
            std::lock_guard<std::mutex> lock(m_workerMutex);
            m_bWorkerRunning = false;
            m_workerCv.notify_all();
        });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_bWorkerRunning = false;
        return false;
    }
    m_bWorkerBusy = true;
    return true;
}

unsigned CKelvaneDlg::RunnerThread(CKelvaneDlg* dlg)
{
    // Waits on for the next answer unless EndWorker is ending the runner.
    const auto onAnswer = [dlg](const ops::Answer& answer) { return dlg->PostAnswer(answer, false); };
    dlg->PostAnswer(dlg->m_runJob(onAnswer), true);
    return 0;
}

// --- The channel to the dialog thread -------------------------------------------------------

void CKelvaneDlg::QueueWorkerMessage(WorkerMessage message)
{
    message.reports = std::exchange(m_pendingReports, {});
    m_workerMessages.push_back(std::move(message));
    emit WorkerMessageQueued();
}

bool CKelvaneDlg::PostCommandDone(bool ok, ops::CancelReply cancel)
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (m_bWorkerAbort)
        return false;
    WorkerMessage message{WorkerMessage::Kind::CommandDone, ok, {}, {}, 0, {}, {}};
    message.answer.cancel = std::move(cancel);
    QueueWorkerMessage(std::move(message));
    return true;
}

bool CKelvaneDlg::PostAnswer(ops::Answer answer, bool bLast)
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (m_bWorkerAbort)
        return false;
    WorkerMessage message{WorkerMessage::Kind::Answered, bLast, {}, {}, 0, std::move(answer), {}};
    QueueWorkerMessage(std::move(message));
    return true;
}

bool CKelvaneDlg::PostPrompt(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (m_bWorkerAbort)
        return false;
    QueueWorkerMessage({WorkerMessage::Kind::Prompt, false, text, {}, 0, {}, {}});
    return true;
}

bool CKelvaneDlg::PostFpCancelOff()
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (m_bWorkerAbort)
        return false;
    QueueWorkerMessage({WorkerMessage::Kind::FpCancelOff, false, {}, {}, 0, {}, {}});
    return true;
}

bool CKelvaneDlg::CallOnDialogThread(std::function<void()> call, bool wait)
{
    std::unique_lock<std::mutex> lock(m_workerMutex);
    if (m_bWorkerAbort)
        return false;
    // A worker faster than the window waits for room, so the queue (and memory) stays small.
    m_workerCv.wait(lock, [this] { return m_bWorkerAbort || m_workerMessages.size() < kMaxQueuedCalls; });
    if (m_bWorkerAbort)
        return false;
    const unsigned ticket = ++m_nCallsQueued;
    QueueWorkerMessage({WorkerMessage::Kind::Call, false, {}, std::move(call), ticket, {}, {}});
    if (!wait)
        return true;
    // EndWorker wakes this wait; what it dropped from the queue never runs.
    m_workerCv.wait(lock, [this, ticket] { return m_bWorkerAbort || m_nCallsRun >= ticket; });
    return m_nCallsRun >= ticket;
}

bool CKelvaneDlg::IsWorkerAborted() const
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    return m_bWorkerAbort;
}

void CKelvaneDlg::DeliverWorkerMessages()
{
    // One at a time: a handler may run a nested event loop (a message box) that delivers the
    // next message, or end the worker (a disconnect), which drops the rest.
    for (;;) {
        WorkerMessage message;
        {
            std::lock_guard<std::mutex> lock(m_workerMutex);
            if (m_workerMessages.empty())
                return;
            message = std::move(m_workerMessages.front());
            m_workerMessages.pop_front();
            m_workerCv.notify_all(); // room for a worker waiting in CallOnDialogThread
            if (message.kind == WorkerMessage::Kind::CommandDone ||
                (message.kind == WorkerMessage::Kind::Answered && message.ok))
                m_bWorkerBusy = false;
        }
        const bool destroyed = IsDestroyed(); // nothing left to update
        for (const ExchangeReport& report : message.reports) {
            if (!destroyed)
                MessageBoxA(report.text, report.caption, report.flags);
        }
        switch (destroyed ? WorkerMessage::Kind::Call : message.kind) {
        case WorkerMessage::Kind::CommandDone:
            OnCommandDone(message.ok);
            FinishCancel(message.answer.cancel);
            break;
        case WorkerMessage::Kind::Answered:
            if (m_pShowAnswer)
                (this->*m_pShowAnswer)(message.answer, message.ok);
            if (message.ok)
                FinishCancel(message.answer.cancel);
            break;
        case WorkerMessage::Kind::Prompt:
            m_pResult->SetText(message.text);
            RefreshWindow();
            break;
        case WorkerMessage::Kind::FpCancelOff:
            DisableFpCancel();
            break;
        case WorkerMessage::Kind::Call: {
            if (!destroyed && message.call)
                message.call();
            std::lock_guard<std::mutex> lock(m_workerMutex);
            m_nCallsRun = std::max(m_nCallsRun, message.nTicket);
            m_workerCv.notify_all();
            break;
        }
        }
    }
}

void CKelvaneDlg::EndWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_bWorkerAbort = true;
    }
    m_bBulkStop = true;
    m_bSearchStop = true;
    m_workerCv.notify_all(); // a worker waiting for its CallOnDialogThread
    // A thread waiting for its message box gets IDCANCEL now, and later ones return at once.
    AbortPendingPrompts();
    {
        // A wake-up reaches only a port call already in progress, so it is repeated until the
        // worker has returned.
        std::unique_lock<std::mutex> lock(m_workerMutex);
        while (m_bWorkerRunning) {
            lock.unlock();
            WindowSession().Port().CancelPendingIo();
            if (m_pSearchSession)
                m_pSearchSession->Port().CancelPendingIo();
            lock.lock();
            m_workerCv.wait_for(lock, kWakeInterval, [this] { return !m_bWorkerRunning; });
        }
    }
    if (m_hWorkerThread.joinable())
        m_hWorkerThread.join();
    ResumePrompts();

    // Whatever the ended threads queued and the dialog has not handled yet is stale.
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_workerMessages.clear();
        m_pendingReports.clear();
    }
    m_pResumeStep = nullptr;
    if (m_bBulkRunning)
        AbandonBulkTransfer(); // its CommandDone, which would have finished it, was dropped
    m_bWorkerBusy = false;
    m_bCancelInFlight = false; // an FP CANCEL's answer is no longer awaited
    WindowSession().bCancelSent = false; // nor read: the line is dropped or drained
}

// --- The exchange's messages ---------------------------------------------------------------

void CKelvaneDlg::HookUpReporter()
{
    WindowSession().reporter = [this](const std::string& text, const std::string& caption,
                                      unsigned flags) {
        ExchangeReport report{QString::fromStdString(text), QString::fromStdString(caption), flags};
        if (QThread::currentThread() == thread())
            MessageBoxA(report.text, report.caption, report.flags);
        else
            ReportOnWorker(std::move(report));
    };
}

void CKelvaneDlg::ReportOnWorker(ExchangeReport report)
{
    // The worker goes on at once; what it queues next carries the message.
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (!m_bWorkerAbort)
        m_pendingReports.push_back(std::move(report));
}

// --- FP CANCEL ------------------------------------------------------------------------------

void CKelvaneDlg::OnFpCancel()
{
    m_btnFpCancel.EnableWindow(false);
    SendFpCancel();
}

void CKelvaneDlg::SendFpCancel()
{
    if (m_bBulkRunning) {
        // A bulk transfer stops between templates: no packet for the module.
        m_bBulkStop = true;
        return;
    }
    m_pConnection->EnableDisconnect(false);
    // Nothing to cancel on a closed port (after a failed exchange, or when closing unconnected),
    // and a cancel still under way tells the module the same.
    if (!WindowSession().Port().IsOpen() || m_bCancelInFlight)
        return;
    // 24 bytes from a buffer of its own while the runner waits for its answer.
    if (!ops::CancelCommand(WindowSession())) {
        MessageBoxA(LoadQString(IDS_SEND_FAILED), LoadQString(IDS_COMMUNICATION_ERROR),
                    MB_ICONWARNING);
        return;
    }
    m_bCancelInFlight = true;
    m_btnSend.EnableWindow(false);
    m_btnLed.EnableWindow(false);
    if (!m_bWorkerBusy)
        StartCancelReader(); // no command runs that would read the cancel's answer after its own
}

void CKelvaneDlg::StartCancelReader()
{
    // Not a command of its own: m_bCmdDone stays as the cancelled command left it.
    m_runJob = [](const ops::AnswerCallback&) {
        ops::Answer answer;
        answer.wCode = CMD_FP_CANCEL;
        answer.cancel = ops::TakeCancelReply(WindowSession());
        return answer;
    };
    m_pShowAnswer = nullptr; // FinishCancel shows what it read
    if (!StartWorkerThread(&CKelvaneDlg::RunnerThread))
        FinishCancel({}); // not reported, as ever: the line keeps the cancel's answer
}

namespace {

// The result box's words for the cancel's answer, read whole: only RCM and RET are looked at.
QString CancelReplyText(const std::vector<std::uint8_t>& packet)
{
    if (GetWord(packet.data(), OFF_CMD) == CMD_UNSUPPORTED)
        return LoadQString(IDS_UNSUPPORTED_COMMAND); // its DAT is the refused code
    if (GetWord(packet.data(), OFF_RET) == 0)
        return LoadQString(IDS_FP_CANCEL_SUCCESS);
    return LoadQString(IDS_RESULT_FAIL) +
           QString::fromStdString(GetErrorMessage(GetWord(packet.data(), OFF_RESP_DAT)));
}

} // namespace

void CKelvaneDlg::FinishCancel(const ops::CancelReply& reply)
{
    if (!m_bCancelInFlight)
        return; // none sent, or ended by a disconnect
    if (!reply.bSent && WindowSession().bCancelSent && !m_bWorkerBusy) {
        // The command had taken its last answer before the cancel went out: the cancel's own
        // answer is still to be read.
        StartCancelReader();
        return;
    }
    m_bCancelInFlight = false;
    if (reply.Whole())
        m_pResult->SetText(CancelReplyText(reply.packet));
    else if (reply.bSent)
        MessageBoxA(LoadQString(IDS_CHECK_CONNECTION), LoadQString(IDS_COMMUNICATION_ERROR),
                    MB_ICONWARNING);
    // SEND was held back while the cancel's answer was awaited. A worker still busy keeps the
    // panel as it is.
    if (!m_bWorkerBusy)
        EnableCommandControls();
    RefreshWindow();
}

void CKelvaneDlg::EnableCommandControls()
{
    if (m_bCancelInFlight)
        return; // enabled when the cancel's answer has been read
    m_btnSend.EnableWindow(true);
    m_pPanel->EnableCommandList(true);
    m_btnLed.EnableWindow(true);
}

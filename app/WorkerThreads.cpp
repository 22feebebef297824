// Worker threads and the FP CANCEL thread of the main dialog.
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
// - The cancel thread writes from g_CancelPacketBuf while a worker reads, waits until the
//   running command has finished, reads the cancel's answer and queues its text; the dialog
//   thread shows it and enables SEND. EndWorker also ends a cancel thread, which then neither
//   reads nor queues anything.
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

// The cancel command's own buffer, used only by the cancel thread (one at a time).
std::uint8_t g_CancelPacketBuf[PACKET_BUF_SIZE];

constexpr std::uint32_t CANCEL_IO_TIMEOUT_MS = 15000;
// How long EndWorker lets a cancel thread finish writing its packet before waking it.
constexpr auto kCancelWriteGrace = 1000ms;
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
    m_bCmdAbandoned = false;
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
    m_workerMessages.push_back(std::move(message));
    emit WorkerMessageQueued();
}

bool CKelvaneDlg::PostCommandDone(bool ok)
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (m_bWorkerAbort)
        return false;
    QueueWorkerMessage({WorkerMessage::Kind::CommandDone, ok, {}, {}, 0, {}});
    return true;
}

bool CKelvaneDlg::PostAnswer(ops::Answer answer, bool bLast)
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (m_bWorkerAbort)
        return false;
    WorkerMessage message{WorkerMessage::Kind::Answered, bLast, {}, {}, 0, std::move(answer)};
    QueueWorkerMessage(std::move(message));
    return true;
}

bool CKelvaneDlg::PostPrompt(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (m_bWorkerAbort)
        return false;
    QueueWorkerMessage({WorkerMessage::Kind::Prompt, false, text, {}, 0, {}});
    return true;
}

bool CKelvaneDlg::PostFpCancelOff()
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    if (m_bWorkerAbort)
        return false;
    QueueWorkerMessage({WorkerMessage::Kind::FpCancelOff, false, {}, {}, 0, {}});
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
    QueueWorkerMessage({WorkerMessage::Kind::Call, false, {}, std::move(call), ticket, {}});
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
        switch (destroyed ? WorkerMessage::Kind::Call : message.kind) {
        case WorkerMessage::Kind::CommandDone:
            OnCommandDone(message.ok);
            break;
        case WorkerMessage::Kind::Answered:
            (this->*m_pShowAnswer)(message.answer, message.ok);
            break;
        case WorkerMessage::Kind::Prompt:
            m_strResult = message.text;
            UpdateData(false);
            break;
        case WorkerMessage::Kind::FpCancelOff:
            DisableFpCancel();
            break;
        case WorkerMessage::Kind::CancelFinished:
            OnCancelFinished(message.ok, message.text);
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
        m_bCancelStop = true;
    }
    m_bBulkStop = true;
    m_workerCv.notify_all(); // a worker waiting for its CallOnDialogThread
    // A thread waiting for its message box gets IDCANCEL now, and later ones return at once.
    AbortPendingPrompts();
    {
        // Closing the dialog starts a cancel just before it disconnects: let its packet go out.
        std::unique_lock<std::mutex> lock(m_workerMutex);
        m_workerCv.wait_for(lock, kCancelWriteGrace,
                            [this] { return !m_bCancelRunning || m_bCancelWritten; });
    }
    {
        // A wake-up reaches only a port call already in progress, so it is repeated until both
        // threads have returned.
        std::unique_lock<std::mutex> lock(m_workerMutex);
        while (m_bWorkerRunning || m_bCancelRunning) {
            lock.unlock();
            WindowSession().Port().CancelPendingIo();
            lock.lock();
            m_workerCv.wait_for(lock, kWakeInterval,
                                [this] { return !m_bWorkerRunning && !m_bCancelRunning; });
        }
    }
    if (m_hWorkerThread.joinable())
        m_hWorkerThread.join();
    if (m_cancelThread.joinable())
        m_cancelThread.join();
    ResumePrompts();

    // Whatever the ended threads queued and the dialog has not handled yet is stale.
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_workerMessages.clear();
    }
    m_pResumeStep = nullptr;
    if (m_bBulkRunning)
        AbandonBulkTransfer(); // its CommandDone, which would have finished it, was dropped
    if (m_bWorkerBusy || !m_bCmdDone)
        m_bCmdAbandoned = true;
    m_bWorkerBusy = false;
    m_bCancelInFlight = false; // a queued result of the ended cancel thread is dropped
}

// --- FP CANCEL ------------------------------------------------------------------------------

void CKelvaneDlg::OnFpCancel()
{
    m_btnFpCancel.EnableWindow(false);
    StartCancelThread();
}

void CKelvaneDlg::StartCancelThread()
{
    if (m_bBulkRunning) {
        // A bulk transfer stops between templates: no packet for the module.
        m_bBulkStop = true;
        return;
    }
    m_btnDisconnect.EnableWindow(false);
    // Nothing to cancel on a closed port (after a failed exchange, or when closing unconnected).
    if (!WindowSession().Port().IsOpen())
        return;
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        if (m_bCancelRunning)
            return; // the cancel sent before is still under way and tells the module the same
    }
    if (m_cancelThread.joinable())
        m_cancelThread.join(); // returned already
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_bCancelStop = false;
        m_bCancelWritten = false;
        m_bCancelRunning = true;
    }
    try {
        m_cancelThread = std::thread(CancelThread, this);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_bCancelRunning = false;
        return; // not reported, as before: the running command goes on
    }
    m_bCancelInFlight = true;
    m_btnSend.EnableWindow(false);
    m_btnLed.EnableWindow(false);
}

unsigned CKelvaneDlg::CancelThread(CKelvaneDlg* dlg)
{
    auto stopped = [dlg] {
        std::lock_guard<std::mutex> lock(dlg->m_workerMutex);
        return dlg->m_bCancelStop;
    };
    // Hands the outcome to the dialog thread unless EndWorker is ending this thread.
    auto finish = [dlg](bool bShowText, const QString& text) {
        std::lock_guard<std::mutex> lock(dlg->m_workerMutex);
        dlg->m_bCancelRunning = false;
        dlg->m_bCancelWritten = true;
        if (!dlg->m_bCancelStop)
            dlg->QueueWorkerMessage({WorkerMessage::Kind::CancelFinished, bShowText, text, {}, 0, {}});
        dlg->m_workerCv.notify_all();
    };

    std::memset(g_CancelPacketBuf, 0, sizeof g_CancelPacketBuf);
    SetWord(g_CancelPacketBuf, OFF_PREFIX, PREFIX_CMD);
    SetWord(g_CancelPacketBuf, OFF_CMD, CMD_FP_CANCEL);
    SetWord(g_CancelPacketBuf, OFF_LEN, 0);
    AddCheckSumTo(g_CancelPacketBuf, true);

    std::uint32_t count = 0;
    const std::uint32_t writeResult = WindowSession().Port().Write(g_CancelPacketBuf, CMD_PACKET_SIZE, &count,
                                                           nullptr, CANCEL_IO_TIMEOUT_MS);
    {
        std::lock_guard<std::mutex> lock(dlg->m_workerMutex);
        dlg->m_bCancelWritten = true;
    }
    dlg->m_workerCv.notify_all();
    // The packet log sees the cancel as it sees every other packet.
    if (count > 0 && WindowSession().observer)
        WindowSession().observer(true, g_CancelPacketBuf, count);
    if (writeResult != ERROR_SUCCESS || count != CMD_PACKET_SIZE) {
        if (!stopped())
            MessageBoxA(LoadQString(IDS_SEND_FAILED), LoadQString(IDS_COMMUNICATION_ERROR),
                        MB_ICONWARNING);
        finish(false, QString());
        return 0;
    }

    // The module answers the waiting command first; its answer is read by the worker and
    // finishes the command on the dialog thread. Only then is the port free for this read.
    while (!dlg->m_bCmdDone && !dlg->m_bCmdAbandoned) {
        if (stopped()) {
            finish(false, QString());
            return 0;
        }
        std::this_thread::sleep_for(1ms);
    }
    if (stopped()) {
        finish(false, QString());
        return 0;
    }

    const std::uint32_t readResult = WindowSession().Port().Read(g_CancelPacketBuf, CMD_PACKET_SIZE, &count,
                                                         nullptr, CANCEL_IO_TIMEOUT_MS);
    if (count > 0 && WindowSession().observer)
        WindowSession().observer(false, g_CancelPacketBuf, count);
    if (readResult != ERROR_SUCCESS || count != CMD_PACKET_SIZE) {
        if (!stopped())
            MessageBoxA(LoadQString(IDS_CHECK_CONNECTION), LoadQString(IDS_COMMUNICATION_ERROR),
                        MB_ICONWARNING);
        finish(false, QString());
        return 0;
    }

    QString text;
    if (GetWord(g_CancelPacketBuf, OFF_CMD) == CMD_UNSUPPORTED)
        // Its DAT is the refused code, not a result code.
        text = LoadQString(IDS_UNSUPPORTED_COMMAND);
    else if (GetWord(g_CancelPacketBuf, OFF_RET) == 0)
        text = LoadQString(IDS_FP_CANCEL_SUCCESS);
    else
        text = LoadQString(IDS_RESULT_FAIL) +
               QString::fromStdString(GetErrorMessage(GetWord(g_CancelPacketBuf, OFF_RESP_DAT)));
    finish(true, text);
    return 0;
}

void CKelvaneDlg::OnCancelFinished(bool bShowText, const QString& text)
{
    if (!m_bCancelInFlight)
        return; // the cancel was ended by a disconnect meanwhile
    m_bCancelInFlight = false;
    if (m_cancelThread.joinable())
        m_cancelThread.join(); // it has handed over its result and is returning
    if (bShowText)
        m_strResult = text;
    // SEND was held back while the cancel's answer was awaited. A worker still busy (the
    // command goes on after a failed cancel) keeps the panel as it is.
    if (!m_bWorkerBusy)
        EnableCommandControls();
    UpdateData(false);
}

void CKelvaneDlg::EnableCommandControls()
{
    if (m_bCancelInFlight)
        return; // enabled when the cancel's answer has been read
    m_btnSend.EnableWindow(true);
    m_comboCommand.EnableWindow(true);
    m_btnLed.EnableWindow(true);
}

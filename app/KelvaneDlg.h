// CKelvaneDlg: the main dialog. One class, its operations split by concern:
//   KelvaneDlg.cpp          construction, the window's refresh, start-up, shut-down
//   ConnectionHandlers.cpp  connect, identify, disconnect
//   ControlStates.cpp       a row chosen, the input checks, the controls after a command or a reset
//   CommandPanel.cpp        the command list and the inputs of its rows (CCommandPanel)
//   ConnectionBar.cpp       the port and baud rate lists, Connect, Disconnect (CConnectionBar)
//   PacketViews.cpp         the command and response packets (CPacketViews)
//   ResultView.cpp          the result box, its progress bar, a transfer's steps (CResultView)
//   CommandHandlers.cpp     SEND, the handlers without a data phase, the LED button
//   ResultDisplay.cpp       OnCommandDone, ShowResult
//   WorkerThreads.cpp       StartWorker, the runner, FP CANCEL
//   TemplateHandlers.cpp, UpImage.cpp, BulkTransfers.cpp: template and image work
#pragma once

#include <QIcon>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "ops/Answer.h"
#include "ops/BaudFinder.h"
#include "ops/Bulk.h"
#include "app/CommandPanel.h"
#include "app/ConnectionBar.h"
#include "app/PacketViews.h"
#include "app/ResultView.h"
#include "app/WindowSettings.h"
#include "ops/Catalog.h"
#include "ops/Command.h"
#include "platform/Controls.h"
#include "platform/DialogBase.h"
#include "app/WindowSession.h"

namespace sim {
class SimulatedModule;
}

// A communication message the exchange gave on a worker: the dialog thread shows it, with the
// worker's next message (WorkerThreads.cpp).
struct ExchangeReport
{
    QString text;
    QString caption;
    unsigned flags = 0;
};

// What a worker hands to the dialog thread (WorkerThreads.cpp).
struct WorkerMessage
{
    enum class Kind
    {
        CommandDone,    // the worker's exchange ended; ok: it succeeded
        Prompt,         // show text in the result box
        FpCancelOff,    // the transfer can no longer be cancelled
        Call,           // run call on the dialog thread (CallOnDialogThread)
        Answered,       // an answer of the runner's command; ok: its last
    };
    Kind kind;
    bool ok = false;
    QString text;
    std::function<void()> call;
    unsigned nTicket = 0; // Call: its number, for a worker that waits until it has run
    ops::Answer answer;   // Answered: the answer, by value; CommandDone: its cancel only
    std::vector<ExchangeReport> reports; // the exchange's messages given before it, shown first
};

// The command list is the operations layer's catalogue: the same rows in the same order, each
// with its string id (nStringId) and command code (wCode). Handlers go by the code of the
// selected row, never by its number.
using CommandListEntry = ops::CatalogRow;
inline constexpr const CommandListEntry (&g_CommandList)[ops::CATALOG_ROWS] = ops::g_Catalog;
constexpr int COMMAND_LIST_ROWS = ops::CATALOG_ROWS;

// LED button state, program-wide (CommandHandlers.cpp): the next press switches the LED on when
// g_bLedTurnOn; the three-byte LED models step through g_LedPatternTable on those presses.
constexpr int LED_PATTERN_COUNT = 14;
extern bool g_bLedTurnOn;
extern unsigned g_nLedPatternIndex;
extern const std::uint8_t g_LedPatternTable[LED_PATTERN_COUNT][2];

class CKelvaneDlg : public CDialogBase
{
    Q_OBJECT
public:
    explicit CKelvaneDlg(QWidget* parent = nullptr);
    ~CKelvaneDlg() override;

    // "Trying baud rate ..." in the result box, as the baud search tries each rate.
    void ShowTryingBaudRate(int rate);
    // The finger time-out in force (seconds, 0: no limit): the dialog's figure and the window
    // session's, which the exchange waits by, set together.
    void SetFingerTimeOut(int seconds);

    // --- The views ---
    // Every view shows the texts it holds: the moments the window is refreshed.
    void RefreshWindow();
    CConnectionBar& Connection() { return *m_pConnection; }
    CCommandPanel& Panel() { return *m_pPanel; }
    CPacketViews& Packets() { return *m_pPackets; }
    CResultView& Result() { return *m_pResult; }

    // --- The dialog's own buttons ---
    CButton m_btnSend;         // IDC_SEND
    CButton m_btnFpCancel;     // IDC_FP_CANCEL

    std::atomic<std::uint16_t> m_wCurCmd{0}; // command code of the exchange a worker runs
    std::uint8_t m_TemplateData[TEMPLATE_BUF_SIZE] = {};
    std::atomic<int> m_nFingerTimeOut{0}; // seconds, 0: no limit (SetFingerTimeOut)
    std::atomic<bool> m_bCmdDone{true};   // true while no command is in progress
    bool m_bRamEnrolled = false;
    CButton m_btnLed;               // IDC_LED

    // --- Start-up, shut-down, messages (KelvaneDlg.cpp) ---
    bool OnInitDialog() override;
    void OnDestroy() override;
    // Esc and the close box: while a bulk transfer runs, asks whether to stop it and close;
    // on Yes the transfer stops between templates and the window closes once it has ended.
    bool CanClose() override;

    // --- Connection (ConnectionHandlers.cpp) ---
    void OnConnect();
    int OpenPort();
    void ShowOpenFailure(); // the port that could not be opened, with the system's reason
    // 1: the module answered; 0: the connect has failed; kBaudSearchStarted: the baud search
    // runs on the worker and the connect goes on when it has ended (OnBaudSearchDone).
    int TestConnection();
    static constexpr int kBaudSearchStarted = 2;
    // The rest of a connect once the module answers Test Connection: identify, then enable.
    void FinishConnect();
    // The module did not answer at failedRate: asks whether to try the others and, on yes,
    // starts the search on the worker (true).
    bool StartBaudSearch(std::uint32_t failedRate);
    static unsigned BaudSearchThread(CKelvaneDlg* dlg);
    void OnBaudSearchDone(const ops::BaudSearchResult& result);
    bool ConnectAtFoundRate(const ops::BaudSearchResult& result); // false: the connect failed
    int IdentifyDevice();
    void OnDisconnect();
    // Device path of a port-list row: "/dev/" + name, a typed absolute path as it stands, or the
    // simulated module's pseudo-terminal (started on demand).
    QString PortDevicePath(int row, QString* error);
    // Sets the model parameters and WindowSession().strDeviceName from the name the module reported.
    static void ApplyModelTable(const std::string& reportedName);
    // Set before OnInitDialog: the port to preselect (a list name or a device path; empty: row
    // 0) and the device name the simulated module reports.
    void SetStartOptions(const QString& strPort, const QString& strSimModel);
    // Fills the port list: the ports found, then the simulated module (the bar's, with the port
    // remembered).
    void FillPortList();
    // The second line of the open-failure message: the system's reason for the port's error
    // (osText), and for a refused permission how to get it (the group that owns path).
    static QString OpenFailureReason(const std::error_code& error, const QString& osText,
                                     const QString& path);


    // --- The controls' states (ControlStates.cpp) ---
    void OnSelChangeCommand();
    // The command list's check of the parameter box for kind (ops::CheckParam); its warning,
    // if any, in a message box. True when the text passes.
    bool CheckParam(ops::ParamKind kind);
    bool CheckParam(ops::ParamKind kind, std::vector<std::uint8_t>* bytes); // and its bytes
    // The response view and the result box cleared, and the window refreshed.
    void ClearResponseView();
    void RestoreCommandPanel();
    void ResetControls();

    // --- Command handlers (CommandHandlers.cpp) ---
    void OnSend();
    // A command without a data phase: shows its packet and has the runner run it with
    // ops::RunCommand; each answer comes back by value (OnCommandAnswered), the ones before the
    // last as the runner goes on waiting for the next.
    void RunCommand(std::uint16_t code, std::vector<std::uint8_t> params = {});
    void SendPlainRow(const ops::CatalogRow& row);     // a command without a data phase
    void SendTransferRow(std::uint16_t code);           // a command with a data phase
    // The row's parameter bytes from the panel's inputs; false after the warning.
    bool PanelParam(const ops::CatalogRow& row, std::vector<std::uint8_t>* params);
    void OnLedButton();

    // --- Result display (ResultDisplay.cpp) ---
    void OnCommandDone(bool ok);
    // bLast: the runner has ended; else it waits for the command's next answer.
    void OnCommandAnswered(const ops::Answer& answer, bool bLast);
    void ShowResult(std::uint16_t code); // of the session's packet buffer
    // response: PACKET_BUF_SIZE bytes. An answer the command's further answer follows leaves the
    // command running: the runner waits for that answer.
    void ShowResultOf(std::uint16_t code, const std::uint8_t* response);

    // --- Worker threads (WorkerThreads.cpp) ---
    // Starts threadFn as the one worker for the command in m_wCurCmd.
    void StartWorker(unsigned (*threadFn)(CKelvaneDlg*));
    // The worker's CommandDone of a bulk transfer goes to a step of its own (m_pResumeStep).
    using ResumeStep = void (CKelvaneDlg::*)(bool ok);
    // Enables FP CANCEL after delay, if the worker started last still waits for its answer then.
    void EnableFpCancelLater(int delayMs);
    // An ops call on the window's session, run by the runner; onAnswer hands over every answer
    // before the last (and says whether to wait on).
    using RunnerJob = std::function<ops::Answer(const ops::AnswerCallback& onAnswer)>;
    // Where the runner's answers are shown on the dialog thread; bLast: the runner has ended.
    using AnswerDisplay = void (CKelvaneDlg::*)(const ops::Answer& answer, bool bLast);
    // Runs job on the runner for the command in m_wCurCmd; its answers go to show, by value.
    void StartRunner(RunnerJob job, AnswerDisplay show = &CKelvaneDlg::OnCommandAnswered);
    // The runner's thread: m_runJob, each answer posted as it comes.
    static unsigned RunnerThread(CKelvaneDlg* dlg);
    void OnFpCancel();
    // FP CANCEL for the command in progress (ops::CancelCommand), or the stop of a bulk
    // transfer; its answer comes with the command's last (FinishCancel).
    void SendFpCancel();
    // A runner that only reads the answer to the FP CANCEL sent after a command's last answer.
    void StartCancelReader();
    // Ends the recorded worker: cancels its pending I/O and joins it; it posts nothing after.
    void EndWorker();
    // The exchange's messages on the window's session: shown at once on the dialog thread (a
    // connect), kept for the worker's next message when given on a worker (ReportOnWorker).
    void HookUpReporter();
    void ReportOnWorker(ExchangeReport report);

    // --- Template files and transfers (TemplateHandlers.cpp) ---
    void OnFileButton1();
    void OnFileButton2();
    bool LoadTemplateFile();
    bool LoadSecondTemplateFile();
    void OnReadTemplate();
    void OnWriteTemplate();
    void OnGetEnrollData();
    void OnGetFeatureData();
    void OnVerifyDownloadedFeature();
    void OnIdentifyDownloadedFeature();
    // A template transfer of m_wCurCmd on the runner; its answers go to OnTransferAnswered.
    void StartTransfer(RunnerJob job);
    // The display of a transfer's answers, as far as the transfer has come (m_nTransferStage).
    void OnTransferAnswered(const ops::Answer& answer, bool bLast);
    void OnFeatureAnswered(const ops::Answer& answer, bool bLast); // Verify and Identify
    // Runner: the packet the transfer sends next, a copy shown in the command view on the
    // dialog thread (bIndex: the template number n as DAT, as Write Template shows it).
    void PostPacketView(bool bIndex = false, int n = 0);

    // --- Fingerprint image (UpImage.cpp) ---
    void OnUpImage();
    static unsigned UpImageThread(CKelvaneDlg* dlg);
    void ShowUpImageResult(); // the Up Image case of ShowResult
    // The Up Image worker's FpCancelOff: the transfer can no longer be cancelled.
    void DisableFpCancel();

    // --- Bulk transfers (BulkTransfers.cpp) ---
    // Both run on a worker; the dialog shows each step as it comes and stays responsive. FP
    // CANCEL stops them between templates.
    void OnUploadAllTemplates();
    void OnDownloadAllTemplates();
    // What a bulk transfer's worker needs, and what it leaves for the closing step.
    struct BulkJob
    {
        bool bUpload = true;
        std::string folder;
        bool bBegun = false; // Download All: the checks passed and the first packet went out
        std::vector<int> folderNumbers; // Download All: the numbered files the check accepted
        int nTotal = 0;      // templates to move, as the last step counted them
        ops::BulkResult result;
    };
    static unsigned BulkThread(CKelvaneDlg* dlg);
    void OnUploadAllDone(bool ok);   // the worker's CommandDone: the closing texts
    void OnDownloadAllDone(bool ok);
    // The worker's CommandDone: the transfer's own closing step (m_pBulkDone), then the close
    // the user asked for meanwhile.
    void OnBulkTransferDone(bool ok);
    bool StartBulkTransfer(std::unique_ptr<BulkJob> job, ResumeStep done);
    void FinishBulkTransfer(); // the panel as the transfer leaves it
    // EndWorker ended the transfer's worker (a disconnect), so its CommandDone never comes:
    // nothing of the transfer is left behind (FP CANCEL sends its packet again).
    void AbandonBulkTransfer();
    std::atomic<bool> m_bBulkStop{false}; // FP CANCEL pressed: stop between templates

signals:
    // Emitted by a worker after queueing a WorkerMessage; connected queued
    // to DeliverWorkerMessages, so the messages are handled on the dialog thread in order.
    void WorkerMessageQueued();

public:
    // --- Worker state (WorkerThreads.cpp owns these) ---
    // Workers (the runner, UpImageThread, BulkThread) are started only through
    // StartWorkerThread. They reach the dialog only through
    // WorkerMessages: queued under m_workerMutex, handed over by the WorkerMessageQueued signal,
    // handled in order on the dialog thread. A thread that EndWorker is ending queues nothing,
    // and EndWorker drops what an ended thread queued before. One worker at a time.

    // Dialog thread: waits for the previous worker (which has queued its end) and starts
    // threadFn as the one worker; false when the thread cannot be created.
    bool StartWorkerThread(unsigned (*threadFn)(CKelvaneDlg*));
    // Worker thread: queue CommandDone, Prompt or FpCancelOff unless EndWorker is ending the
    // worker; false when nothing was queued.
    bool PostCommandDone(bool ok, ops::CancelReply cancel = {});
    bool PostPrompt(const QString& text);
    bool PostFpCancelOff();
    // The runner's: an answer of its command, the last one (bLast) or one it waits on after.
    bool PostAnswer(ops::Answer answer, bool bLast);
    // Worker thread: runs call on the dialog thread; with wait, returns once it has run (the
    // worker's buffers are the dialog's meanwhile). False, call not run, when EndWorker is ending
    // the worker.
    bool CallOnDialogThread(std::function<void()> call, bool wait);
    // Worker thread: true once EndWorker has begun ending the worker (stop, post nothing).
    bool IsWorkerAborted() const;

    std::thread m_hWorkerThread; // the worker now running or ending; joined by the dialog thread

private:
    // Dialog-thread side of the worker and cancel hand-overs (WorkerThreads.cpp).
    void DeliverWorkerMessages();                        // handles the queue, oldest first
    // Any thread, m_workerMutex held: appends message and signals the dialog thread.
    void QueueWorkerMessage(WorkerMessage message);
    // After the last answer of a worker: the answer to an FP CANCEL sent meanwhile, if one is
    // awaited (its text, or the message that it could not be read); SEND back.
    void FinishCancel(const ops::CancelReply& reply);
    void FinishCommand();                                // the finishing step of ShowResult
    void ShowUnsupported(); // the module lacks the command
    void ShowNoResponse();  // no valid answer: the message, then disconnect
    void EnableCommandControls();                        // SEND, command list, LED (no cancel pending)
    // The rows of ShowResult by kind, text being the result box's words for the answer.
    void ShowFingerResult(const std::uint8_t* response, std::uint16_t code, bool bSuccess,
                          std::uint16_t wDat, const QString& text);
    bool ShowTransferResult(const std::uint8_t* response, std::uint16_t code, bool bSuccess,
                            const QString& text); // false: not one
    void ShowSettingResult(const std::uint8_t* response, std::uint16_t code, bool bSuccess,
                           std::uint16_t wDat, const QString& text);
    bool WaitsForFurtherAnswer(std::uint16_t code, bool bSuccess, std::uint16_t wDat) const;

    mutable std::mutex m_workerMutex; // guards the fields below up to m_pendingReports
    std::condition_variable m_workerCv;
    bool m_bWorkerAbort = false;     // EndWorker is ending the worker: post nothing
    bool m_bWorkerRunning = false;   // the worker thread has not returned yet
    unsigned m_nWorkerGeneration = 0; // counts workers started; the running one's number
    std::deque<WorkerMessage> m_workerMessages; // queued for the dialog thread
    unsigned m_nCallsQueued = 0;     // Call messages queued so far
    unsigned m_nCallsRun = 0;        // the last Call message that has run
    std::vector<ExchangeReport> m_pendingReports; // given on the worker, not queued yet

    // Dialog thread only.
    bool m_bWorkerBusy = false;      // a worker runs and its CommandDone has not arrived
    bool m_bCancelInFlight = false;  // a cancel's answer is awaited: SEND waits for it
    ResumeStep m_pResumeStep = nullptr; // the bulk step the running worker's CommandDone resumes

public:
    // --- Simulated module (ConnectionHandlers.cpp owns it) ---
    std::unique_ptr<sim::SimulatedModule> m_pSimModule;

    // --- Settings (WindowSettings.cpp, ConnectionHandlers.cpp) ---
    // OnInitDialog: LoadSettings before FillPortList (the remembered port), ApplySettings after
    // the baud list has its start row (the rate, the file dialogs' folders, the position).
    void LoadSettings();
    void ApplySettings();
    // Saves what is remembered: the port and rate of the last successful connect (recorded by
    // RememberConnection), the file dialogs' folders and, while shown, the window's position.
    void SaveSettings();
    void RememberConnection();

    // --- Packet log (app/PacketLogWindow.cpp) ---
    // Sends the session's packets to WindowPacketLog() and hooks up Log... and Ctrl+L (once,
    // from the constructor).
    void HookUpPacketLog();
    // Log... and Ctrl+L: shows the log window, made on first use, above the dialog.
    void OnPacketLog();
    class CPacketLogWindow* m_pPacketLog = nullptr; // a child window of the dialog

private:
    // --- What the dialog's own steps keep (their files say how) ---
    std::uint8_t m_TemplateData2[TEMPLATE_BUF_SIZE] = {};
    bool m_bCloseAfterTransfer = false; // the user chose to close once the transfer has ended
    QIcon m_hIcon; // the program icon (16, 32, 48, 64 and 256 pixels)
    std::unique_ptr<ModuleSession> m_pSearchSession; // the search's own port; worker's while it runs
    std::string m_strSearchPath;
    std::uint32_t m_nSearchSkipRate = 0;
    std::atomic<bool> m_bSearchStop{false}; // EndWorker: no further rate
    QString m_strSimModel = "KT06";    // device name of the simulated module
    QString m_strOpenError;            // why the last OpenPort failed, for the message box
    RunnerJob m_runJob; // set before the runner starts, run by it
    AnswerDisplay m_pShowAnswer = &CKelvaneDlg::OnCommandAnswered; // dialog thread
    // How far the running transfer has come: the answers before its last that have been shown,
    // or the acceptance a receiving transfer reported. Dialog thread.
    int m_nTransferStage = 0;
    ResumeStep m_pBulkDone = nullptr;
    std::unique_ptr<BulkJob> m_pBulkJob; // the worker's until its CommandDone is handled
    bool m_bBulkRunning = false;          // dialog thread
    WindowSettings m_settings;

    // The views, made once the form's widgets exist; they outlive every worker (m_workerGuard).
    std::unique_ptr<CConnectionBar> m_pConnection;
    std::unique_ptr<CCommandPanel> m_pPanel;
    std::unique_ptr<CPacketViews> m_pPackets;
    std::unique_ptr<CResultView> m_pResult;

    // Last member, so destroyed first: ends a worker still running before any
    // member it uses (the simulated module included) goes away (WorkerThreads.cpp).
    struct WorkerGuard
    {
        CKelvaneDlg* m_pDlg;
        ~WorkerGuard() { m_pDlg->EndWorker(); }
    } m_workerGuard{this};
};

// CKelvaneDlg: construction, the window's refresh, start-up and shut-down.
#include "app/KelvaneDlg.h"
#include "app/WindowLayout.h"

#include <QGroupBox>

#include <chrono>
#include <thread>

#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "app/WindowSession.h"
#include "protocol/Report.h"
#include "res/ResourceIds.h"
#include "serial/Serial.h"
#include "sim/SimulatedModule.h"
#include "ui_KelvaneDlg.h"

// Resources live in the static library; naming the initializer keeps them linked in.
static void InitProgramResources()
{
    Q_INIT_RESOURCE(kelvane);
}

namespace {

QIcon LoadProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 256})
        icon.addFile(QStringLiteral(":/icons/kelvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Controls whose caption OnInitDialog takes from the string table.
struct Caption
{
    int nControlId;
    int nStringId;
};
constexpr Caption kCaptions[] = {
    {IDC_COM_PORT_LABEL, IDS_CAPTION_COM_PORT},
    {IDC_BAUD_RATE_LABEL, IDS_CAPTION_BAUD_RATE},
    {IDC_SECURITY_LEVEL_LABEL, IDS_CAPTION_SECURITY_LEVEL},
    {IDC_FINGER_TIME_OUT_LABEL, IDS_CAPTION_FINGER_TIME_OUT},
    {IDC_CONNECT, IDS_CAPTION_CONNECT},
    {IDC_DISCONNECT, IDS_CAPTION_DISCONNECT},
    {IDC_SEND_COMMAND_GROUP, IDS_CAPTION_SEND_COMMAND},
    {IDC_COMMAND_LABEL, IDS_CAPTION_COMMAND},
    {IDC_FILE1, IDS_CAPTION_SAVE},
    {IDC_FILE2, IDS_CAPTION_SAVE},
    {IDC_LED, IDS_CAPTION_LED_ON},
    {IDC_FP_CANCEL, IDS_CAPTION_FP_CANCEL},
    {IDC_SEND, IDS_CAPTION_SEND},
    {IDC_RESULT_GROUP, IDS_CAPTION_RECEIVED_RESULT},
    {IDC_COMMAND_PACKET_GROUP, IDS_CAPTION_COMMAND_PACKET},
    {IDC_CMD_LABEL, IDS_CAPTION_CMD},
    {IDC_CMD_DAT_LABEL, IDS_CAPTION_DAT},
    {IDC_CMD_CKS_LABEL, IDS_CAPTION_CKS},
    {IDC_RESPONSE_PACKET_GROUP, IDS_CAPTION_RESPONSE_PACKET},
    {IDC_RCM_LABEL, IDS_CAPTION_RCM},
    {IDC_RET_LABEL, IDS_CAPTION_RET},
    {IDC_RESP_DAT_LABEL, IDS_CAPTION_DAT},
    {IDC_RESP_CKS_LABEL, IDS_CAPTION_CKS},
};

} // namespace

CKelvaneDlg::CKelvaneDlg(QWidget* parent) : CDialogBase(parent)
{
    InitProgramResources();
    Ui::KelvaneDlg form;
    form.setupUi(this);
    m_btnSend.Attach(GetDlgItem(IDC_SEND));
    m_btnFpCancel.Attach(GetDlgItem(IDC_FP_CANCEL));
    m_btnLed.Attach(GetDlgItem(IDC_LED));
    m_pConnection = std::make_unique<CConnectionBar>(*this);
    m_pPanel = std::make_unique<CCommandPanel>(*this);
    m_pPackets = std::make_unique<CPacketViews>(*this, [this] { RefreshWindow(); });
    m_pResult = std::make_unique<CResultView>(*this, *m_pPackets, [this] { RefreshWindow(); });
    // A dialog frame with a caption, a maximize and a close box, shown in the task bar; it can
    // be made larger than the form (CWindowLayout), never smaller.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    m_hIcon = LoadProgramIcon();
    // A new window knows no finger time-out yet: the exchange waits without limit until
    // identification or Set Finger Time-Out says otherwise.
    SetFingerTimeOut(0);

    OnClicked(IDC_CONNECT, &CKelvaneDlg::OnConnect);
    OnClicked(IDC_DISCONNECT, &CKelvaneDlg::OnDisconnect);
    OnClicked(IDC_SEND, &CKelvaneDlg::OnSend);
    OnSelChange(IDC_COMMAND, &CKelvaneDlg::OnSelChangeCommand);
    OnClicked(IDC_FILE1, &CKelvaneDlg::OnFileButton1);
    OnClicked(IDC_FILE2, &CKelvaneDlg::OnFileButton2);
    OnClicked(IDC_FP_CANCEL, &CKelvaneDlg::OnFpCancel);
    OnClicked(IDC_LED, &CKelvaneDlg::OnLedButton);
    HookUpPacketLog();
    HookUpReporter();
    connect(this, &CKelvaneDlg::WorkerMessageQueued, this, &CKelvaneDlg::DeliverWorkerMessages,
            Qt::QueuedConnection);
}

CKelvaneDlg::~CKelvaneDlg()
{
    EndWorker();
    WindowSession().reporter = nullptr; // the session outlives the dialog
    WindowPort().Close();
}

void CKelvaneDlg::RefreshWindow()
{
    m_pConnection->Refresh();
    m_pPanel->Refresh();
    m_pPackets->Refresh();
    m_pResult->Refresh();
}

bool CKelvaneDlg::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    RefreshWindow();
    // The form has been fitted to the font: that size is the default and the smallest.
    new CWindowLayout(this);

    SetWindowText(LoadQString(IDS_WINDOW_TITLE));
    if (auto* group = findChild<QGroupBox*>(QStringLiteral("groupCommunication")))
        group->setTitle(LoadQString(IDS_CAPTION_COMMUNICATION));
    for (const Caption& caption : kCaptions)
        SetDlgItemText(caption.nControlId, LoadQString(caption.nStringId));

    m_pPanel->FillCommandList();

    LoadSettings();
    FillPortList();
    m_pConnection->ShowBaudRow(4);
    ApplySettings();
    m_pPanel->SelectRow(-1);

    ResetControls();
    m_pConnection->StartPortWatch();

    setWindowIcon(m_hIcon);
    return true;
}

bool CKelvaneDlg::CanClose()
{
    if (!m_bBulkRunning)
        return true;
    if (m_bCloseAfterTransfer)
        return false; // stopping already; the window closes when the transfer has ended
    if (AfxMessageBox(LoadQString(IDS_STOP_TRANSFER_AND_CLOSE), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (!m_bBulkRunning)
        return true; // it ended while the question was open
    // The stop FP CANCEL gives a bulk transfer: between templates, nothing sent for it.
    m_bCloseAfterTransfer = true;
    m_bBulkStop = true;
    m_btnFpCancel.EnableWindow(false);
    return false;
}

void CKelvaneDlg::OnDestroy()
{
    CDialogBase::OnDestroy();
    m_pConnection->StopPortWatch();
    SaveSettings();
    // A command still waiting for the module is told to give up before the port closes. On a
    // closed port (after a failed exchange) there is nobody to tell.
    if (!m_bCmdDone && WindowPort().IsOpen()) {
        SendFpCancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    OnDisconnect();
}

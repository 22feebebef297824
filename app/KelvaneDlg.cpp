// CKelvaneDlg: construction, data exchange, start-up, shut-down and the private messages.
#include "app/KelvaneDlg.h"

#include <QGroupBox>

#include <chrono>
#include <thread>

#include "platform/StringTable.h"
#include "protocol/Exchange.h"
#include "sim/SimulatedModule.h"
#include "ui_KelvaneDlg.h"

CKelvaneDlg* g_pMainDlg = nullptr;

// Resources live in the static library; naming the initializer keeps them linked in.
static void InitProgramResources()
{
    Q_INIT_RESOURCE(kelvane);
}

namespace {

// The exchange reads the finger time-out through this seam, from any thread.
int MainDialogFingerTimeOut()
{
    CKelvaneDlg* dlg = g_pMainDlg;
    return dlg ? dlg->m_nFingerTimeOut.load() : 0;
}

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
    {1013, 188}, {1014, 189}, {1030, 190}, {1015, 191}, {1000, 204}, {1001, 205},
    {1019, 192}, {1020, 193}, {1002, 196}, {1004, 196}, {1008, 197}, {1005, 199},
    {1009, 200}, {1036, 201}, {1016, 202}, {1018, 203}, {1021, 194}, {1022, 206},
    {1023, 208}, {1047, 209}, {1024, 207}, {1027, 194}, {1034, 206},
};

} // namespace

CKelvaneDlg::CKelvaneDlg(QWidget* parent) : CDialogBase(parent)
{
    InitProgramResources();
    Ui::KelvaneDlg form;
    form.setupUi(this);
    // A fixed dialog frame with a caption and a close box, shown in the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_hIcon = LoadProgramIcon();
    g_pMainDlg = this;
    SetFingerTimeOutSource(&MainDialogFingerTimeOut);

    OnClicked(1000, &CKelvaneDlg::OnConnect);
    OnClicked(1001, &CKelvaneDlg::OnDisconnect);
    OnClicked(1009, &CKelvaneDlg::OnSend);
    OnSelChange(1040, &CKelvaneDlg::OnSelChangeComPort);
    OnSelChange(1042, &CKelvaneDlg::OnSelChangeCommand);
    OnSelChange(1041, &CKelvaneDlg::OnSelChangeBaudRate);
    OnClicked(1002, &CKelvaneDlg::OnFileButton1);
    OnClicked(1004, &CKelvaneDlg::OnFileButton2);
    OnClicked(1005, &CKelvaneDlg::OnFpCancel);
    OnClicked(1008, &CKelvaneDlg::OnLedButton);
}

CKelvaneDlg::~CKelvaneDlg()
{
    EndWorker();
    g_Serial.Close();
    if (g_pMainDlg == this) {
        SetFingerTimeOutSource(nullptr);
        g_pMainDlg = nullptr;
    }
}

void CKelvaneDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogBase::DoDataExchange(pDX);
    DDX_Control(pDX, 1039, m_editTemplatePath);
    DDX_Control(pDX, 1043, m_editTemplatePath2);
    DDX_Control(pDX, 1003, m_editParam);
    DDX_Control(pDX, 1002, m_btnFile1);
    DDX_Control(pDX, 1004, m_btnFile2);
    DDX_Control(pDX, 1000, m_btnConnect);
    DDX_Control(pDX, 1001, m_btnDisconnect);
    DDX_Control(pDX, 1009, m_btnSend);
    DDX_Control(pDX, 1041, m_comboBaudRate);
    DDX_Control(pDX, 1040, m_comboComPort);
    DDX_Control(pDX, 1042, m_comboCommand);
    DDX_Control(pDX, 1005, m_btnFpCancel);
    DDX_Control(pDX, 1006, m_comboBaudParam);
    DDX_Control(pDX, 1007, m_comboOperationMode);
    DDX_Control(pDX, 1008, m_btnLed);
    DDX_Text(pDX, 1039, m_strTemplatePath);
    DDX_Text(pDX, 1043, m_strTemplatePath2);
    DDX_Text(pDX, 1025, m_strSecurityLevel);
    DDX_Text(pDX, 1026, m_strFingerTimeOut);
    DDX_Text(pDX, 1010, m_strCmdPacket);
    DDX_Text(pDX, 1029, m_strRcm);
    DDX_Text(pDX, 1031, m_strRet);
    DDX_Text(pDX, 1032, m_strRespDat);
    DDX_Text(pDX, 1033, m_strRespCks);
    DDX_Text(pDX, 1017, m_strRespPacket);
    DDX_Text(pDX, 1028, m_strResult);
    DDX_Text(pDX, 1035, m_strCmd);
    DDX_Text(pDX, 1037, m_strCmdDat);
    DDX_Text(pDX, 1038, m_strCmdCks);
    DDX_Text(pDX, 1049, m_strParamLabel);
    DDX_Text(pDX, 1050, m_strPathLabel);
    DDX_Text(pDX, 1051, m_strPathLabel2);
    DDX_Text(pDX, 1003, m_strParam);
}

bool CKelvaneDlg::OnInitDialog()
{
    CDialogBase::OnInitDialog();

    SetWindowText(LoadQString(186));
    if (auto* group = findChild<QGroupBox*>(QStringLiteral("groupCommunication")))
        group->setTitle(LoadQString(187));
    for (const Caption& caption : kCaptions)
        SetDlgItemText(caption.nControlId, LoadQString(caption.nStringId));

    for (int row = 0; g_CommandList[row].wCode != 0; ++row)
        m_comboCommand.AddString(LoadQString(g_CommandList[row].nStringId));

    FillPortList();
    m_comboBaudRate.SetCurSel(4);
    m_comboCommand.SetCurSel(-1);

    ResetControls();

    setWindowIcon(m_hIcon);
    return true;
}

void CKelvaneDlg::OnDestroy()
{
    CDialogBase::OnDestroy();
    // A command still waiting for the module is told to give up before the port closes. On a
    // closed port (after a failed exchange) there is nobody to tell.
    if (!m_bCmdDone && g_Serial.IsOpen()) {
        StartCancelThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    OnDisconnect();
}

std::intptr_t CKelvaneDlg::DefWindowProc(unsigned message, std::uintptr_t wParam,
                                         std::intptr_t lParam)
{
    switch (message) {
    case WM_COMMAND_DONE:
        OnCommandDone(wParam != 0);
        break;
    case WM_SHOW_PROMPT:
        // A prompt of a worker ended since (a disconnect) must not replace what came after it.
        if (!AcceptPrompt(lParam))
            break;
        if (!MessageText().isNull())
            m_strResult = MessageText();
        UpdateData(false);
        break;
    default:
        break;
    }
    return CDialogBase::DefWindowProc(message, wParam, lParam);
}

// SEND, the handlers of the commands without a data phase, the send helpers and the LED button.
// Dialog thread only: a handler checks its input, builds the command packet in the window's session,
// shows it and hands it to the worker; the answer comes back as its CommandDone.
#include "app/KelvaneDlg.h"

#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "ops/Catalog.h"
#include "ops/Command.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "res/ResourceIds.h"

bool g_bLedTurnOn = true;
unsigned g_nLedPatternIndex = 0;
const std::uint8_t g_LedPatternTable[LED_PATTERN_COUNT][2] = {
    {3, 3}, {5, 5}, {6, 6}, {1, 1}, {2, 2}, {4, 4}, {0, 0},
    {7, 3}, {7, 5}, {7, 6}, {7, 1}, {7, 2}, {7, 4}, {7, 0}};

namespace {

using ops::WordParam;

constexpr std::uint8_t LED_THIRD_BYTE = 0x96;
constexpr std::uint8_t LED_OFF_PATTERN = 7;

// The parameter text as C atoi reads it (blanks, sign, leading digits; saturated), blanks as
// the window's text sees them.
int ParamToInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return ops::AtoiSaturated(text.mid(i).toStdString());
}

std::uint16_t ParamWord(const QString& text)
{
    return static_cast<std::uint16_t>(ParamToInt(text));
}

void Warn(int stringId)
{
    AfxMessageBox(LoadQString(stringId), MB_ICONWARNING);
}

} // namespace

void CKelvaneDlg::OnSend()
{
    UpdateData(true);
    m_btnSend.EnableWindow(false);
    m_comboCommand.EnableWindow(false);
    UpdateData(false);
    ClearCommandView();
    ClearResponseView();
    m_strParam = m_strParam.trimmed();
    const std::uint16_t code = SelectedCommandCode();
    if (code != CMD_GET_ENROLL_DATA)
        m_bRamEnrolled = false;

    switch (code) {
    case CMD_VERIFY: OnVerify(); break;
    case CMD_IDENTIFY: OnIdentify(); break;
    case CMD_IDENTIFY_FREE: OnIdentifyFree(); break;
    case CMD_ENROLL: OnEnroll(); break;
    case CMD_ENROLL_ONE_TIME: OnEnrollOneTime(); break;
    case CMD_CHANGE_TEMPLATE: OnChangeTemplate(); break;
    case CMD_CLEAR_TEMPLATE: OnClearTemplate(); break;
    case CMD_CLEAR_ALL_TEMPLATE: OnClearAllTemplate(); break;
    case CMD_GET_EMPTY_ID: OnGetEmptyId(); break;
    case CMD_GET_ENROLL_COUNT: OnGetEnrollCount(); break;
    case CMD_GET_TEMPLATE_STATUS: OnGetTemplateStatus(); break;
    case CMD_GET_BROKEN_TEMPLATE: OnGetBrokenTemplate(); break;
    case CMD_READ_TEMPLATE: OnReadTemplate(); break;
    case CMD_WRITE_TEMPLATE: OnWriteTemplate(); break;
    case CMD_SET_SECURITY_LEVEL: OnSetSecurityLevel(); break;
    case CMD_GET_SECURITY_LEVEL: OnGetSecurityLevel(); break;
    case CMD_SET_FINGER_TIME_OUT: OnSetFingerTimeOut(); break;
    case CMD_GET_FINGER_TIME_OUT: OnGetFingerTimeOut(); break;
    case CMD_SET_DEVICE_ID: OnSetDeviceId(); break;
    case CMD_GET_DEVICE_ID: OnGetDeviceId(); break;
    case CMD_GET_FW_VERSION: OnGetFwVersion(); break;
    case CMD_FINGER_DETECT: OnFingerDetect(); break;
    case CMD_SET_BAUDRATE: OnSetBaudRate(); break;
    case CMD_SET_DUPLICATION_CHECK: OnSetDuplicationCheck(); break;
    case CMD_GET_DUPLICATION_CHECK: OnGetDuplicationCheck(); break;
    case CMD_ENTER_STANDBY_MODE: OnEnterStandbyMode(); break;
    case CMD_ENROLL_AND_STORE_IN_RAM: OnEnrollAndStoreInRam(); break;
    case CMD_GET_ENROLL_DATA: OnGetEnrollData(); break;
    case CMD_GET_FEATURE_DATA_OF_CAPTURED_FP: OnGetFeatureData(); break;
    case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP: OnVerifyDownloadedFeature(); break;
    case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP: OnIdentifyDownloadedFeature(); break;
    case CMD_GET_DEVICE_NAME: OnGetDeviceName(); break;
    case CMD_SET_OPERATION_MODE: OnSetOperationMode(); break;
    case CMD_GET_OPERATION_MODE: OnGetOperationMode(); break;
    case CMD_UP_IMAGE: OnUpImage(); break;
    case HOST_UPLOAD_ALL_TEMPLATES: OnUploadAllTemplates(); break;
    case HOST_DOWNLOAD_ALL_TEMPLATES: OnDownloadAllTemplates(); break;
    default:
        // No command chosen: nothing to send, so the panel must not stay disabled.
        RestoreCommandPanel();
        break;
    }
}

// --- Send helpers ---------------------------------------------------------------------------

void CKelvaneDlg::RunCommand(std::uint16_t code, std::vector<std::uint8_t> params)
{
    m_btnDisconnect.EnableWindow(false);
    // The packet as ops::RunCommand builds it, shown before it goes out.
    std::uint8_t packet[PACKET_BUF_SIZE];
    BuildCommandPacket(packet, code, params.data(), params.size());
    ShowCommandPacketOf(packet);
    m_wCurCmd = code;
    StartRunner([code, params = std::move(params)](const ops::AnswerCallback& onAnswer) {
        return ops::RunCommand(WindowSession(), code, params, onAnswer);
    });
}

// --- Finger commands ------------------------------------------------------------------------

void CKelvaneDlg::OnVerify()
{
    if (!CheckParam(ops::ParamKind::TemplateNo)) {
        RestoreCommandPanel();
        return;
    }
    m_strResult = LoadQString(IDS_INPUT_FINGER);
    m_btnFpCancel.EnableWindow(true);
    RunCommand(CMD_VERIFY, WordParam(ParamWord(m_strParam)));
}

void CKelvaneDlg::OnIdentify()
{
    m_strResult = LoadQString(IDS_INPUT_FINGER);
    m_btnFpCancel.EnableWindow(true);
    RunCommand(CMD_IDENTIFY);
}

void CKelvaneDlg::OnIdentifyFree()
{
    m_strResult = LoadQString(IDS_INPUT_FINGER);
    m_btnFpCancel.EnableWindow(true);
    RunCommand(CMD_IDENTIFY_FREE);
}

void CKelvaneDlg::OnEnroll()
{
    if (!CheckParam(ops::ParamKind::TemplateNo)) {
        RestoreCommandPanel();
        return;
    }
    m_btnFpCancel.EnableWindow(true);
    RunCommand(CMD_ENROLL, WordParam(ParamWord(m_strParam)));
}

void CKelvaneDlg::OnEnrollOneTime()
{
    if (!CheckParam(ops::ParamKind::TemplateNo)) {
        RestoreCommandPanel();
        return;
    }
    m_strResult = LoadQString(IDS_INPUT_FINGER);
    m_btnFpCancel.EnableWindow(true);
    RunCommand(CMD_ENROLL_ONE_TIME, WordParam(ParamWord(m_strParam)));
}

void CKelvaneDlg::OnChangeTemplate()
{
    if (!CheckParam(ops::ParamKind::TemplateNo)) {
        RestoreCommandPanel();
        return;
    }
    m_btnFpCancel.EnableWindow(true);
    RunCommand(CMD_CHANGE_TEMPLATE, WordParam(ParamWord(m_strParam)));
}

void CKelvaneDlg::OnFingerDetect()
{
    m_strResult = LoadQString(IDS_INPUT_FINGER);
    m_btnFpCancel.EnableWindow(true);
    RunCommand(CMD_FINGER_DETECT);
}

void CKelvaneDlg::OnEnrollAndStoreInRam()
{
    m_btnFpCancel.EnableWindow(true);
    RunCommand(CMD_ENROLL_AND_STORE_IN_RAM);
}

// --- Template slots -------------------------------------------------------------------------

void CKelvaneDlg::OnClearTemplate()
{
    if (!CheckParam(ops::ParamKind::TemplateNo)) {
        RestoreCommandPanel();
        return;
    }
    RunCommand(CMD_CLEAR_TEMPLATE, WordParam(ParamWord(m_strParam)));
}

void CKelvaneDlg::OnClearAllTemplate()
{
    RunCommand(CMD_CLEAR_ALL_TEMPLATE);
}

void CKelvaneDlg::OnGetEmptyId()
{
    RunCommand(CMD_GET_EMPTY_ID);
}

void CKelvaneDlg::OnGetEnrollCount()
{
    RunCommand(CMD_GET_ENROLL_COUNT);
}

void CKelvaneDlg::OnGetTemplateStatus()
{
    if (!CheckParam(ops::ParamKind::TemplateNo)) {
        RestoreCommandPanel();
        return;
    }
    RunCommand(CMD_GET_TEMPLATE_STATUS, WordParam(ParamWord(m_strParam)));
}

void CKelvaneDlg::OnGetBrokenTemplate()
{
    RunCommand(CMD_GET_BROKEN_TEMPLATE);
}

// --- Settings -------------------------------------------------------------------------------

void CKelvaneDlg::OnSetSecurityLevel()
{
    if (!CheckParam(ops::ParamKind::SecurityLevel)) {
        RestoreCommandPanel();
        return;
    }
    RunCommand(CMD_SET_SECURITY_LEVEL, WordParam(ParamWord(m_strParam)));
}

void CKelvaneDlg::OnGetSecurityLevel()
{
    RunCommand(CMD_GET_SECURITY_LEVEL);
}

void CKelvaneDlg::OnSetFingerTimeOut()
{
    const int seconds = ParamToInt(m_strParam);
    if (seconds < 0 || seconds > 60) {
        Warn(IDS_TIME_OUT_RANGE);
        RestoreCommandPanel();
        return;
    }
    RunCommand(CMD_SET_FINGER_TIME_OUT, WordParam(static_cast<std::uint16_t>(seconds)));
}

void CKelvaneDlg::OnGetFingerTimeOut()
{
    RunCommand(CMD_GET_FINGER_TIME_OUT);
}

void CKelvaneDlg::OnSetDeviceId()
{
    const int id = ParamToInt(m_strParam);
    if (id < 1 || id > 254) {
        Warn(IDS_DEVICE_ID_RANGE);
        RestoreCommandPanel();
        return;
    }
    RunCommand(CMD_SET_DEVICE_ID, WordParam(static_cast<std::uint16_t>(id)));
}

void CKelvaneDlg::OnGetDeviceId()
{
    RunCommand(CMD_GET_DEVICE_ID);
}

void CKelvaneDlg::OnGetFwVersion()
{
    RunCommand(CMD_GET_FW_VERSION);
}

void CKelvaneDlg::OnSetBaudRate()
{
    // Rate index 1 = 9600 up to 7 = 460800: the list row plus one.
    RunCommand(CMD_SET_BAUDRATE, WordParam(static_cast<std::uint16_t>(m_comboBaudParam.GetCurSel() + 1)));
}

void CKelvaneDlg::OnSetDuplicationCheck()
{
    if (m_strParam != QLatin1String("0") && m_strParam != QLatin1String("1")) {
        Warn(IDS_ONE_OR_ZERO);
        RestoreCommandPanel();
        return;
    }
    RunCommand(CMD_SET_DUPLICATION_CHECK, WordParam(m_strParam == QLatin1String("1") ? 1 : 0));
}

void CKelvaneDlg::OnGetDuplicationCheck()
{
    RunCommand(CMD_GET_DUPLICATION_CHECK);
}

void CKelvaneDlg::OnEnterStandbyMode()
{
    RunCommand(CMD_ENTER_STANDBY_MODE);
}

void CKelvaneDlg::OnGetDeviceName()
{
    RunCommand(CMD_GET_DEVICE_NAME);
}

void CKelvaneDlg::OnSetOperationMode()
{
    // 1 access reader, 2 command; after typing into the combo's edit field no row is selected.
    const int mode = m_comboOperationMode.GetCurSel() + 1;
    if (mode < 1 || mode > 2) {
        Warn(IDS_OPERATION_MODE_INVALID);
        RestoreCommandPanel();
        return;
    }
    RunCommand(CMD_SET_OPERATION_MODE, WordParam(static_cast<std::uint16_t>(mode)));
}

void CKelvaneDlg::OnGetOperationMode()
{
    RunCommand(CMD_GET_OPERATION_MODE);
}

// --- LED button -----------------------------------------------------------------------------

void CKelvaneDlg::OnLedButton()
{
    // One exchange at a time on the window's session: the button is disabled while a command
    // runs, and a press that still arrives then is refused without sending anything.
    if (m_bWorkerBusy || m_bCancelInFlight)
        return;
    // SEND would otherwise start a second exchange while the LED's own one runs; the answer's
    // display enables both again.
    m_btnSend.EnableWindow(false);
    m_comboCommand.EnableWindow(false);

    const bool bTurnOn = g_bLedTurnOn;
    if (WindowSession().IsPlx()) {
        if (g_nLedPatternIndex >= LED_PATTERN_COUNT)
            g_nLedPatternIndex = 0;
        if (bTurnOn) {
            const std::uint8_t* pattern = g_LedPatternTable[g_nLedPatternIndex];
            RunCommand(CMD_SLED_CONTROL, {pattern[0], pattern[1], LED_THIRD_BYTE});
            ++g_nLedPatternIndex;
        } else {
            RunCommand(CMD_SLED_CONTROL, {LED_OFF_PATTERN, LED_OFF_PATTERN, LED_THIRD_BYTE});
        }
    } else {
        RunCommand(CMD_SLED_CONTROL, WordParam(bTurnOn ? 1 : 0));
    }

    g_bLedTurnOn = !bTurnOn;
    m_btnLed.SetWindowText(LoadQString(bTurnOn ? IDS_SLED_OFF : IDS_SLED_ON));
    // The send helper disabled Disconnect; a failed start has disconnected already.
    if (WindowSession().Port().IsOpen())
        m_btnDisconnect.EnableWindow(true);
}

// CKelvaneDlg: the command list, the panel layout per row, the input checks and the packet views.
#include "app/KelvaneDlg.h"

#include <algorithm>
#include <cstdlib>

#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"

const CommandListEntry g_CommandList[] = {
    {210, CMD_VERIFY},
    {211, CMD_IDENTIFY},
    {212, CMD_IDENTIFY_FREE},
    {213, CMD_ENROLL},
    {214, CMD_ENROLL_ONE_TIME},
    {215, CMD_CHANGE_TEMPLATE},
    {216, CMD_CLEAR_TEMPLATE},
    {217, CMD_CLEAR_ALL_TEMPLATE},
    {218, CMD_GET_EMPTY_ID},
    {219, CMD_GET_ENROLL_COUNT},
    {220, CMD_GET_TEMPLATE_STATUS},
    {221, CMD_GET_BROKEN_TEMPLATE},
    {222, CMD_READ_TEMPLATE},
    {223, CMD_WRITE_TEMPLATE},
    {224, CMD_SET_SECURITY_LEVEL},
    {225, CMD_GET_SECURITY_LEVEL},
    {226, CMD_SET_FINGER_TIME_OUT},
    {227, CMD_GET_FINGER_TIME_OUT},
    {228, CMD_SET_DEVICE_ID},
    {229, CMD_GET_DEVICE_ID},
    {230, CMD_GET_FW_VERSION},
    {231, CMD_FINGER_DETECT},
    {233, CMD_SET_BAUDRATE},
    {234, CMD_SET_DUPLICATION_CHECK},
    {235, CMD_GET_DUPLICATION_CHECK},
    {236, CMD_ENTER_STANDBY_MODE},
    {237, CMD_ENROLL_AND_STORE_IN_RAM},
    {238, CMD_GET_ENROLL_DATA},
    {239, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP},
    {240, CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP},
    {241, CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP},
    {242, CMD_GET_DEVICE_NAME},
    {243, CMD_SET_OPERATION_MODE},
    {244, CMD_GET_OPERATION_MODE},
    {245, CMD_UP_IMAGE},
    {283, HOST_UPLOAD_ALL_TEMPLATES},
    {284, HOST_DOWNLOAD_ALL_TEMPLATES},
    {0, 0},
};

static_assert(sizeof(g_CommandList) / sizeof(g_CommandList[0]) == COMMAND_LIST_ROWS + 1);

namespace {

bool IsDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

void CKelvaneDlg::OnSelChangeCommand()
{
    ClearCommandView();
    ClearResponseView();
    m_strParamLabel.clear();
    m_editParam.SetWindowText(QString());
    m_strParam.clear();
    m_editTemplatePath.EnableWindow(false);
    m_editTemplatePath2.EnableWindow(false);
    m_btnFile1.EnableWindow(false);
    m_btnFile2.EnableWindow(false);
    m_btnFpCancel.EnableWindow(false);
    m_strPathLabel.clear();
    m_strTemplatePath.clear();
    m_strPathLabel2.clear();
    m_strTemplatePath2.clear();
    m_nCmdIndex = m_comboCommand.GetCurSel();
    m_btnSend.EnableWindow(true);
    m_comboBaudParam.ShowWindow(false);
    m_comboOperationMode.ShowWindow(false);
    m_editParam.ShowWindow(true);

    // The first path box and its button: "Save..." boxes stay disabled until there is
    // something to save; "Open..." boxes can be used at once.
    auto firstPath = [this](bool bOpen, bool bEnable) {
        m_btnFile1.SetWindowText(LoadQString(bOpen ? 125 : 123));
        m_strPathLabel = LoadQString(bOpen ? 126 : 124);
        m_editTemplatePath.EnableWindow(bEnable);
        m_btnFile1.EnableWindow(bEnable);
    };
    auto inputOn = [this](bool bOn) { m_editParam.EnableWindow(bOn); };
    auto clearText = [this] {
        m_editParam.SetWindowText(QString());
        m_strParam.clear();
    };

    switch (m_nCmdIndex) {
    case 0:  // Verify
    case 3:  // Enroll
    case 4:  // Enroll One Time
    case 5:  // Change Template
    case 6:  // Clear Template
    case 10: // Get Template Status
        m_strParamLabel = LoadQString(122);
        inputOn(true);
        break;
    case 12: // Read Template
        m_strParamLabel = LoadQString(122);
        inputOn(true);
        firstPath(false, false);
        break;
    case 13: // Write Template: the number can be typed once a file is chosen
        m_strParamLabel = LoadQString(122);
        inputOn(false);
        firstPath(true, true);
        break;
    case 14: // Set Security Level
        m_strParamLabel = LoadQString(127);
        inputOn(true);
        break;
    case 16: // Set Finger Time Out
        m_strParamLabel = LoadQString(128);
        inputOn(true);
        break;
    case 18: // Set Device ID
        m_strParamLabel = LoadQString(129);
        inputOn(true);
        break;
    case 22: // Set BaudRate
        m_strParamLabel = LoadQString(131);
        m_editParam.ShowWindow(false);
        m_comboBaudParam.ShowWindow(true);
        m_comboBaudParam.SetCurSel(1);
        break;
    case 23: // Set Duplication Check
        m_strParamLabel = LoadQString(133);
        clearText();
        inputOn(true);
        break;
    case 24: // Get Duplication Check
    case 25: // Entering Standby Mode
        m_strParamLabel.clear();
        clearText();
        inputOn(false);
        break;
    case 27: // Get Enroll Data
    case 28: // Get Feature Data of Captured FP
        clearText();
        inputOn(false);
        firstPath(false, false);
        break;
    case 29: // Verify Downloaded Feature with Captured FP
        clearText();
        inputOn(false);
        firstPath(true, true);
        break;
    case 30: // Identify Downloaded Feature with Captured FP
        m_strParamLabel.clear();
        clearText();
        inputOn(false);
        firstPath(true, true);
        m_btnFile2.SetWindowText(LoadQString(125));
        m_strPathLabel2 = LoadQString(126);
        m_editTemplatePath2.EnableWindow(true);
        m_btnFile2.EnableWindow(true);
        break;
    case 32: // Set Operation Mode
        m_strParamLabel = LoadQString(134);
        m_editParam.ShowWindow(false);
        m_comboOperationMode.ShowWindow(true);
        m_comboOperationMode.SetCurSel(0);
        break;
    case 35: // Upload All Templates: the input stays as the previous row left it
        firstPath(false, true);
        break;
    case 36: // Download All Templates
        firstPath(true, true);
        break;
    default: // commands without a parameter
        clearText();
        inputOn(false);
        break;
    }
    UpdateData(false);
}

bool CKelvaneDlg::CheckTemplateNo()
{
    const QString strMissing = FormatString(109, g_nMaxTemplateNo);
    const QString strAgain = FormatString(110, g_nMaxTemplateNo);
    if (m_strParam.isEmpty() || !IsDecimalDigit(m_strParam.at(0))) {
        AfxMessageBox(strMissing, MB_ICONWARNING);
        return false;
    }
    if (m_strParam.length() > 4) {
        AfxMessageBox(strAgain, MB_ICONWARNING);
        return false;
    }
    // The leading digits count, as atoi reads them; at most four, so no overflow.
    const int nTemplateNo = std::atoi(m_strParam.toLatin1().constData());
    if (nTemplateNo < 1 || nTemplateNo > g_nMaxTemplateNo) {
        AfxMessageBox(strAgain, MB_ICONWARNING);
        return false;
    }
    return true;
}

bool CKelvaneDlg::CheckSecurityLevel()
{
    constexpr int kMaxSecurityLevel = 5;
    const QString strMissing = FormatString(111, kMaxSecurityLevel);
    const QString strAgain = FormatString(112, kMaxSecurityLevel);
    if (m_strParam.isEmpty()) {
        AfxMessageBox(strMissing, MB_ICONWARNING);
        return false;
    }
    if (m_strParam.length() > 1) {
        AfxMessageBox(strAgain, MB_ICONWARNING);
        return false;
    }
    const QChar c = m_strParam.at(0);
    if (c < QLatin1Char('1') || c > QLatin1Char('5')) {
        AfxMessageBox(strAgain, MB_ICONWARNING);
        return false;
    }
    return true;
}

QString CKelvaneDlg::HexDump(const std::uint8_t* bytes, int count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(count * 4 + (count / 10) * 9);
    for (int i = 0; i < count; ++i) {
        if (i != 0 && i % 10 == 0)
            text += QLatin1String("\r\n       ");
        text += QLatin1Char(kDigits[bytes[i] >> 4]);
        text += QLatin1Char(kDigits[bytes[i] & 0x0F]);
        text += QLatin1String("  ");
    }
    return text;
}

void CKelvaneDlg::ShowCommandPacket()
{
    ClearCommandView();
    // LEN is bounded so that a damaged header cannot make the view read past the buffer.
    const int nLen = std::min<int>(GetWord(g_PacketBuf, OFF_LEN), MAX_DATA_PACKET_LEN);
    m_strCmd = QString::asprintf("%04X", GetWord(g_PacketBuf, OFF_CMD));
    m_strCmdDat = HexDump(g_PacketBuf + OFF_DAT, nLen);
    const std::uint16_t wPrefix = GetWord(g_PacketBuf, OFF_PREFIX);
    if (wPrefix == PREFIX_CMD) {
        m_strCmdCks = QString::asprintf("%04X", GetWord(g_PacketBuf, OFF_CKS_FIXED));
        m_strCmdPacket = HexDump(g_PacketBuf, static_cast<int>(CMD_PACKET_SIZE));
    } else if (wPrefix == PREFIX_CMD_DATA) {
        m_strCmdCks = QString::asprintf("%04X", GetWord(g_PacketBuf, OFF_DAT + nLen));
        m_strCmdPacket = HexDump(g_PacketBuf, nLen + 8);
    }
    UpdateData(false);
    Invalidate();
}

void CKelvaneDlg::ClearCommandView()
{
    m_strCmd.clear();
    m_strCmdDat.clear();
    m_strCmdCks.clear();
    m_strCmdPacket.clear();
    UpdateData(false);
}

void CKelvaneDlg::ClearResponseView()
{
    m_strRcm.clear();
    m_strRet.clear();
    m_strRespDat.clear();
    m_strRespCks.clear();
    m_strRespPacket.clear();
    m_strResult.clear();
    UpdateData(false);
}

void CKelvaneDlg::RestoreCommandPanel()
{
    m_btnSend.EnableWindow(true);
    m_btnFpCancel.EnableWindow(false);
    m_btnSend.SetFocus();
    m_comboCommand.EnableWindow(true);
    UpdateData(false);
}

void CKelvaneDlg::ResetControls()
{
    m_btnConnect.EnableWindow(true);
    m_btnDisconnect.EnableWindow(false);
    m_btnFpCancel.EnableWindow(false);
    m_comboCommand.SetCurSel(-1);
    m_comboCommand.EnableWindow(false);
    m_strParamLabel.clear();
    m_editParam.EnableWindow(false);
    m_strPathLabel.clear();
    m_strTemplatePath.clear();
    m_editTemplatePath.EnableWindow(false);
    m_strPathLabel2.clear();
    m_strTemplatePath2.clear();
    m_editTemplatePath2.EnableWindow(false);
    m_btnFile1.EnableWindow(false);
    m_btnFile2.EnableWindow(false);
    m_btnSend.EnableWindow(false);
    m_comboBaudParam.ShowWindow(false);
    m_comboOperationMode.ShowWindow(false);
    ClearCommandView();
    ClearResponseView();
    m_btnConnect.SetFocus();
    m_bRamEnrolled = false;
    m_btnLed.EnableWindow(false);
    UpdateData(false);
}

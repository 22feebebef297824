// CKelvaneDlg: the selected command and the panel layout for it, the input checks and the packet
// views. The rows of the command list are the operations catalogue's (ops/Catalog.cpp).
#include "app/KelvaneDlg.h"

#include "app/WindowSession.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ops/Catalog.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "res/ResourceIds.h"

std::uint16_t CKelvaneDlg::SelectedCommandCode() const
{
    return m_nCmdIndex >= 0 && m_nCmdIndex < COMMAND_LIST_ROWS ? g_CommandList[m_nCmdIndex].wCode
                                                               : 0;
}

void CKelvaneDlg::OnSelChangeCommand()
{
    ResetCommandPanel();
    m_nCmdIndex = m_comboCommand.GetCurSel();
    m_btnSend.EnableWindow(true);
    LayOutCommandPanel(SelectedCommandCode());
    UpdateData(false);
}

void CKelvaneDlg::ResetCommandPanel()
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
    m_comboBaudParam.ShowWindow(false);
    m_comboOperationMode.ShowWindow(false);
    m_editParam.ShowWindow(true);
}

namespace {

// The label of a row whose only input is a typed parameter; 0 for the other rows.
int TypedParamLabel(std::uint16_t code)
{
    switch (code) {
    case CMD_VERIFY:
    case CMD_ENROLL:
    case CMD_ENROLL_ONE_TIME:
    case CMD_CHANGE_TEMPLATE:
    case CMD_CLEAR_TEMPLATE:
    case CMD_GET_TEMPLATE_STATUS:
        return IDS_PARAM_TEMPLATE_NO;
    case CMD_SET_SECURITY_LEVEL:
        return IDS_PARAM_SECURITY_LEVEL;
    case CMD_SET_FINGER_TIME_OUT:
        return IDS_PARAM_TIME_OUT;
    case CMD_SET_DEVICE_ID:
        return IDS_PARAM_DEVICE_ID;
    default:
        return 0;
    }
}

} // namespace

void CKelvaneDlg::LayOutCommandPanel(std::uint16_t code)
{
    // The rows that only take a typed parameter: its label, the box open.
    if (const int labelId = TypedParamLabel(code)) {
        m_strParamLabel = LoadQString(labelId);
        m_editParam.EnableWindow(true);
        return;
    }
    auto firstPath = [this](bool bOpen, bool bEnable) { LayOutFirstPath(bOpen, bEnable); };
    auto inputOn = [this](bool bOn) { m_editParam.EnableWindow(bOn); };
    auto clearText = [this] {
        m_editParam.SetWindowText(QString());
        m_strParam.clear();
    };

    switch (code) {
    case CMD_READ_TEMPLATE:
        m_strParamLabel = LoadQString(IDS_PARAM_TEMPLATE_NO);
        inputOn(true);
        firstPath(false, false);
        break;
    case CMD_WRITE_TEMPLATE: // the number can be typed once a file is chosen
        m_strParamLabel = LoadQString(IDS_PARAM_TEMPLATE_NO);
        inputOn(false);
        firstPath(true, true);
        break;
    case CMD_SET_BAUDRATE:
        m_strParamLabel = LoadQString(IDS_PARAM_BAUD_RATE);
        m_editParam.ShowWindow(false);
        m_comboBaudParam.ShowWindow(true);
        m_comboBaudParam.SetCurSel(1);
        break;
    case CMD_SET_DUPLICATION_CHECK:
        m_strParamLabel = LoadQString(IDS_PARAM_ON_OFF);
        clearText();
        inputOn(true);
        break;
    case CMD_GET_DUPLICATION_CHECK:
    case CMD_ENTER_STANDBY_MODE:
        m_strParamLabel.clear();
        clearText();
        inputOn(false);
        break;
    case CMD_GET_ENROLL_DATA:
    case CMD_GET_FEATURE_DATA_OF_CAPTURED_FP:
        clearText();
        inputOn(false);
        firstPath(false, false);
        break;
    case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        clearText();
        inputOn(false);
        firstPath(true, true);
        break;
    case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        m_strParamLabel.clear();
        clearText();
        inputOn(false);
        firstPath(true, true);
        m_btnFile2.SetWindowText(LoadQString(IDS_FILE_OPEN));
        m_strPathLabel2 = LoadQString(IDS_PATH_OPEN);
        m_editTemplatePath2.EnableWindow(true);
        m_btnFile2.EnableWindow(true);
        break;
    case CMD_SET_OPERATION_MODE:
        m_strParamLabel = LoadQString(IDS_PARAM_OPERATION_MODE);
        m_editParam.ShowWindow(false);
        m_comboOperationMode.ShowWindow(true);
        m_comboOperationMode.SetCurSel(0);
        break;
    case HOST_UPLOAD_ALL_TEMPLATES: // the input stays as the previous row left it
        firstPath(false, true);
        break;
    case HOST_DOWNLOAD_ALL_TEMPLATES:
        firstPath(true, true);
        break;
    default: // commands without a parameter
        clearText();
        inputOn(false);
        break;
    }
}

void CKelvaneDlg::LayOutFirstPath(bool bOpen, bool bEnable)
{
    // "Save..." boxes stay disabled until there is something to save; "Open..." boxes can be
    // used at once.
    m_btnFile1.SetWindowText(LoadQString(bOpen ? IDS_FILE_OPEN : IDS_FILE_SAVE));
    m_strPathLabel = LoadQString(bOpen ? IDS_PATH_OPEN : IDS_PATH_SAVE);
    m_editTemplatePath.EnableWindow(bEnable);
    m_btnFile1.EnableWindow(bEnable);
}

bool CKelvaneDlg::CheckParam(ops::ParamKind kind)
{
    // Latin-1, one byte a character, as the panel has always counted and read the text.
    const std::string text = m_strParam.toLatin1().toStdString();
    std::vector<std::uint8_t> bytes;
    const auto warning = ops::CheckParam(WindowSession(), kind, text, &bytes);
    if (!warning)
        return true;
    AfxMessageBox(FormatString(warning->nStringId, warning->nArg), MB_ICONWARNING);
    return false;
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
    ShowCommandPacketOf(WindowSession().packetBuf);
}

void CKelvaneDlg::ShowCommandPacketOf(const std::uint8_t* packet)
{
    ClearCommandView();
    // LEN is bounded so that a damaged header cannot make the view read past the buffer.
    const int nLen = std::min<int>(GetWord(packet, OFF_LEN), MAX_DATA_PACKET_LEN);
    m_strCmd = QString::asprintf("%04X", GetWord(packet, OFF_CMD));
    m_strCmdDat = HexDump(packet + OFF_DAT, nLen);
    const std::uint16_t wPrefix = GetWord(packet, OFF_PREFIX);
    if (wPrefix == PREFIX_CMD) {
        m_strCmdCks = QString::asprintf("%04X", GetWord(packet, OFF_CKS_FIXED));
        m_strCmdPacket = HexDump(packet, static_cast<int>(CMD_PACKET_SIZE));
    } else if (wPrefix == PREFIX_CMD_DATA) {
        m_strCmdCks = QString::asprintf("%04X", GetWord(packet, OFF_DAT + nLen));
        m_strCmdPacket = HexDump(packet, nLen + 8);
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
    HideProgress();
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

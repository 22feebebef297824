// The display of every answer: OnCommandDone for a worker's CommandDone, ShowResult for the
// packet standing in g_PacketBuf. Dialog thread only; when they run, no worker owns g_PacketBuf.
#include <algorithm>
#include <cstring>
#include <utility>

#include "app/KelvaneDlg.h"
#include "ops/Command.h"
#include "platform/StringTable.h"
#include "platform/Trace.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "res/ResourceIds.h"

namespace {

constexpr unsigned BEEP_SUCCESS = MB_ICONWARNING;
constexpr unsigned BEEP_FAILURE = MB_OK;
// Name bytes of a Get Device Name answer (offsets 8 to 21 of the response packet).
constexpr int DEVICE_NAME_BYTES = 14;

QString Hex4(unsigned value)
{
    return QString::asprintf("%04X", value);
}

QString FailText(std::uint16_t wDat)
{
    return LoadQString(IDS_RESULT_FAIL) + QString::fromStdString(GetErrorMessage(wDat));
}

// The text for a DAT of 1 or 0; nothing for any other value.
QString OneOf(std::uint16_t wDat, int textIfOne, int textIfZero)
{
    return wDat == 1 ? LoadQString(textIfOne) : wDat == 0 ? LoadQString(textIfZero) : QString();
}

// LEN as far as the buffer holds it, so that a dump or checksum never reaches past the end.
int BoundedLen()
{
    return std::min<int>(GetWord(g_PacketBuf, OFF_LEN), MAX_DATA_PACKET_LEN);
}

bool IsDataResponse()
{
    return GetWord(g_PacketBuf, OFF_PREFIX) == PREFIX_RCM_DATA;
}

// Bytes of a dump by packet kind: 24 for a response packet, LEN + 8 for a response data packet.
int DumpSizeByKind()
{
    return IsDataResponse() ? BoundedLen() + 8 : static_cast<int>(CMD_PACKET_SIZE);
}

bool IsFingerResultCode(std::uint16_t code)
{
    switch (code) {
    case CMD_VERIFY:
    case CMD_IDENTIFY:
    case CMD_ENROLL:
    case CMD_ENROLL_ONE_TIME:
    case CMD_ENROLL_AND_STORE_IN_RAM:
    case CMD_IDENTIFY_FREE:
    case CMD_CHANGE_TEMPLATE:
        return true;
    default:
        return false;
    }
}

using ops::EndsIdentifyFree;
using ops::IsProgress;

} // namespace

void CKelvaneDlg::OnCommandDone(bool ok)
{
    if (m_pResumeStep) {
        // One exchange of a handler that runs in steps: the handler judges it and goes on.
        const ResumeStep step = std::exchange(m_pResumeStep, nullptr);
        (this->*step)(ok);
        return;
    }
    if (GetWord(g_PacketBuf, OFF_CMD) == CMD_UNSUPPORTED) {
        AfxMessageBox(LoadQString(IDS_UNSUPPORTED_COMMAND), MB_ICONWARNING);
        m_btnDisconnect.EnableWindow(true);
        // The command will never finish: a cancel waiting for it may read its own answer now.
        m_bCmdAbandoned = true;
        EnableCommandControls();
        UpdateData(false);
        return;
    }
    if (!ok) {
        m_btnDisconnect.EnableWindow(true);
        m_bCmdAbandoned = true;
        AfxMessageBox(LoadQString(IDS_NO_RESPONSE), MB_ICONWARNING);
        OnDisconnect();
        return;
    }
    ShowResult(GetWord(g_PacketBuf, OFF_CMD));
    UpdateData(false);
}

void CKelvaneDlg::ShowResult(std::uint16_t code)
{
    ClearResponseView();

    const bool bSuccess = g_PacketBuf[OFF_RET] == 0;
    const std::uint16_t wRet = g_PacketBuf[OFF_RET];
    const std::uint16_t wDat = GetWord(g_PacketBuf, OFF_RESP_DAT);
    const std::uint16_t wDat2 = GetWord(g_PacketBuf, OFF_RESP_DAT2);
    const int nLen = BoundedLen();
    const std::uint16_t wCks =
        IsDataResponse() ? GetWord(g_PacketBuf, 6 + nLen) : GetWord(g_PacketBuf, OFF_CKS_FIXED);

    m_strRcm = Hex4(code);
    m_strRet = Hex4(wRet);
    m_strRespDat = Hex4(wDat);
    m_strRespCks = Hex4(wCks);

    OutputDebugStringA(QString::asprintf("Cmd=%d Result=%d, m_bCmdDone=%d\r\n", int(code),
                                         int(wDat), m_bCmdDone ? 1 : 0));

    auto dump = [this](int count) { m_strRespPacket = HexDump(g_PacketBuf, count); };
    // The common shape of most rows: Disconnect back, beep, text or FailText, dump of 24 bytes.
    auto standard = [&](const QString& successText) {
        m_btnDisconnect.EnableWindow(true);
        if (bSuccess) {
            MessageBeep(BEEP_SUCCESS);
            m_strResult = successText;
        } else {
            MessageBeep(BEEP_FAILURE);
            m_strResult = FailText(wDat);
        }
        dump(CMD_PACKET_SIZE);
    };
    auto copyTemplate = [this] {
        const int size = std::clamp(g_nTemplateSize + 2, 0, static_cast<int>(TEMPLATE_BUF_SIZE));
        std::memcpy(m_TemplateData, g_TemplateBuf, static_cast<std::size_t>(size));
    };

    if (IsFingerResultCode(code)) {
        DecodeFingerCommand(code, bSuccess, wDat, wDat2);
    } else {
        switch (code) {
        case CMD_CLEAR_TEMPLATE:
            standard(FormatString(IDS_TEMPLATE_NO_RESULT, int(wDat)));
            break;
        case CMD_CLEAR_ALL_TEMPLATE:
            standard(FormatString(IDS_CLEARED_COUNT_RESULT, int(wDat)));
            break;
        case CMD_GET_EMPTY_ID:
            standard(FormatString(IDS_EMPTY_ID_RESULT, int(wDat)));
            break;
        case CMD_GET_ENROLL_COUNT:
            standard(FormatString(IDS_ENROLL_COUNT_RESULT, int(wDat)));
            break;
        case CMD_GET_TEMPLATE_STATUS:
            standard(OneOf(wDat, IDS_STATUS_NOT_EMPTY, IDS_STATUS_EMPTY));
            break;
        case CMD_GET_BROKEN_TEMPLATE:
            standard(FormatString(IDS_BROKEN_TEMPLATE_RESULT, int(wDat), int(wDat2)));
            break;
        case CMD_SET_SECURITY_LEVEL:
        case CMD_GET_SECURITY_LEVEL:
            standard(FormatString(IDS_SECURITY_LEVEL_RESULT, int(wDat & 0xFF)));
            if (bSuccess)
                m_strSecurityLevel = QString::asprintf("%d", int(wDat));
            break;
        case CMD_SET_FINGER_TIME_OUT:
        case CMD_GET_FINGER_TIME_OUT:
            standard(FormatString(IDS_FINGER_TIME_OUT_RESULT, int(wDat & 0xFF)));
            if (bSuccess) {
                // From now on the finger wait uses this value (0: no limit).
                m_nFingerTimeOut = wDat;
                m_strFingerTimeOut = QString::asprintf("%d s", int(wDat));
            }
            break;
        case CMD_SET_DEVICE_ID:
        case CMD_GET_DEVICE_ID:
            standard(FormatString(IDS_DEVICE_ID_RESULT, int(wDat)));
            break;
        case CMD_GET_FW_VERSION:
            standard(FormatString(IDS_FW_VERSION_RESULT, int(wDat & 0xFF), int(wDat >> 8)));
            break;
        case CMD_FINGER_DETECT:
            standard(OneOf(wDat, IDS_FINGER_DETECTED, IDS_FINGER_NOT_DETECTED));
            break;
        case CMD_SET_BAUDRATE:
            standard(wDat >= 1 && wDat <= 7
                         ? FormatString(IDS_BAUD_RATE_RESULT, int(g_BaudRateTable[wDat - 1]))
                         : LoadQString(IDS_BAUD_RATE_VALUE_INVALID));
            break;
        case CMD_SET_DUPLICATION_CHECK:
        case CMD_GET_DUPLICATION_CHECK:
            standard(OneOf(wDat, IDS_DUPLICATION_CHECK_ON, IDS_DUPLICATION_CHECK_OFF));
            break;
        case CMD_ENTER_STANDBY_MODE:
            standard(LoadQString(IDS_RESULT_SUCCESS));
            break;
        case CMD_SET_OPERATION_MODE:
        case CMD_GET_OPERATION_MODE:
            standard(LoadQString(wDat == 1   ? IDS_ACCESS_READER_MODE
                                 : wDat == 2 ? IDS_COMMAND_MODE
                                             : IDS_OPERATION_MODE_INVALID_RESULT));
            break;
        case CMD_GET_DEVICE_NAME: {
            // At most LEN - 2 bytes, and never beyond the 14 name bytes of the packet.
            const int count = std::clamp(nLen - 2, 0, DEVICE_NAME_BYTES);
            const char* name = reinterpret_cast<const char*>(g_PacketBuf + OFF_RESP_DAT);
            const int length = static_cast<int>(strnlen(name, static_cast<std::size_t>(count)));
            const QByteArray utf8 = QString::fromLatin1(name, length).toUtf8();
            standard(FormatString(IDS_DEVICE_NAME_RESULT, utf8.constData()));
            break;
        }
        case CMD_FP_CANCEL:
            // The answer of a data phase abandoned by FP CANCEL.
            standard(LoadQString(IDS_FP_CANCEL_SUCCESS));
            break;
        case CMD_READ_TEMPLATE:
            m_btnDisconnect.EnableWindow(true);
            if (bSuccess) {
                MessageBeep(BEEP_SUCCESS);
                copyTemplate();
                m_strResult = FormatString(IDS_TEMPLATE_NO_RESULT, int(wDat));
                m_editTemplatePath.EnableWindow(true);
                m_btnFile1.EnableWindow(true);
                dump(nLen + 8);
            } else {
                MessageBeep(BEEP_FAILURE);
                m_strResult = FailText(wDat);
                m_btnFile1.EnableWindow(false);
                dump(CMD_PACKET_SIZE);
            }
            break;
        case CMD_WRITE_TEMPLATE:
            m_btnDisconnect.EnableWindow(true);
            if (bSuccess) {
                MessageBeep(BEEP_SUCCESS);
                m_strResult = FormatString(IDS_TEMPLATE_NO_RESULT, int(wDat));
            } else {
                MessageBeep(BEEP_FAILURE);
                m_strResult = FailText(wDat);
                if (wDat == RESULT_DUPLICATED_ID)
                    m_strResult += QString::asprintf(" %d.", int(wDat2));
            }
            m_editTemplatePath.EnableWindow(true);
            m_btnFile1.EnableWindow(true);
            dump(DumpSizeByKind());
            break;
        case CMD_GET_ENROLL_DATA:
        case CMD_GET_FEATURE_DATA_OF_CAPTURED_FP:
            m_btnDisconnect.EnableWindow(true);
            if (bSuccess) {
                MessageBeep(BEEP_SUCCESS);
                copyTemplate();
                m_strResult = LoadQString(IDS_RESULT_SUCCESS);
                m_editTemplatePath.EnableWindow(true);
                m_btnFile1.EnableWindow(true);
                dump(nLen + 8);
            } else {
                MessageBeep(BEEP_FAILURE);
                m_strResult = FailText(wDat);
                m_btnFile1.EnableWindow(false);
                dump(DumpSizeByKind());
            }
            break;
        case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
            m_btnDisconnect.EnableWindow(true);
            if (bSuccess) {
                MessageBeep(BEEP_SUCCESS);
                m_strResult = LoadQString(IDS_VERIFY_OK);
            } else {
                MessageBeep(BEEP_FAILURE);
                m_strResult = FailText(wDat);
            }
            dump(DumpSizeByKind());
            m_btnFile1.EnableWindow(true);
            break;
        case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
            dump(DumpSizeByKind());
            m_btnFpCancel.EnableWindow(false);
            if (bSuccess && (wDat & 0xFF) == PROGRESS_DOWNLOADED) {
                // The features arrived and the module waits for the finger; its verdict is
                // awaited below, as a further answer of the command.
                MessageBeep(BEEP_SUCCESS);
                m_strResult = LoadQString(IDS_DOWNLOAD_SUCCESS_INPUT_FINGER);
                UpdateData(false);
                break;
            }
            m_btnDisconnect.EnableWindow(true);
            if (bSuccess) {
                MessageBeep(BEEP_SUCCESS);
                m_strResult = LoadQString(IDS_IDENTIFY_OK);
            } else {
                MessageBeep(BEEP_FAILURE);
                m_strResult = FailText(wDat);
            }
            UpdateData(false);
            m_btnFile1.EnableWindow(true);
            m_btnFile2.EnableWindow(true);
            break;
        case CMD_UP_IMAGE:
            ShowUpImageResult();
            break;
        default:
            // For instance the LED's 0x124: only the four fields.
            break;
        }
    }

    if (WaitsForFurtherAnswer(code, bSuccess, wDat)) {
        // The same command answers again: receive only, SEND and the list stay disabled.
        UpdateData(false);
        std::memset(g_PacketBuf, 0, sizeof g_PacketBuf);
        StartWorker();
        return;
    }
    FinishCommand();
}

void CKelvaneDlg::DecodeFingerCommand(std::uint16_t code, bool bSuccess, std::uint16_t wDat,
                                      std::uint16_t wDat2)
{
    const std::uint8_t resultCode = static_cast<std::uint8_t>(wDat & 0xFF);
    if (!bSuccess) {
        MessageBeep(BEEP_FAILURE);
        m_strResult = FailText(wDat);
        if (resultCode == RESULT_BAD_QUALITY)
            m_strResult += LoadQString(IDS_AGAIN);
        else if (wDat == RESULT_DUPLICATED_ID)
            m_strResult += QString::asprintf(" %d.", int(wDat2));
        // Identify Free goes on after most failures and keeps Disconnect as it is then.
        if (code != CMD_IDENTIFY_FREE || EndsIdentifyFree(resultCode))
            m_btnDisconnect.EnableWindow(true);
    } else if (IsProgress(wDat)) {
        static const int progressText[] = {IDS_INPUT_FINGER, IDS_TWO_MORE, IDS_ONE_MORE,
                                           IDS_RELEASE_FINGER};
        m_strResult = LoadQString(progressText[wDat - PROGRESS_INPUT_FINGER]);
    } else {
        if (code != CMD_IDENTIFY_FREE)
            m_btnDisconnect.EnableWindow(true);
        MessageBeep(BEEP_SUCCESS);
        m_strResult = FormatString(IDS_TEMPLATE_NO_RESULT, int(wDat));
    }
    if (code == CMD_ENROLL_AND_STORE_IN_RAM && bSuccess)
        m_bRamEnrolled = true;
    m_strRespPacket = HexDump(g_PacketBuf, CMD_PACKET_SIZE);
}

bool CKelvaneDlg::WaitsForFurtherAnswer(std::uint16_t code, bool bSuccess, std::uint16_t wDat) const
{
    return ops::WaitsForFurtherAnswer(code, bSuccess, wDat);
}

void CKelvaneDlg::FinishCommand()
{
    EnableCommandControls();
    m_btnFpCancel.EnableWindow(false);
    m_btnSend.SetFocus();
    UpdateData(false);
    std::memset(g_PacketBuf, 0, sizeof g_PacketBuf);
    m_bCmdDone = true;
}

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

void Warn(int stringId)
{
    AfxMessageBox(LoadQString(stringId), MB_ICONWARNING);
}

} // namespace

void CKelvaneDlg::OnSend()
{
    m_pPanel->ReadInputs();
    m_btnSend.EnableWindow(false);
    m_pPanel->EnableCommandList(false);
    RefreshWindow();
    m_pPackets->ClearCommandView();
    ClearResponseView();
    m_pPanel->SetParam(m_pPanel->Param().trimmed());
    const std::uint16_t code = m_pPanel->SelectedCode();
    if (code != CMD_GET_ENROLL_DATA)
        m_bRamEnrolled = false;

    const ops::CatalogRow* row = ops::CatalogRowOfCode(code);
    if (!row) {
        // No command chosen: nothing to send, so the panel must not stay disabled.
        RestoreCommandPanel();
        return;
    }
    if (row->phase == ops::DataPhase::None)
        SendPlainRow(*row);
    else
        SendTransferRow(row->wCode);
}

void CKelvaneDlg::SendTransferRow(std::uint16_t code)
{
    // The row's data phase names the procedure; its handler checks the panel's inputs.
    const ops::CatalogRow* row = ops::CatalogRowOfCode(code);
    switch (row ? row->phase : ops::DataPhase::None) {
    case ops::DataPhase::ReadTemplate: OnReadTemplate(); break;
    case ops::DataPhase::WriteTemplate: OnWriteTemplate(); break;
    case ops::DataPhase::EnrollData: OnGetEnrollData(); break;
    case ops::DataPhase::FeatureData: OnGetFeatureData(); break;
    case ops::DataPhase::VerifyFeature: OnVerifyDownloadedFeature(); break;
    case ops::DataPhase::IdentifyFeatures: OnIdentifyDownloadedFeature(); break;
    case ops::DataPhase::Image: OnUpImage(); break;
    case ops::DataPhase::UploadAll: OnUploadAllTemplates(); break;
    case ops::DataPhase::DownloadAll: OnDownloadAllTemplates(); break;
    case ops::DataPhase::None: RestoreCommandPanel(); break;
    }
}

// A command without a data phase: its parameter checked as the table's row says, the finger
// commands' prompt and FP CANCEL, then the exchange on the worker.
void CKelvaneDlg::SendPlainRow(const ops::CatalogRow& row)
{
    std::vector<std::uint8_t> params;
    if (!PanelParam(row, &params)) {
        RestoreCommandPanel();
        return;
    }
    if (row.wait == WaitClass::Finger) {
        // The enrolments prompt with their own progress answers.
        if (row.further != ops::FurtherAnswers::Progress)
            m_pResult->SetText(LoadQString(IDS_INPUT_FINGER));
        m_btnFpCancel.EnableWindow(true);
    }
    RunCommand(row.wCode, std::move(params));
}

bool CKelvaneDlg::PanelParam(const ops::CatalogRow& row, std::vector<std::uint8_t>* params)
{
    switch (row.panel) {
    case ops::PanelInputs::TypedParam:
        return CheckParam(row.param, params);
    case ops::PanelInputs::BaudList:
        // Rate index 1 = 9600 up to 7 = 460800: the list row plus one.
        *params = WordParam(m_pPanel->BaudParamRow() + 1);
        return true;
    case ops::PanelInputs::OperationModeList: {
        // 1 access reader, 2 command; after typing into the combo's edit field no row is selected.
        const int mode = m_pPanel->OperationModeList().GetCurSel() + 1;
        if (mode < 1 || mode > 2) {
            Warn(IDS_OPERATION_MODE_INVALID);
            return false;
        }
        *params = WordParam(mode);
        return true;
    }
    default:
        params->clear();
        return true;
    }
}

// --- Send helpers ---------------------------------------------------------------------------

void CKelvaneDlg::RunCommand(std::uint16_t code, std::vector<std::uint8_t> params)
{
    m_pConnection->EnableDisconnect(false);
    // The packet as ops::RunCommand builds it, shown before it goes out.
    std::uint8_t packet[PACKET_BUF_SIZE];
    BuildCommandPacket(packet, code, params.data(), params.size());
    m_pPackets->ShowCommandPacketOf(packet);
    m_wCurCmd = code;
    StartRunner([code, params = std::move(params)](const ops::AnswerCallback& onAnswer) {
        return ops::RunCommand(WindowSession(), code, params, onAnswer);
    });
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
    m_pPanel->EnableCommandList(false);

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
        m_pConnection->EnableDisconnect(true);
}

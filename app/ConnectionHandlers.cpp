// CKelvaneDlg: connecting, identifying the module and disconnecting; the port list is the
// connection bar's (ConnectionBar.cpp).
#include "app/KelvaneDlg.h"

#include "app/WindowSession.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>

#include "app/PacketLogStore.h"
#include "ops/BaudFinder.h"
#include "ops/Command.h"
#include "ops/ModelTable.h"
#include "platform/PortList.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "res/ResourceIds.h"
#include "serial/Serial.h"
#include "sim/SimulatedModule.h"

namespace {

// Milliseconds that OnDisconnect gives the simulated module to notice the hang-up.
constexpr int kSimHangUpWaitMs = 1000;

// The group that owns a device file, for the permission hint ("dialout" when unknown).
QString DeviceGroup(const QString& path)
{
    struct stat info {};
    // If stat fails, for example because the device is gone, or the group id has no entry, the
    // fallback name is used.
    if (::stat(path.toLocal8Bit().constData(), &info) == 0) {
        if (const group* owner = ::getgrgid(info.st_gid))
            return QString::fromLocal8Bit(owner->gr_name);
    }
    return QStringLiteral("dialout");
}

// Runs an identification command on the window's session; true when the module answered with
// success. A communication failure has been reported by the exchange.
bool Query(std::uint16_t code, ops::Answer* answer)
{
    *answer = ops::RunCommand(WindowSession(), code, {}, nullptr);
    // *answer is filled whether or not the query succeeds, so callers read answer->outcome after a
    // false return.
    return answer->Ok();
}

} // namespace

QString CKelvaneDlg::OpenFailureReason(const std::error_code& error, const QString& osText,
                                       const QString& path)
{
    // The OS text is preferred. When it is empty, the numeric serial error is shown instead, as in
    // "error 13".
    QString reason =
        osText.isEmpty() ? QStringLiteral("error %1").arg(SerialErrorNumber(error)) : osText;
    // Only a permission refusal gets the hint, with the device's group passed for both of the
    // format's arguments.
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        const QByteArray group = DeviceGroup(path).toLocal8Bit();
        reason += QLatin1Char('\n')
                  + FormatString(IDS_PORT_PERMISSION_HINT, group.constData(), group.constData());
    }
    return reason;
}

void CKelvaneDlg::SetStartOptions(const QString& strPort, const QString& strSimModel)
{
    m_pConnection->SetStartPort(strPort);
    // An empty model name keeps the model already set.
    if (!strSimModel.isEmpty())
        m_strSimModel = strSimModel;
}

void CKelvaneDlg::FillPortList()
{
    m_pConnection->FillPortList(m_settings.port);
}

void CKelvaneDlg::RememberConnection()
{
    // Row -1 means typed text, which PortText returns trimmed. The rate is stored only for a valid
    // row; otherwise the saved rate stays unchanged.
    m_settings.port = m_pConnection->PortText(m_pConnection->PortRow());
    const int nBaudRow = m_pConnection->BaudRow();
    if (nBaudRow >= 0 && nBaudRow < BAUD_RATE_COUNT)
        m_settings.baudRate = g_BaudRateTable[nBaudRow];
    SaveSettings();
}

QString CKelvaneDlg::PortDevicePath(int row, QString* error)
{
    // For the simulated row, the module is created on first use with the chosen model and kept
    // across connects. It is started if it is not running, and its slave path is opened like any
    // device. If Start fails, the path is empty and the reason goes to *error.
    if (row >= 0 && row == m_pConnection->SimulatedPortRow()) {
        if (!m_pSimModule) {
            sim::ModuleOptions options;
            options.deviceName = m_strSimModel.toStdString();
            m_pSimModule = std::make_unique<sim::SimulatedModule>(options);
        }
        if (!m_pSimModule->IsRunning()) {
            std::string reason;
            if (!m_pSimModule->Start(&reason)) {
                if (error)
                    *error = QString::fromStdString(reason);
                return QString();
            }
        }
        return QString::fromStdString(m_pSimModule->SlavePath());
    }
    const QString text = m_pConnection->PortText(row);
    if (text.isEmpty()) {
        // An empty typed port is reported with ENOENT's text.
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(ENOENT));
        return QString();
    }
    return PortDevicePathOf(text);
}

void CKelvaneDlg::ShowOpenFailure()
{
    const QByteArray port = m_pConnection->PortText(m_pConnection->PortRow()).toUtf8();
    QString text = FormatString(IDS_OPEN_PORT_FAILED, port.constData());
    if (!m_strOpenError.isEmpty())
        text += QLatin1Char('\n') + m_strOpenError;
    AfxMessageBox(text, MB_ICONWARNING);
}

void CKelvaneDlg::SetFingerTimeOut(int seconds)
{
    m_nFingerTimeOut = seconds;
    WindowSession().nFingerTimeOut = seconds;
}

void CKelvaneDlg::ShowTryingBaudRate(int rate)
{
    m_pResult->SetText(FormatString(IDS_TRYING_BAUD_RATE, rate));
    RefreshWindow();
}

void CKelvaneDlg::OnConnect()
{
    // The port list holds still until the connect has ended either way, a baud search included.
    struct ConnectingScope
    {
        CKelvaneDlg& dlg;
        bool bSearching = false; // the connect goes on when the search has ended
        // BeginConnecting runs on entry, and the destructor calls EndConnecting on every return
        // from OnConnect, except once a search has started; OnBaudSearchDone ends it then.
        explicit ConnectingScope(CKelvaneDlg& d) : dlg(d) { dlg.Connection().BeginConnecting(); }
        ~ConnectingScope()
        {
            if (!bSearching)
                dlg.Connection().EndConnecting();
        }
    } connecting(*this);

    WindowPacketLog().RestartClock(); // the log counts from each Connect
    ResetControls();
    // Takes the rows the lists show at the moment Connect is pressed; OpenPort and TestConnection
    // read them afterwards.
    m_pConnection->TakeChoice();

    if (!OpenPort()) {
        ShowOpenFailure();
        OnDisconnect();
        return;
    }
    const int tested = TestConnection();
    // A started search finishes on its own thread and reports to OnBaudSearchDone, so OnConnect
    // returns without disconnecting.
    if (tested == kBaudSearchStarted) {
        connecting.bSearching = true;
        return;
    }
    if (!tested) {
        OnDisconnect();
        return;
    }
    FinishConnect();
}

void CKelvaneDlg::FinishConnect()
{
    if (!IdentifyDevice()) {
        OnDisconnect();
        return;
    }
    // RememberConnection runs only after identification has succeeded, so a port that failed is
    // never saved. Hold comes last, once the port is fully set up.
    WindowPort().Purge();
    m_pResult->SetText(LoadQString(IDS_DEVICE_CONNECTED));
    m_pPanel->EnableCommandList(true);
    m_pConnection->EnableDisconnect(true);
    m_btnLed.EnableWindow(true);
    m_pConnection->EnableConnect(false);
    RefreshWindow();
    RememberConnection();
    m_pConnection->Hold();
}

int CKelvaneDlg::OpenPort()
{
    m_strOpenError.clear();
    QString error;
    const QString path = PortDevicePath(m_pConnection->PortRow(), &error);
    if (path.isEmpty()) {
        m_strOpenError = error;
        return 0;
    }
    std::error_code rc = WindowPort().Open(path.toLocal8Bit().constData(), true);
    if (!rc) {
        const int nBaudRow = m_pConnection->BaudRow();
        // A baud row outside the table falls back to row 4.
        const int nRow = nBaudRow >= 0 && nBaudRow < BAUD_RATE_COUNT ? nBaudRow : 4;
        // Uses 8 data bits, no parity and one stop bit. Each step runs only if the one before it
        // succeeded, so rc holds the first error.
        rc = WindowPort().SetLineFormat(g_BaudRateTable[nRow], 8, NOPARITY, ONESTOPBIT);
    }
    if (!rc)
        rc = WindowPort().SetEventMask(EV_RXCHAR);
    if (rc) {
        m_strOpenError = OpenFailureReason(
            rc, QString::fromLocal8Bit(WindowPort().LastErrorText().c_str()), path);
        return 0;
    }
    return 1;
}

int CKelvaneDlg::TestConnection()
{
    ops::Answer answer;
    // Only a refused answer gets a message here. Only a communication failure that ended in a
    // time-out goes on to offer a search, which skips the rate that just failed.
    if (Query(CMD_TEST_CONNECTION, &answer))
        return 1;
    if (answer.outcome == ops::Outcome::Refused)
        AfxMessageBox(LoadQString(IDS_COMMUNICATION_FAILED), MB_ICONWARNING);
    // Nothing came before the time-out (the exchange has said so): the module may run at
    // another rate. A garbled answer or a port gone away is not asked about.
    if (answer.outcome != ops::Outcome::Communication ||
        WindowSession().Port().LastError() != SerialError::Timeout)
        return 0;

    const int nBaudRow = m_pConnection->BaudRow();
    const int nRow = nBaudRow >= 0 && nBaudRow < BAUD_RATE_COUNT ? nBaudRow : 4;
    return StartBaudSearch(g_BaudRateTable[nRow]) ? kBaudSearchStarted : 0;
}

bool CKelvaneDlg::StartBaudSearch(std::uint32_t failedRate)
{
    // If the user declines, false makes OnConnect disconnect.
    if (AfxMessageBox(LoadQString(IDS_TRY_OTHER_BAUD_RATES), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    QString error;
    // The path is resolved before the window's port is closed, so that the search can open the
    // device itself.
    const QString path = PortDevicePath(m_pConnection->PortRow(), &error);
    WindowPort().Purge();
    WindowPort().Close();
    if (path.isEmpty())
        return false;

    // No other connect while the search runs.
    m_pConnection->EnableConnect(false);
    // A port of its own: the window's stays closed, and its packet log sees no try.
    m_pSearchSession = std::make_unique<ModuleSession>();
    m_strSearchPath = path.toLocal8Bit().toStdString();
    m_nSearchSkipRate = failedRate;
    m_bSearchStop = false;
    // If the thread cannot start, OnConnect disconnects and its scope ends the connecting state.
    if (!StartWorkerThread(&CKelvaneDlg::BaudSearchThread))
        return false;
    return true;
}

unsigned CKelvaneDlg::BaudSearchThread(CKelvaneDlg* dlg)
{
    // Runs on the worker thread and reads only the fields StartBaudSearch set. Each screen update
    // goes through CallOnDialogThread, and m_bSearchStop is passed by address so the dialog side
    // can stop the search.
    ops::BaudSearch search;
    search.skipRate = dlg->m_nSearchSkipRate;
    search.stop = &dlg->m_bSearchStop;
    search.onTry = [dlg](std::uint32_t rate) {
        dlg->CallOnDialogThread([dlg, rate] { dlg->ShowTryingBaudRate(static_cast<int>(rate)); },
                                false);
    };
    const ops::BaudSearchResult result =
        ops::FindBaudRate(*dlg->m_pSearchSession, dlg->m_strSearchPath, search);
    // The result is captured by value, because this frame ends before the dialog thread runs the
    // call.
    dlg->CallOnDialogThread([dlg, result] { dlg->OnBaudSearchDone(result); }, false);
    return 0;
}

void CKelvaneDlg::OnBaudSearchDone(const ops::BaudSearchResult& result)
{
    // Runs on the dialog thread. EndConnecting comes after the connect or disconnect, so a port
    // change held during the search is applied only then.
    m_bWorkerBusy = false;
    if (ConnectAtFoundRate(result))
        FinishConnect();
    else
        OnDisconnect();
    m_pConnection->EndConnecting();
}

bool CKelvaneDlg::ConnectAtFoundRate(const ops::BaudSearchResult& result)
{
    // A stopped search ends silently. A rate of 0 means either the port would not open or no rate
    // answered.
    if (result.stopped)
        return false;
    if (result.rate == 0) {
        if (!result.openError.empty()) {
            const QByteArray port = m_pConnection->PortText(m_pConnection->PortRow()).toUtf8();
            AfxMessageBox(FormatString(IDS_OPEN_PORT_FAILED, port.constData()) + QLatin1Char('\n')
                              + QString::fromLocal8Bit(result.openError.c_str()),
                          MB_ICONWARNING);
        } else {
            AfxMessageBox(LoadQString(IDS_NO_BAUD_RATE_ANSWERED), MB_ICONWARNING);
        }
        return false;
    }
    // The found rate's row is chosen and shown, and OpenPort then reopens the window's port at
    // that rate, as a normal connect does.
    m_pConnection->SetBaudRow(BaudRateRow(result.rate));
    if (!OpenPort()) {
        ShowOpenFailure();
        return false;
    }
    // At the rate found the connect goes on as usual; a failure now is not asked about again.
    ops::Answer answer;
    if (!Query(CMD_TEST_CONNECTION, &answer)) {
        if (answer.outcome == ops::Outcome::Refused)
            AfxMessageBox(LoadQString(IDS_COMMUNICATION_FAILED), MB_ICONWARNING);
        return false;
    }
    return true;
}

int CKelvaneDlg::IdentifyDevice()
{
    ops::Answer answer;
    // There are three queries in order, and any failure returns 0 for OnDisconnect. Only refused
    // answers get a message, because communication failures were already reported by the exchange.
    if (!Query(CMD_GET_SECURITY_LEVEL, &answer)) {
        if (answer.outcome == ops::Outcome::Refused)
            AfxMessageBox(LoadQString(IDS_COMMUNICATION_FAILED), MB_ICONWARNING);
        return 0;
    }
    m_pConnection->SetSecurityLevelText(QString::number(answer.wDat));

    if (!Query(CMD_GET_FINGER_TIME_OUT, &answer)) {
        if (answer.outcome == ops::Outcome::Refused)
            AfxMessageBox(LoadQString(IDS_COMMUNICATION_FAILED), MB_ICONWARNING);
        return 0;
    }
    SetFingerTimeOut(answer.wDat);
    // The time-out is stored on both the dialog and the session and shown with its unit; for
    // example, 10 appears as "10 s".
    m_pConnection->SetFingerTimeOutText(QStringLiteral("%1 s").arg(answer.wDat));

    if (!Query(CMD_GET_DEVICE_NAME, &answer)) {
        if (answer.outcome == ops::Outcome::Refused)
            AfxMessageBox(LoadQString(IDS_NO_DEVICE_NAME), MB_ICONWARNING);
        return 0;
    }
    // Bytes 8 to 21: the name up to its first zero byte, or all 14.
    constexpr std::size_t kNameBytes = 14;
    const char* name = reinterpret_cast<const char*>(WindowSession().packetBuf + OFF_RESP_DAT);
    // strnlen stops at kNameBytes, so a name with no zero byte is not read past the field.
    ApplyModelTable(std::string(name, strnlen(name, kNameBytes)));

    // The name's bytes are 8-bit characters, whatever they are.
    SetWindowText(LoadQString(IDS_WINDOW_TITLE)
                  + QStringLiteral(" (%1-%2)")
                        .arg(QString::fromLatin1(WindowSession().strDeviceName.data(),
                                                 static_cast<qsizetype>(WindowSession().strDeviceName.size())))
                        .arg(WindowSession().nMaxTemplateNo));
    return 1;
}

void CKelvaneDlg::ApplyModelTable(const std::string& reportedName)
{
    ops::ApplyModel(WindowSession(), reportedName);
}

void CKelvaneDlg::OnDisconnect()
{
    // EndWorker runs before the port is closed.
    EndWorker();
    WindowPort().Close();
    // The simulated module drops what either side left in its pseudo-terminal once it sees the
    // hang-up; a Connect pressed before that would lose its first packet to the flush.
    if (m_pSimModule && m_pSimModule->IsRunning())
        m_pSimModule->WaitForHost(false, kSimHangUpWaitMs);
    ResetControls();
    m_pConnection->FocusConnect();
    m_pResult->SetText(LoadQString(IDS_DEVICE_DISCONNECTED));
    m_pPanel->SetParam(QString());
    m_pConnection->SetSecurityLevelText(QString());
    m_pConnection->SetFingerTimeOutText(QString());
    m_pConnection->EnableLists(true);
    RefreshWindow();
    // Release comes last, after the lists are enabled again, so any port change held while
    // connected refills the list now.
    m_pConnection->Release();
}

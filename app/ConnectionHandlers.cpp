// CKelvaneDlg: connecting, identifying the module, disconnecting, and the port list.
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
#include "platform/PortWatcher.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "res/ResourceIds.h"
#include "serial/Serial.h"
#include "sim/SimulatedModule.h"

namespace {

constexpr int kSimHangUpWaitMs = 1000;

// The group that owns a device file, for the permission hint ("dialout" when unknown).
QString DeviceGroup(const QString& path)
{
    struct stat info {};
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
    return answer->Ok();
}

} // namespace

QString CKelvaneDlg::OpenFailureReason(const std::error_code& error, const QString& osText,
                                       const QString& path)
{
    QString reason =
        osText.isEmpty() ? QStringLiteral("error %1").arg(SerialErrorNumber(error)) : osText;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        const QByteArray group = DeviceGroup(path).toLocal8Bit();
        reason += QLatin1Char('\n')
                  + FormatString(IDS_PORT_PERMISSION_HINT, group.constData(), group.constData());
    }
    return reason;
}

void CKelvaneDlg::SetStartOptions(const QString& strPort, const QString& strSimModel)
{
    m_strStartPort = strPort;
    if (!strSimModel.isEmpty())
        m_strSimModel = strSimModel;
}

void CKelvaneDlg::AddPortRows(const QList<SerialPortEntry>& ports)
{
    m_comboComPort.ResetContent();
    for (const SerialPortEntry& port : ports)
        m_comboComPort.AddString(port.name);
    m_nSimPortRow = m_comboComPort.AddString(LoadQString(IDS_SIMULATED_MODULE));
}

int CKelvaneDlg::PortRowOf(const QString& port) const
{
    for (int i = 0; i < m_comboComPort.GetCount(); ++i) {
        const QString text = m_comboComPort.GetLBText(i);
        if (text == port || (i != m_nSimPortRow && "/dev/" + text == port))
            return i;
    }
    return -1;
}

int CKelvaneDlg::StartPortRow(const QList<SerialPortEntry>& ports) const
{
    // The first USB or ACM adapter found, where a module is usually attached; without one the
    // simulated module, so that Connect works at once on any machine.
    const int nAdapterRow = PreferredPortRow(ports);
    return nAdapterRow >= 0 ? nAdapterRow : m_nSimPortRow;
}

void CKelvaneDlg::FillPortList()
{
    const QList<SerialPortEntry> ports = ListSerialPorts();
    AddPortRows(ports);
    const int nStartRow = StartPortRow(ports);
    m_comboComPort.SetCurSel(nStartRow);
    m_nComPort = nStartRow;

    // --port wins over the port of the last connect. A port the list does not show is typed into
    // the box: any --port, a remembered one only when it is a path (a name that has gone would
    // not open).
    const bool bCommandLine = !m_strStartPort.isEmpty();
    const QString strWanted = bCommandLine ? m_strStartPort : m_settings.port;
    if (strWanted.isEmpty())
        return;
    const int row = PortRowOf(strWanted);
    if (row >= 0)
        m_comboComPort.SetCurSel(row);
    else if (bCommandLine || strWanted.startsWith(QLatin1Char('/')))
        m_comboComPort.SetWindowText(strWanted);
    m_nComPort = m_comboComPort.GetCurSel();
}

void CKelvaneDlg::RefillPortList()
{
    // What the user has chosen: a row, the simulated module or typed text.
    const int row = m_comboComPort.GetCurSel();
    const bool bSim = row >= 0 && row == m_nSimPortRow;
    const QString text = row >= 0 ? m_comboComPort.GetLBText(row) : m_comboComPort.GetWindowText();

    const QList<SerialPortEntry> ports = ListSerialPorts();
    AddPortRows(ports);
    if (row < 0) {
        m_comboComPort.SetWindowText(text);
        m_nComPort = m_comboComPort.GetCurSel();
        return;
    }
    int newRow = bSim ? m_nSimPortRow : PortRowOf(text);
    if (newRow < 0) // the chosen port has gone: the row chosen at start
        newRow = StartPortRow(ports);
    m_comboComPort.SetCurSel(newRow);
    m_nComPort = newRow;
}

void CKelvaneDlg::StartPortWatch()
{
    m_pPortWatcher = std::make_unique<CPortWatcher>();
    connect(m_pPortWatcher.get(), &CPortWatcher::portsChanged, this, &CKelvaneDlg::OnPortsChanged);
}

void CKelvaneDlg::StopPortWatch()
{
    m_pPortWatcher.reset();
    m_bPortsChanged = false;
}

void CKelvaneDlg::OnPortsChanged()
{
    // While connected, or while a connect runs (its messages handle events), the list stays as
    // it is; the change is applied once the port is closed.
    if (WindowPort().IsOpen() || m_bConnecting) {
        m_bPortsChanged = true;
        return;
    }
    m_bPortsChanged = false;
    RefillPortList();
}

void CKelvaneDlg::RememberConnection()
{
    m_settings.port = PortText(m_nComPort);
    if (m_nBaudRate >= 0 && m_nBaudRate < BAUD_RATE_COUNT)
        m_settings.baudRate = g_BaudRateTable[m_nBaudRate];
    SaveSettings();
}

QString CKelvaneDlg::PortText(int row) const
{
    if (row >= 0 && row < m_comboComPort.GetCount())
        return m_comboComPort.GetLBText(row);
    return m_comboComPort.GetWindowText().trimmed();
}

QString CKelvaneDlg::PortDevicePath(int row, QString* error)
{
    if (row >= 0 && row == m_nSimPortRow) {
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
    const QString text = PortText(row);
    if (text.isEmpty()) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(ENOENT));
        return QString();
    }
    return PortDevicePathOf(text);
}

void CKelvaneDlg::ShowOpenFailure()
{
    const QByteArray port = PortText(m_nComPort).toUtf8();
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
    UpdateData(false);
}

void CKelvaneDlg::EndConnecting()
{
    m_bConnecting = false;
    if (m_bPortsChanged)
        OnPortsChanged();
}

void CKelvaneDlg::OnConnect()
{
    // The port list holds still until the connect has ended either way, a baud search included.
    struct ConnectingScope
    {
        CKelvaneDlg& dlg;
        bool bSearching = false; // the connect goes on when the search has ended
        explicit ConnectingScope(CKelvaneDlg& d) : dlg(d) { dlg.m_bConnecting = true; }
        ~ConnectingScope()
        {
            if (!bSearching)
                dlg.EndConnecting();
        }
    } connecting(*this);

    WindowPacketLog().RestartClock(); // the log counts from each Connect
    ResetControls();
    m_nComPort = m_comboComPort.GetCurSel();
    m_nBaudRate = m_comboBaudRate.GetCurSel();

    if (!OpenPort()) {
        ShowOpenFailure();
        OnDisconnect();
        return;
    }
    const int tested = TestConnection();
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
    WindowPort().Purge();
    m_pResult->SetText(LoadQString(IDS_DEVICE_CONNECTED));
    m_comboCommand.EnableWindow(true);
    m_btnDisconnect.EnableWindow(true);
    m_btnLed.EnableWindow(true);
    m_btnConnect.EnableWindow(false);
    m_comboComPort.EnableWindow(false);
    m_comboBaudRate.EnableWindow(false);
    UpdateData(false);
    RememberConnection();
    if (m_pPortWatcher)
        m_pPortWatcher->SetHeld(true);
}

int CKelvaneDlg::OpenPort()
{
    m_strOpenError.clear();
    QString error;
    const QString path = PortDevicePath(m_nComPort, &error);
    if (path.isEmpty()) {
        m_strOpenError = error;
        return 0;
    }
    std::error_code rc = WindowPort().Open(path.toLocal8Bit().constData(), 2048, 2048, true);
    if (!rc) {
        const int nRow = m_nBaudRate >= 0 && m_nBaudRate < BAUD_RATE_COUNT ? m_nBaudRate : 4;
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
    if (Query(CMD_TEST_CONNECTION, &answer))
        return 1;
    if (answer.outcome == ops::Outcome::Refused)
        AfxMessageBox(LoadQString(IDS_COMMUNICATION_FAILED), MB_ICONWARNING);
    // Nothing came before the time-out (the exchange has said so): the module may run at
    // another rate. A garbled answer or a port gone away is not asked about.
    if (answer.outcome != ops::Outcome::Communication ||
        WindowSession().Port().LastError() != SerialError::Timeout)
        return 0;

    const int nRow = m_nBaudRate >= 0 && m_nBaudRate < BAUD_RATE_COUNT ? m_nBaudRate : 4;
    return StartBaudSearch(g_BaudRateTable[nRow]) ? kBaudSearchStarted : 0;
}

bool CKelvaneDlg::StartBaudSearch(std::uint32_t failedRate)
{
    if (AfxMessageBox(LoadQString(IDS_TRY_OTHER_BAUD_RATES), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    QString error;
    const QString path = PortDevicePath(m_nComPort, &error);
    WindowPort().Purge();
    WindowPort().Close();
    if (path.isEmpty())
        return false;

    // No other connect while the search runs.
    m_btnConnect.EnableWindow(false);
    m_comboComPort.EnableWindow(false);
    m_comboBaudRate.EnableWindow(false);
    // A port of its own: the window's stays closed, and its packet log sees no try.
    m_pSearchSession = std::make_unique<ModuleSession>();
    m_strSearchPath = path.toLocal8Bit().toStdString();
    m_nSearchSkipRate = failedRate;
    m_bSearchStop = false;
    if (!StartWorkerThread(&CKelvaneDlg::BaudSearchThread))
        return false;
    return true;
}

unsigned CKelvaneDlg::BaudSearchThread(CKelvaneDlg* dlg)
{
    ops::BaudSearch search;
    search.skipRate = dlg->m_nSearchSkipRate;
    search.stop = &dlg->m_bSearchStop;
    search.onTry = [dlg](std::uint32_t rate) {
        dlg->CallOnDialogThread([dlg, rate] { dlg->ShowTryingBaudRate(static_cast<int>(rate)); },
                                false);
    };
    const ops::BaudSearchResult result =
        ops::FindBaudRate(*dlg->m_pSearchSession, dlg->m_strSearchPath, search);
    dlg->CallOnDialogThread([dlg, result] { dlg->OnBaudSearchDone(result); }, false);
    return 0;
}

void CKelvaneDlg::OnBaudSearchDone(const ops::BaudSearchResult& result)
{
    m_bWorkerBusy = false;
    if (ConnectAtFoundRate(result))
        FinishConnect();
    else
        OnDisconnect();
    EndConnecting();
}

bool CKelvaneDlg::ConnectAtFoundRate(const ops::BaudSearchResult& result)
{
    if (result.stopped)
        return false;
    if (result.rate == 0) {
        if (!result.openError.empty()) {
            const QByteArray port = PortText(m_nComPort).toUtf8();
            AfxMessageBox(FormatString(IDS_OPEN_PORT_FAILED, port.constData()) + QLatin1Char('\n')
                              + QString::fromLocal8Bit(result.openError.c_str()),
                          MB_ICONWARNING);
        } else {
            AfxMessageBox(LoadQString(IDS_NO_BAUD_RATE_ANSWERED), MB_ICONWARNING);
        }
        return false;
    }
    m_nBaudRate = BaudRateRow(result.rate);
    m_comboBaudRate.SetCurSel(m_nBaudRate);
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
    if (!Query(CMD_GET_SECURITY_LEVEL, &answer)) {
        if (answer.outcome == ops::Outcome::Refused)
            AfxMessageBox(LoadQString(IDS_COMMUNICATION_FAILED), MB_ICONWARNING);
        return 0;
    }
    m_strSecurityLevel = QString::number(answer.wDat);

    if (!Query(CMD_GET_FINGER_TIME_OUT, &answer)) {
        if (answer.outcome == ops::Outcome::Refused)
            AfxMessageBox(LoadQString(IDS_COMMUNICATION_FAILED), MB_ICONWARNING);
        return 0;
    }
    SetFingerTimeOut(answer.wDat);
    m_strFingerTimeOut = QStringLiteral("%1 s").arg(answer.wDat);

    if (!Query(CMD_GET_DEVICE_NAME, &answer)) {
        if (answer.outcome == ops::Outcome::Refused)
            AfxMessageBox(LoadQString(IDS_NO_DEVICE_NAME), MB_ICONWARNING);
        return 0;
    }
    // Bytes 8 to 21: the name up to its first zero byte, or all 14.
    constexpr std::size_t kNameBytes = 14;
    const char* name = reinterpret_cast<const char*>(WindowSession().packetBuf + OFF_RESP_DAT);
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
    EndWorker();
    WindowPort().Close();
    // The simulated module drops what either side left in its pseudo-terminal once it sees the
    // hang-up; a Connect pressed before that would lose its first packet to the flush.
    if (m_pSimModule && m_pSimModule->IsRunning())
        m_pSimModule->WaitForHost(false, kSimHangUpWaitMs);
    ResetControls();
    m_btnConnect.SetFocus();
    m_pResult->SetText(LoadQString(IDS_DEVICE_DISCONNECTED));
    m_strParam.clear();
    m_strSecurityLevel.clear();
    m_strFingerTimeOut.clear();
    m_comboComPort.EnableWindow(true);
    m_comboBaudRate.EnableWindow(true);
    UpdateData(false);
    if (m_pPortWatcher)
        m_pPortWatcher->SetHeld(false);
    if (m_bPortsChanged && !m_bConnecting)
        OnPortsChanged();
}

void CKelvaneDlg::OnSelChangeComPort()
{
    m_nComPort = m_comboComPort.GetCurSel();
}

void CKelvaneDlg::OnSelChangeBaudRate()
{
    m_nBaudRate = m_comboBaudRate.GetCurSel();
}

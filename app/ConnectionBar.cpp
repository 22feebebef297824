#include "app/ConnectionBar.h"

#include <QComboBox>

#include "app/WindowSession.h"
#include "platform/DialogBase.h"
#include "platform/PortWatcher.h"
#include "platform/StringTable.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"
#include "serial/Serial.h"

CConnectionBar::CConnectionBar(CDialogBase& dialog) : m_dialog(dialog)
{
    m_comboComPort.Attach(dialog.GetDlgItem(IDC_COM_PORT));
    m_comboBaudRate.Attach(dialog.GetDlgItem(IDC_BAUD_RATE));
    m_btnConnect.Attach(dialog.GetDlgItem(IDC_CONNECT));
    m_btnDisconnect.Attach(dialog.GetDlgItem(IDC_DISCONNECT));
    for (int row = 0; row < MODULE_BAUD_RATE_COUNT; ++row) // the module's rates, by row
        m_comboBaudRate.AddString(QString::number(g_BaudRateTable[row]));
    // activated, not currentIndexChanged: only the user's choice is taken, as a selection set by
    // the program sends no notification.
    if (auto* combo = qobject_cast<QComboBox*>(m_comboComPort.Widget()))
        QObject::connect(combo, &QComboBox::activated, &dialog,
                         [this](int) { m_nComPort = m_comboComPort.GetCurSel(); });
    if (auto* combo = qobject_cast<QComboBox*>(m_comboBaudRate.Widget()))
        QObject::connect(combo, &QComboBox::activated, &dialog,
                         [this](int) { m_nBaudRate = m_comboBaudRate.GetCurSel(); });
}

CConnectionBar::~CConnectionBar() = default;

void CConnectionBar::AddPortRows(const QList<SerialPortEntry>& ports)
{
    m_comboComPort.ResetContent();
    for (const SerialPortEntry& port : ports)
        m_comboComPort.AddString(port.name);
    m_nSimPortRow = m_comboComPort.AddString(LoadQString(IDS_SIMULATED_MODULE));
}

int CConnectionBar::PortRowOf(const QString& port) const
{
    for (int i = 0; i < m_comboComPort.GetCount(); ++i) {
        const QString text = m_comboComPort.GetLBText(i);
        if (text == port || (i != m_nSimPortRow && "/dev/" + text == port))
            return i;
    }
    return -1;
}

int CConnectionBar::StartPortRow(const QList<SerialPortEntry>& ports) const
{
    // The first USB or ACM adapter found, where a module is usually attached; without one the
    // simulated module, so that Connect works at once on any machine.
    const int nAdapterRow = PreferredPortRow(ports);
    return nAdapterRow >= 0 ? nAdapterRow : m_nSimPortRow;
}

void CConnectionBar::FillPortList(const QString& rememberedPort)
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
    const QString strWanted = bCommandLine ? m_strStartPort : rememberedPort;
    if (strWanted.isEmpty())
        return;
    const int row = PortRowOf(strWanted);
    if (row >= 0)
        m_comboComPort.SetCurSel(row);
    else if (bCommandLine || strWanted.startsWith(QLatin1Char('/')))
        m_comboComPort.SetWindowText(strWanted);
    m_nComPort = m_comboComPort.GetCurSel();
}

void CConnectionBar::RefillPortList()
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

QString CConnectionBar::PortText(int row) const
{
    if (row >= 0 && row < m_comboComPort.GetCount())
        return m_comboComPort.GetLBText(row);
    return m_comboComPort.GetWindowText().trimmed();
}

void CConnectionBar::ShowBaudRow(int row)
{
    m_comboBaudRate.SetCurSel(row);
}

void CConnectionBar::ChoosePortRow(int row)
{
    m_comboComPort.SetCurSel(row);
    m_nComPort = m_comboComPort.GetCurSel();
}

void CConnectionBar::TakeChoice()
{
    m_nComPort = m_comboComPort.GetCurSel();
    m_nBaudRate = m_comboBaudRate.GetCurSel();
}

void CConnectionBar::SetBaudRow(int row)
{
    m_nBaudRate = row;
    m_comboBaudRate.SetCurSel(row);
}

void CConnectionBar::ResetButtons()
{
    m_btnConnect.EnableWindow(true);
    m_btnDisconnect.EnableWindow(false);
}

void CConnectionBar::EnableConnect(bool enable)
{
    m_btnConnect.EnableWindow(enable);
    EnableLists(enable);
}

void CConnectionBar::EnableLists(bool enable)
{
    m_comboComPort.EnableWindow(enable);
    m_comboBaudRate.EnableWindow(enable);
}

void CConnectionBar::EnableDisconnect(bool enable)
{
    m_btnDisconnect.EnableWindow(enable);
}

void CConnectionBar::FocusConnect()
{
    m_btnConnect.SetFocus();
}

void CConnectionBar::Refresh()
{
    m_dialog.SetDlgItemText(IDC_SECURITY_LEVEL, m_strSecurityLevel);
    m_dialog.SetDlgItemText(IDC_FINGER_TIME_OUT, m_strFingerTimeOut);
}

void CConnectionBar::StartPortWatch()
{
    m_pPortWatcher = std::make_unique<CPortWatcher>();
    QObject::connect(m_pPortWatcher.get(), &CPortWatcher::portsChanged, &m_dialog,
                     [this] { OnPortsChanged(); });
}

void CConnectionBar::StopPortWatch()
{
    m_pPortWatcher.reset();
    m_bPortsChanged = false;
}

void CConnectionBar::OnPortsChanged()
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

void CConnectionBar::BeginConnecting()
{
    m_bConnecting = true;
}

void CConnectionBar::EndConnecting()
{
    m_bConnecting = false;
    if (m_bPortsChanged)
        OnPortsChanged();
}

void CConnectionBar::Hold()
{
    if (m_pPortWatcher)
        m_pPortWatcher->SetHeld(true);
}

void CConnectionBar::Release()
{
    if (m_pPortWatcher)
        m_pPortWatcher->SetHeld(false);
    if (m_bPortsChanged && !m_bConnecting)
        OnPortsChanged();
}

// CConnectionBar: the port and baud rate lists with Connect and Disconnect. It fills the port
// list (the ports found, then the simulated module), follows adapters plugged and unplugged
// while no port is open, and keeps the rows the user chose. The connect itself is the dialog's:
// it asks the bar for the chosen port and rate and tells it what to enable. Dialog thread only.
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "platform/Controls.h"
#include "platform/PortList.h"

class CDialogBase;
class CPortWatcher;

class CConnectionBar
{
public:
    explicit CConnectionBar(CDialogBase& dialog);
    ~CConnectionBar();

    // --- The lists ---
    const CComboBox& PortList() const { return m_comboComPort; }
    const CComboBox& BaudList() const { return m_comboBaudRate; }
    // Set before FillPortList: the port to preselect (a list name or a device path; empty: the
    // start row).
    void SetStartPort(const QString& port) { m_strStartPort = port; }
    // Fills the port list: the ports found, then the simulated module; the start port, or else
    // rememberedPort, chosen when the list shows it, typed when it is a path.
    void FillPortList(const QString& rememberedPort);
    int SimulatedPortRow() const { return m_nSimPortRow; }
    // The text of the port the user chose: the list row, or the typed name or path (row -1).
    QString PortText(int row) const;
    void ShowBaudRow(int row); // the list shows row; the chosen rate stays until TakeChoice
    void ChoosePortRow(int row); // as the user chooses a row

    // --- The rows chosen for a connect ---
    void TakeChoice(); // the rows the lists show now (Connect pressed)
    int PortRow() const { return m_nComPort; }
    int BaudRow() const { return m_nBaudRate; }
    void SetBaudRow(int row); // the rate a baud search found: chosen and shown

    // --- Buttons and lists enabled ---
    void ResetButtons();              // Connect usable, Disconnect not
    void EnableConnect(bool enable);  // Connect and both lists
    void EnableLists(bool enable);    // both lists
    void EnableDisconnect(bool enable);
    const CButton& ConnectButton() const { return m_btnConnect; }
    void FocusConnect();

    // --- What the module reported at connect, shown at the window's next refresh ---
    void SetSecurityLevelText(const QString& text) { m_strSecurityLevel = text; }
    void SetFingerTimeOutText(const QString& text) { m_strFingerTimeOut = text; }
    void Refresh(); // both show their texts now

    // --- The port watch: the list follows adapters while no port is open ---
    void StartPortWatch();
    void StopPortWatch();
    void BeginConnecting(); // a connect runs: the list holds still
    void EndConnecting();   // the list follows the ports again, a change meanwhile applied
    void Hold();            // a port is open
    void Release();         // the port is closed: a change meanwhile applied
    bool PortsChanged() const { return m_bPortsChanged; } // the ports changed while held
    bool IsConnecting() const { return m_bConnecting; }

private:
    void OnPortsChanged();
    // Fills the list again, keeping the chosen row (by its text), the typed text or the
    // simulated module; a row that has gone falls back to the start row.
    void RefillPortList();
    void AddPortRows(const QList<SerialPortEntry>& ports); // the ports, then the simulated module
    int PortRowOf(const QString& port) const; // the row of a name or "/dev/" path, -1: none
    int StartPortRow(const QList<SerialPortEntry>& ports) const;

    CDialogBase& m_dialog;
    CComboBox m_comboComPort;  // IDC_COM_PORT
    CComboBox m_comboBaudRate; // IDC_BAUD_RATE
    CButton m_btnConnect;      // IDC_CONNECT
    CButton m_btnDisconnect;   // IDC_DISCONNECT
    QString m_strStartPort;    // preselected port name or path
    int m_nSimPortRow = -1;    // row of the simulated module in the port list
    int m_nComPort = 0;        // the port row chosen (-1: typed)
    int m_nBaudRate = 0;       // the baud rate row chosen
    std::unique_ptr<CPortWatcher> m_pPortWatcher;
    bool m_bPortsChanged = false; // the ports changed while the list was held
    bool m_bConnecting = false;   // a connect runs: the list is held
    QString m_strSecurityLevel;   // IDC_SECURITY_LEVEL
    QString m_strFingerTimeOut;   // IDC_FINGER_TIME_OUT
};

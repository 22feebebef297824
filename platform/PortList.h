// The serial ports the system offers, as the window's port list and the command line's
// `ports` show them: sorted by name, with the adapter a module is most likely attached to.
#pragma once

#include <QList>
#include <QString>

struct SerialPortEntry
{
    QString name;        // "ttyUSB0"; the device is "/dev/" + name
    QString description; // the driver's or the adapter's description, may be empty
    bool bAdapter;       // a USB or ACM adapter (where modules are usually attached)
    // What the system knows of the adapter, empty when nothing: the command line's `ports`.
    QString manufacturer;
    QString serialNumber;
    QString vidPid; // "0403:6001"
};

// Every port found, sorted by name.
QList<SerialPortEntry> ListSerialPorts();

// A folder whose entries ListSerialPorts also lists, each by its absolute path (not an adapter).
// Pseudo-terminals and links to them are invisible to the system's enumeration; tests list them
// through this. Empty (the default): none. Call from the thread that lists the ports.
void SetExtraPortFolder(const QString& folder);
QString ExtraPortFolder();

// The row of the first adapter, -1 when there is none.
int PreferredPortRow(const QList<SerialPortEntry>& ports);

// The device path of a port text: an absolute path as it stands, else "/dev/" + name.
QString PortDevicePathOf(const QString& text);

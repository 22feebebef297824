/*
 * Gathers the ports from Qt's serial port enumeration, plus any entries of an optional extra
 * folder, into one list sorted by name. The extra folder sits in a single function-local static
 * that the setter and the getter share. PreferredPortRow picks the first adapter from the sorted
 * list.
 */
#include "platform/PortList.h"

#include <QDir>
#include <QSerialPortInfo>

#include <algorithm>

#include "serial/PortPath.h"

namespace {

QString& ExtraFolder()
{
    // One per process and not synchronized, so setting it and listing have to happen on the same
    // thread.
    static QString folder;
    return folder;
}

} // namespace

void SetExtraPortFolder(const QString& folder)
{
    ExtraFolder() = folder;
}

QString ExtraPortFolder()
{
    return ExtraFolder();
}

QList<SerialPortEntry> ListSerialPorts()
{
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString name = info.portName();
        // A port counts as an adapter when it has a vendor ID or a ttyUSB or ttyACM name.
        const bool bAdapter = info.hasVendorIdentifier() || name.startsWith(QLatin1String("ttyUSB"))
                              || name.startsWith(QLatin1String("ttyACM"));
        QString vidPid;
        // Both IDs are needed. Each is four lowercase hex digits padded with zeros: 0x403 and
        // 0x6001 give "0403:6001".
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            vidPid = QStringLiteral("%1:%2")
                         .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                         .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
        ports.append({name, info.description(), bAdapter, info.manufacturer(), info.serialNumber(), vidPid});
    }
    if (!ExtraFolder().isEmpty()) {
        // Devices count as system entries; a link whose target has gone is left out.
        const QDir folder(ExtraFolder());
        for (const QFileInfo& entry :
             folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            // Extra entries carry their absolute path as their name, no description, and are never
            // adapters.
            if (entry.exists())
                ports.append({entry.absoluteFilePath(), QString(), false, {}, {}, {}});
        }
    }
    // Since '/' sorts before letters, absolute paths from the extra folder come ahead of names
    // such as "ttyUSB0".
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.name < b.name; });
    return ports;
}

int PreferredPortRow(const QList<SerialPortEntry>& ports)
{
    // On-board ports are listed but not chosen: most of them have nothing attached.
    for (int i = 0; i < ports.size(); ++i)
        if (ports[i].bAdapter)
            return i;
    return -1;
}

QString PortDevicePathOf(const QString& text)
{
    return QString::fromStdString(PortDevicePath(text.toStdString()));
}

// The entry point of kelvane-ports.so: the ports of ListSerialPorts, with their adapters' facts.
#include "platform/PortListModule.h"

#include <QHash>
#include <QSerialPortInfo>

#include <cstdio>
#include <type_traits>

#include "platform/PortList.h"

extern "C" __attribute__((visibility("default"))) int kelvane_list_serial_ports_v1(KelvanePortSink sink,
                                                                                    void* context)
{
    QHash<QString, QSerialPortInfo> infos;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        infos.insert(info.portName(), info);
    const QList<SerialPortEntry> ports = ListSerialPorts();
    for (const SerialPortEntry& port : ports) {
        const QSerialPortInfo info = infos.value(port.name);
        char vidPid[16] = "";
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            std::snprintf(vidPid, sizeof vidPid, "%04x:%04x", info.vendorIdentifier(), info.productIdentifier());
        const QByteArray name = port.name.toUtf8(), description = port.description.toUtf8(),
                         manufacturer = info.manufacturer().toUtf8(), serial = info.serialNumber().toUtf8();
        const KelvanePortFacts facts{name.constData(),   description.constData(), manufacturer.constData(),
                                     serial.constData(), vidPid,                  port.bAdapter ? 1 : 0};
        sink(context, &facts);
    }
    return int(ports.size());
}

static_assert(std::is_same_v<decltype(&kelvane_list_serial_ports_v1), KelvaneListSerialPorts>,
              "the entry point has the type its callers cast it to");

// The entry point of kelvane-ports.so: the ports of ListSerialPorts, with their adapters' facts.
#include "platform/PortListModule.h"

#include <type_traits>

#include "platform/PortList.h"

extern "C" __attribute__((visibility("default"))) int kelvane_list_serial_ports_v1(KelvanePortSink sink,
                                                                                    void* context)
{
    const QList<SerialPortEntry> ports = ListSerialPorts();
    for (const SerialPortEntry& port : ports) {
        // The byte arrays have to outlive the sink call, because facts points into them; the
        // pointers are valid only until this iteration ends.
        const QByteArray name = port.name.toUtf8(), description = port.description.toUtf8(),
                         manufacturer = port.manufacturer.toUtf8(), serial = port.serialNumber.toUtf8(),
                         vidPid = port.vidPid.toUtf8();
        const KelvanePortFacts facts{name.constData(),   description.constData(), manufacturer.constData(),
                                     serial.constData(), vidPid.constData(),      port.bAdapter ? 1 : 0};
        // The sink receives one entry per port, in ListSerialPorts' name order.
        sink(context, &facts);
    }
    return int(ports.size());
}

// Checked at compile time, so a change to the signature fails the build instead of breaking
// callers that find the entry point by name.
static_assert(std::is_same_v<decltype(&kelvane_list_serial_ports_v1), KelvaneListSerialPorts>,
              "the entry point has the type its callers cast it to");

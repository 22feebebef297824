// The port list as a module of its own (kelvane-ports.so), for a program that loads Qt only when
// it lists ports: kelvane-cli opens it with dlopen. A plain C interface, so that the program
// needs neither Qt's headers nor its types.
#pragma once

// The module's file name, beside the program in the build tree and in the installed
// library folder's kelvane/.
#define KELVANE_PORT_MODULE_FILE "kelvane-ports.so"
// The entry point's name (its version in the name: a new interface gets a new name).
#define KELVANE_PORT_MODULE_ENTRY "kelvane_list_serial_ports_v1"

extern "C" {

// One port as ListSerialPorts lists it, with what the system knows of its adapter. UTF-8
// texts, "" when unknown; valid during the call that gives them.
struct KelvanePortFacts
{
    const char* name;         // "ttyUSB0"
    const char* description;  // the driver's or the adapter's description
    const char* manufacturer;
    const char* serialNumber;
    const char* vidPid;       // "0403:6001"
    int adapter;              // 1: a USB or ACM adapter
};

typedef void (*KelvanePortSink)(void* context, const KelvanePortFacts* port);

// Gives each port to sink, sorted by name; returns how many.
typedef int (*KelvaneListSerialPorts)(KelvanePortSink sink, void* context);

} // extern "C"

// The system's serial ports for `ports` and the default port, from the port-list module
// (kelvane-ports.so, the window's enumeration through Qt), opened only when they are listed: a
// run that names its port by path or name loads no Qt.
#pragma once

#include <string>
#include <vector>

#include "cli/ExitCode.h"

namespace cli {

struct SystemPort
{
    std::string name;        // "ttyUSB0"
    std::string description; // "" when unknown, as the three below
    std::string manufacturer;
    std::string serialNumber;
    std::string vidPid;      // "0403:6001"
    bool adapter = false;    // a USB or ACM adapter
};

// Every port, sorted by name. A failure (one line) when the module is missing or broken.
Failure ListSystemPorts(std::vector<SystemPort>* ports);

// The index of the first adapter, -1 when there is none (the window's choice).
int PreferredPortIndex(const std::vector<SystemPort>& ports);

} // namespace cli

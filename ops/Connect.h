// Opening a module's port and identifying the module: the connection test, the security level,
// the finger time-out and the device name, which decides the model parameters.
#pragma once

#include <cstdint>
#include <string>

#include "ops/Answer.h"

struct ModuleSession;

namespace ops {

// Opens the device at path for exclusive use at baud, 8 data bits, no parity, one stop bit.
// False with the reason in *error: the system's ("Permission denied"), else the port's own words.
bool OpenPort(ModuleSession& session, const std::string& path, std::uint32_t baud,
              std::string* error);

struct DeviceInfo
{
    int nSecurityLevel = 0;
    int nFingerTimeOut = 0; // seconds, 0: no limit
    std::string reportedName; // as the module sent it
};

// Runs the four identification commands in order and applies the model on success. The
// answer is that of the command that ended it: Done after the device name, Refused (with the
// text id of the window's message, IDS_COMMUNICATION_FAILED or IDS_NO_DEVICE_NAME, in
// *failTextId), Unsupported or Communication.
Answer Identify(ModuleSession& session, DeviceInfo* info, int* failTextId);

// Purges and closes the session's port.
void ClosePort(ModuleSession& session);

} // namespace ops

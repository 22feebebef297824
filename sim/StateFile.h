// The optional state file: the settings and templates a module keeps between runs, as a real
// module keeps them in flash. A small text file: "key=value" lines, then one line per occupied
// slot, "slot N HEX".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/SimulatedModule.h"

namespace sim {

struct StoredState
{
    ModuleSettings settings; // deviceName, securityLevel, fingerTimeOut, deviceId,
                             // duplicationCheck, operationMode, pendingBaudRate, image size
    std::map<int, std::vector<std::uint8_t>> slots;
};

// False with a reason when the file exists but cannot be read, is no regular file (a FIFO, a
// device, a folder or a symbolic link: never waited on or followed) or is not a state file.
// A missing file is not an error: *found is set false and state is left as it was.
bool LoadState(const std::string& path, StoredState* state, bool* found, std::string* error);

// Writes a temporary file of its own beside path (never through a name someone else placed
// there), flushes it and renames it over path. False with the path and the system's reason when
// any step fails; the old file is then left as it was.
bool SaveState(const std::string& path, const StoredState& state, std::string* error);

} // namespace sim

// The module's commands that Module::send() runs: every command of the command table that takes
// at most one number and moves no data. The commands with a data phase have calls of their own
// (read_template, write_template), as have the host's procedures over the whole database
// (backup, restore). The values are the module's command codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kelvane/export.hpp"

namespace kelvane {

enum class Command : std::uint16_t
{
    Verify = 0x101,              // value: slot; waits for a finger
    Identify = 0x102,            // waits for a finger
    Enroll = 0x103,              // value: slot; waits for three placements
    EnrollOneTime = 0x104,       // value: slot; one placement
    ClearTemplate = 0x105,       // value: slot
    ClearAllTemplate = 0x106,
    GetEmptyId = 0x107,
    GetTemplateStatus = 0x108,   // value: slot
    GetBrokenTemplate = 0x109,
    SetSecurityLevel = 0x10C,    // value: 1..5
    GetSecurityLevel = 0x10D,
    SetFingerTimeOut = 0x10E,    // value: seconds 0..60 (0: no limit)
    GetFingerTimeOut = 0x10F,
    SetDeviceId = 0x110,         // value: 1..254
    GetDeviceId = 0x111,
    GetFwVersion = 0x112,
    FingerDetect = 0x113,
    SetBaudRate = 0x114,         // value: the rate (9600 .. 460800), in force after a restart
    SetDuplicationCheck = 0x115, // value: 1 on, 0 off
    GetDuplicationCheck = 0x116,
    EnterStandbyMode = 0x117,
    EnrollAndStoreInRam = 0x118, // waits for three placements
    SetOperationMode = 0x11D,    // value: 1 access reader, 2 command
    GetOperationMode = 0x11E,
    GetDeviceName = 0x121,
    IdentifyFree = 0x125,        // runs until cancel() or the module ends it
    GetEnrollCount = 0x128,
    ChangeTemplate = 0x129,      // value: slot; waits for three placements
};

// The command's name in the command table ("get-enroll-count"); "" for a value that is none of
// the commands above.
KELVANE_API const char* command_name(Command command) noexcept;

// The command of a name in the command table (also an earlier name the table still accepts) or
// of a code ("0x128", "296"); none for anything else, and for the rows send() does not run.
KELVANE_API std::optional<Command> find_command(const std::string& nameOrCode);

} // namespace kelvane

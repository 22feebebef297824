#include "ops/Connect.h"

#include <grp.h>
#include <sys/stat.h>

#include <cstring>

#include "ops/Command.h"
#include "ops/Describe.h"
#include "ops/ModelTable.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"
#include "serial/Serial.h"

namespace ops {

namespace {

constexpr std::size_t kNameBytes = 14; // bytes 8 to 21 of the answer

// The group whose members may read and write a device file ("dialout" when it cannot be told
// or the file's group may not: the group of serial devices on Debian).
std::string DeviceGroup(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        if (const group* owner = ::getgrgid(info.st_gid))
            return owner->gr_name;
    return "dialout";
}

// One identification command without parameter; true when the module answered with success.
bool Query(ModuleSession& session, std::uint16_t code, Answer* answer)
{
    *answer = RunCommand(session, code, {}, nullptr);
    return answer->outcome == Outcome::Done;
}

} // namespace

bool OpenPort(ModuleSession& session, const std::string& path, std::uint32_t baud,
              std::string* error)
{
    CSerial& port = session.Port();
    std::error_code rc = port.Open(path.c_str(), true);
    if (!rc)
        rc = port.SetLineFormat(baud, 8, NOPARITY, ONESTOPBIT);
    if (!rc)
        rc = port.SetEventMask(EV_RXCHAR);
    if (!rc)
        return true;
    if (error)
        *error = OpenFailureText(rc, port.LastErrorText(), path);
    port.Close();
    return false;
}

std::string OpenFailureText(const std::error_code& error, const std::string& systemText,
                            const std::string& path)
{
    // The port's own words where the system gives no reason ("line format not supported").
    std::string text = systemText.empty() ? error.message() : systemText;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        const std::string group = DeviceGroup(path);
        text += ". " + OneLine(FormatStr(IDS_PORT_PERMISSION_HINT, group.c_str(), group.c_str()));
    }
    return text;
}

Answer Identify(ModuleSession& session, DeviceInfo* info, int* failTextId)
{
    *failTextId = 0;
    Answer answer;
    if (!Query(session, CMD_TEST_CONNECTION, &answer) ||
        !Query(session, CMD_GET_SECURITY_LEVEL, &answer)) {
        if (answer.outcome == Outcome::Refused)
            *failTextId = IDS_COMMUNICATION_FAILED;
        return answer;
    }
    info->nSecurityLevel = answer.wDat;
    if (!Query(session, CMD_GET_FINGER_TIME_OUT, &answer)) {
        if (answer.outcome == Outcome::Refused)
            *failTextId = IDS_COMMUNICATION_FAILED;
        return answer;
    }
    info->nFingerTimeOut = answer.wDat;
    session.nFingerTimeOut = answer.wDat; // the exchange waits for a finger this long
    if (!Query(session, CMD_GET_DEVICE_NAME, &answer)) {
        if (answer.outcome == Outcome::Refused)
            *failTextId = IDS_NO_DEVICE_NAME;
        return answer;
    }
    const char* name = reinterpret_cast<const char*>(session.packetBuf + OFF_RESP_DAT);
    info->reportedName.assign(name, strnlen(name, kNameBytes));
    ApplyModel(session, info->reportedName);
    session.Port().Purge();
    return answer;
}

void ClosePort(ModuleSession& session)
{
    session.Port().Purge();
    session.Port().Close();
}

} // namespace ops

#include "protocol/Session.h"

#include "protocol/Exchange.h"
#include "serial/Serial.h"

ModuleSession::ModuleSession() : pPort(nullptr), pOwnPort(std::make_unique<CSerial>())
{
    pPort = pOwnPort.get();
}

ModuleSession::ModuleSession(CSerial& port) : pPort(&port) {}

ModuleSession::~ModuleSession() = default;

bool ModuleSession::IsPlx() const
{
    return strDeviceName == "PLX340T" || strDeviceName == "PLX290";
}

int ModuleSession::FingerTimeOut() const
{
    const int seconds = nFingerTimeOut.load();
    return seconds >= 0 ? seconds : ProgramFingerTimeOut();
}

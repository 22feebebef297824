/*
 * Makes a session either on a new port of its own or on a port owned elsewhere, and recognises the
 * PLX models by exact name.
 */
#include "protocol/Session.h"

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

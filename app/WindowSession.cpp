#include "app/WindowSession.h"

#include "serial/Serial.h"

namespace {

// Built on first use and in this order, so that the port outlives the session on it.
CSerial& OwnPort()
{
    static CSerial port;
    return port;
}

} // namespace

CSerial& WindowPort()
{
    return OwnPort();
}

ModuleSession& WindowSession()
{
    static ModuleSession session(OwnPort());
    return session;
}

void SetWindowSessionPort(CSerial* port)
{
    WindowSession().pPort = port ? port : &OwnPort();
}

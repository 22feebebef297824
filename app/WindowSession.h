// The window's conversation with its module: the port the window opens and the one session on
// it (its packet and template buffers, the model parameters identification sets). Owned by the
// window, not by the layers below it; a test may put a stand-in port under the session.
#pragma once

#include "protocol/Session.h"

class CSerial;

// The window's own port, which Connect opens and Disconnect closes.
CSerial& WindowPort();

// The window's session. Its port is WindowPort() unless a test put a stand-in under it
// (SetWindowSessionPort).
ModuleSession& WindowSession();

// Puts port under the window's session (a test's or a benchmark's stand-in); nullptr puts
// WindowPort() back.
void SetWindowSessionPort(CSerial* port);

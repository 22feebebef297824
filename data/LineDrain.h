// Dropping what the module still sends after the host has refused its answer, so that the next
// command finds the port empty instead of the rest of a refused transfer.
#pragma once

#include <cstdint>

class CSerial;

// Reads and drops bytes from port until it has been quiet for quietMs, at most 256 KiB (more
// than the largest image or template transfer). Returns at once when the port call is ended by
// CancelPendingIo or Close. Callable from the thread that owns the exchange. A caller that
// broke off an exchange part-way waits longer than the line's gap: a module may still be
// busy with a packet (a paced simulated module sends each packet whole after its wire time).
void DiscardRefusedTransfer(CSerial& port, std::uint32_t quietMs = 100);

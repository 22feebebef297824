// Dropping what the module still sends after the host has refused its answer, so that the next
// command finds the port empty instead of the rest of a refused transfer.
#pragma once

class CSerial;

// Reads and drops bytes from port until it has been quiet for 100 ms, at most 256 KiB (more
// than the largest image or template transfer). Returns at once when the port call is ended by
// CancelPendingIo or Close. Callable from the thread that owns the exchange.
void DiscardRefusedTransfer(CSerial& port);

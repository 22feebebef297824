// A small scripted module on the master side of a PtyPair: it runs its steps in order on a
// thread of its own (read an expected number of bytes, send bytes, pause) and records what
// the host sent.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "support/PtyPair.h"

namespace coretest {

using Bytes = std::vector<std::uint8_t>;

struct PeerStep
{
    enum Kind { Expect, Send, Pause } kind;
    std::size_t count = 0; // Expect: bytes to read from the host
    Bytes bytes;           // Send
    int ms = 0;            // Pause
};

inline PeerStep Expect(std::size_t count) { return {PeerStep::Expect, count, {}, 0}; }
inline PeerStep Send(Bytes bytes) { return {PeerStep::Send, 0, std::move(bytes), 0}; }
inline PeerStep Pause(int ms) { return {PeerStep::Pause, 0, {}, ms}; }

class ScriptedPeer
{
public:
    ScriptedPeer(PtyPair& pty, std::vector<PeerStep> steps);
    ~ScriptedPeer(); // waits for the script to end

    // Waits for the script to end; false if an Expect step did not get its bytes in time.
    bool Finish();
    Bytes Received() const; // everything the host sent, in order

private:
    void Run();

    PtyPair& m_pty;
    std::vector<PeerStep> m_steps;
    mutable std::mutex m_mutex;
    Bytes m_received;
    bool m_ok = true;
    std::thread m_thread;
};

// Packets as the module sends them, checksummed.
Bytes ResponsePacket(std::uint16_t rcm, std::uint16_t ret, std::uint16_t dat = 0);
Bytes ResponseDataPacket(std::uint16_t rcm, std::uint16_t ret, const Bytes& data);
// The command packet the host builds for code without a parameter.
Bytes CommandPacket(std::uint16_t code);

} // namespace coretest

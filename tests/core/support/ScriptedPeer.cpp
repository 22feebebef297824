/*
 * Plays a device on the master side. The constructor starts a thread that runs the steps in order:
 * Expect reads a count of bytes, Send writes bytes, Pause sleeps. Finish, or the destructor, joins
 * the thread. The bytes received and the success flag are shared under a mutex. The packet
 * builders write little-endian words and end with a word sum of everything before it.
 */
#include "support/ScriptedPeer.h"

#include <chrono>

#include "protocol/Packet.h"

namespace coretest {

ScriptedPeer::ScriptedPeer(PtyPair& pty, std::vector<PeerStep> steps)
    : m_pty(pty), m_steps(std::move(steps)), m_thread([this] { Run(); })
{
}

ScriptedPeer::~ScriptedPeer()
{
    Finish();
}

// The joinable check lets an explicit Finish and the later destructor both call this. m_ok is read
// only after the thread has ended.
bool ScriptedPeer::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ok;
}

Bytes ScriptedPeer::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void ScriptedPeer::Run()
{
    for (const PeerStep& step : m_steps) {
        switch (step.kind) {
        case PeerStep::Expect: {
            // Uses Receive's 5 s default. A short result is still recorded, then sets m_ok false
            // and skips every later step.
            const Bytes got = m_pty.Receive(step.count);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.insert(m_received.end(), got.begin(), got.end());
            if (got.size() != step.count) {
                m_ok = false;
                return;
            }
            break;
        }
        case PeerStep::Send:
            m_pty.Send(step.bytes);
            break;
        case PeerStep::Pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
            break;
        }
    }
}

static void PutWord(Bytes& b, std::uint16_t w)
{
    // Low byte first, then high byte.
    b.push_back(static_cast<std::uint8_t>(w & 0xFF));
    b.push_back(static_cast<std::uint8_t>(w >> 8));
}

static void PutSum(Bytes& b)
{
    // Sums every byte so far and appends the result as one more word.
    PutWord(b, SumBytes(b.data(), b.size()));
}

Bytes ResponsePacket(std::uint16_t rcm, std::uint16_t ret, std::uint16_t dat)
{
    Bytes b;
    PutWord(b, PREFIX_RCM);
    PutWord(b, rcm);
    // The length 4 covers the two words ret and dat. The packet is then padded with zeros to
    // OFF_CKS_FIXED before the sum.
    PutWord(b, 4);
    PutWord(b, ret);
    PutWord(b, dat);
    b.resize(OFF_CKS_FIXED, 0);
    PutSum(b);
    return b;
}

Bytes ResponseDataPacket(std::uint16_t rcm, std::uint16_t ret, const Bytes& data)
{
    Bytes b;
    PutWord(b, PREFIX_RCM_DATA);
    PutWord(b, rcm);
    // The length counts the data plus 2 for ret. There is no padding, so the sum follows the data
    // directly.
    PutWord(b, static_cast<std::uint16_t>(data.size() + 2));
    PutWord(b, ret);
    b.insert(b.end(), data.begin(), data.end());
    PutSum(b);
    return b;
}

Bytes CommandPacket(std::uint16_t code)
{
    Bytes b;
    PutWord(b, PREFIX_CMD);
    PutWord(b, code);
    // Zero padding up to OFF_CKS_FIXED, the same fixed size a response packet uses.
    b.resize(OFF_CKS_FIXED, 0);
    PutSum(b);
    return b;
}

} // namespace coretest

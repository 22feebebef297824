// Fuzzes the receive path of the exchange: the module's bytes come from the fuzzer, for every
// command code, through ReceiveAck, ReceiveDataAck, SendCommand and SendDataPacket,
// with the model and the template size in force chosen by the fuzzer too.
//
// Input: op, code selector, raw code (2), model, template size (2), finger time-out, first data
// packet LEN (2), then the bytes the module sends.
//
// Besides the sanitizers' checks: an operation that succeeds has a packet in the session's packet buffer that
// passes the check for its code (or, in a data phase, the module's cancel), and no operation
// shows more than one message.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "protocol/Exchange.h"
#include "protocol/Session.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "support/FuzzInput.h"
#include "support/FuzzPort.h"

namespace {

FuzzPort g_port;
std::atomic<int> g_messages{0};
// The session under test, on the fuzzer's port.
ModuleSession& FuzzSession()
{
    static ModuleSession session(g_port);
    return session;
}

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "exchange_fuzzer: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetMessageReporter([](const std::string&, const std::string&, unsigned) { ++g_messages; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t op = in.Byte();
    const std::uint8_t selector = in.Byte();
    const std::uint16_t code = FuzzCode(selector, in.Word());
    FuzzSession().strDeviceName = FUZZ_MODELS[in.Byte() % FUZZ_MODEL_COUNT];
    FuzzSession().nTemplateSize = static_cast<int>(in.Word()) - 2;
    FuzzSession().nFingerTimeOut = in.Byte();
    const std::uint16_t firstLen = in.Word();

    static constexpr FuzzPort::WhenEmpty kWhenEmpty[] = {
        FuzzPort::WhenEmpty::TimeOut, FuzzPort::WhenEmpty::HangUp, FuzzPort::WhenEmpty::Aborted};
    g_port.Load(in.Rest(), in.RestSize(), kWhenEmpty[((op >> 3) & 3) % 3]);
    if (op & 0x20)
        g_port.FailWritesAfter((op >> 6) & 1);
    g_messages = 0;

    // Whatever an earlier exchange left in the buffers stays, as in the program.
    bool ok = false;
    bool bData = true;
    switch ((op & 7) % 5) {
    case 0:
        ok = ReceiveAck(FuzzSession(), code);
        bData = false;
        break;
    case 1:
        ok = ReceiveDataAck(FuzzSession(), code);
        break;
    case 2:
        ok = ReceiveDataAck(FuzzSession(), code);
        break;
    case 3:
        InitPacketIn(FuzzSession().packetBuf, code, true);
        AddCheckSumTo(FuzzSession().packetBuf, true);
        ok = SendCommand(FuzzSession(), code);
        bData = false;
        break;
    case 4:
        // A first command data packet as the template handlers build it; the rest of a long
        // template comes from FuzzSession().templateBuf.
        InitPacketIn(FuzzSession().packetBuf, code, false);
        SetWord(FuzzSession().packetBuf, OFF_LEN, firstLen);
        if (firstLen <= MAX_DATA_PACKET_LEN)
            AddCheckSumTo(FuzzSession().packetBuf, false);
        ok = SendDataPacket(FuzzSession(), code);
        break;
    }

    Require(g_messages <= 1, "more than one message for one operation");
    if (ok) {
        if (bData)
            Require(CheckPacket(FuzzSession().packetBuf, PREFIX_RCM_DATA, code) ||
                        GetWord(FuzzSession().packetBuf, OFF_CMD) == CMD_FP_CANCEL,
                    "a data phase passed with a packet that fails the check");
        else
            Require(CheckPacket(FuzzSession().packetBuf, PREFIX_RCM, code),
                    "an answer passed that fails the check");
    }
    return 0;
}

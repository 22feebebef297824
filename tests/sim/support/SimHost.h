// A simulated module and the host's own exchange connected to it over the pseudo-terminal.
//
// The host side is the real one: g_Serial (CSerial), SendCommand, ReceiveAck, SendDataPacket,
// ReceiveData, g_PacketBuf, g_TemplateBuf and the model globals. Messages the exchange would
// show are recorded instead.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimulatedModule.h"

namespace simtest {

// The models of the host's model table that the simulator is tested with.
struct ModelCase
{
    const char* name;    // the name the module reports
    const char* display; // g_strDeviceName after identification
    int templateSize;
    int maxSlots;
    bool plx;
};
extern const ModelCase MODELS[4]; // KT06, KT41, PLX340T, PLX290

// One answer as the host reads it from g_PacketBuf.
struct Answer
{
    bool ok = false;
    std::uint16_t dat = 0;
    int dat2 = -1; // -1: not compared
    bool operator==(const Answer& other) const
    {
        return ok == other.ok && dat == other.dat && (dat2 < 0 || other.dat2 < 0 || dat2 == other.dat2);
    }
};
std::ostream& operator<<(std::ostream& out, const Answer& answer);
Answer Ok(std::uint16_t dat);
Answer Fail(std::uint16_t result, int dat2 = -1);

class SimHost
{
public:
    // Fingers arrive by themselves 5 ms after a capture starts unless options say otherwise.
    static sim::ModuleOptions Quick(const std::string& deviceName = "KT06");

    explicit SimHost(sim::ModuleOptions options = Quick());
    ~SimHost(); // closes the port, stops the module

    sim::SimulatedModule module;

    // Opens g_Serial on the module's port at baud (0: the module's rate in force) and sets the
    // host's model globals for the model.
    bool Connect(std::uint32_t baud = 0);
    void Disconnect();

    // Builds a command packet in g_PacketBuf (word parameter when param >= 0) and runs SendCommand.
    bool Command(std::uint16_t code, int param = -1);
    bool CommandBytes(std::uint16_t code, std::uint8_t a, std::uint8_t b, std::uint8_t c);
    // Writes FP CANCEL from a buffer of its own, as the dialog's cancel thread does.
    bool WriteCancel();

    // Host and module finger time-out together (0: no limit).
    void SetFingerTimeOut(int seconds);
    // Module and host line to this baud rate together.
    bool SetBaudRate(std::uint32_t rate);

    static Answer Current(); // RET, DAT and W2 of g_PacketBuf
    static std::uint16_t Rcm();
    static std::uint16_t Len();

    std::vector<std::string> Messages() const; // texts the exchange reported

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
};

} // namespace simtest

// A simulated module and the host's own exchange connected to it over the pseudo-terminal.
//
// The host side is the real one: a session (HostSession) on a CSerial of its own, run by
// SendCommand, ReceiveAck, SendDataPacket and ReceiveDataAck. Messages the exchange would show
// are recorded instead.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/Session.h"
#include "serial/Serial.h"
#include "sim/SimulatedModule.h"

namespace simtest {

// The host's session: its port, packet and template buffers and model parameters.
ModuleSession& HostSession();

// The models of the host's model table that the simulator is tested with.
struct ModelCase
{
    const char* name;    // the name the module reports
    const char* display; // the session's strDeviceName after identification
    int templateSize;
    int maxSlots;
    bool plx;
};
extern const ModelCase MODELS[4]; // KT06, KT41, PLX340T, PLX290

// One answer as the host reads it from the session's packet buffer.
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

    // Opens the session's port on the module's port at baud (0: the module's rate in force) and sets the
    // session's model parameters for the model.
    bool Connect(std::uint32_t baud = 0);
    void Disconnect();

    // Builds a command packet in the session (word parameter when param >= 0) and runs SendCommand.
    bool Command(std::uint16_t code, int param = -1);
    bool CommandBytes(std::uint16_t code, std::uint8_t a, std::uint8_t b, std::uint8_t c);
    // Writes FP CANCEL from a buffer of its own, as the dialog's cancel thread does.
    bool WriteCancel();

    // Host and module finger time-out together (0: no limit).
    void SetFingerTimeOut(int seconds);
    // Module and host line to this baud rate together.
    bool SetBaudRate(std::uint32_t rate);

    static Answer Current(); // RET, DAT and W2 of the session's packet buffer
    static std::uint16_t Rcm();
    static std::uint16_t Len();

    std::vector<std::string> Messages() const; // texts the exchange reported

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
};

} // namespace simtest

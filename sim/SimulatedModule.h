// A software fingerprint module that speaks the packet protocol on the master side of a
// pseudo-terminal. The host connects to SlavePath() with its real serial port class.
//
// This header is the simulator's public face for the dialog, the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sim {

struct ModuleOptions
{
    std::string deviceName = "KT06"; // the name Get Device Name reports; decides the model
    int fingerDelayMs = 300;         // a finger arrives by itself this long after a finger command starts (<0: never)
    bool pacing = false;             // each byte takes the wire time of the current baud rate
    std::string stateFile;           // keeps templates and settings between runs when not empty
    std::string symlinkPath;         // a symlink to the slave path is placed here when not empty
    bool logPackets = false;         // every packet in hex on standard error
};

class SimulatedModule
{
public:
    explicit SimulatedModule(ModuleOptions options = {});
    ~SimulatedModule(); // stops and closes the pseudo-terminal

    SimulatedModule(const SimulatedModule&) = delete;
    SimulatedModule& operator=(const SimulatedModule&) = delete;

    // Opens the pseudo-terminal and starts answering on a thread of its own.
    bool Start(std::string* error = nullptr);
    void Stop();
    std::string SlavePath() const;

    // The rest of the control surface (fingers, faults, templates) is declared by the
    // simulator itself below this line.
private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sim

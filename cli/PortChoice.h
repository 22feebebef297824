// The ports a run works on: a serial port by name ("ttyUSB0") or device path, or a simulated
// module started in this program on a pseudo-terminal ("sim", "sim:PLX340T"); and a connected
// module on one of them (open, then identified as the window identifies it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/ExitCode.h"
#include "ops/Connect.h"
#include "protocol/Session.h"

namespace sim {
class SimulatedModule;
}

namespace cli {

struct Context;

struct PortChoice
{
    std::string text;       // as the user wrote it
    std::string name;       // names the port in output and in the log: the text, "#2" added
                            // when the same text is given twice ("sim", "sim#2")
    bool simulated = false;
    std::string simModel;   // the simulated module's device name ("": the state file's, else KT06)
    std::string stateFile;  // the simulated module's state file ("": none)
    std::string devicePath; // a serial port's device
    std::string folder;     // the port's own folder name when several ports share a folder
};

// Port texts into choices; the state files go to the simulated modules in the order given.
// A usage failure when more state files are given than simulated modules.
Failure ResolvePorts(const std::vector<std::string>& texts,
                     const std::vector<std::string>& stateFiles, std::vector<PortChoice>* choices);

// The port chosen when none is named: the first USB or ACM adapter, as the window chooses.
Failure DefaultPortText(std::string* text);

// One module on its port. Closes the port, then stops a simulated module (which then saves
// its state file), when destroyed.
class ModulePort
{
public:
    explicit ModulePort(PortChoice choice);
    ~ModulePort();
    ModulePort(const ModulePort&) = delete;
    ModulePort& operator=(const ModulePort&) = delete;

    // Starts the simulated module if it is one, opens the port (at the rate the options give,
    // or the one a baud search finds with --baud auto) and identifies the module. Packets go
    // to the log, and with -v to standard error.
    Failure Connect(const Context& context);

    const PortChoice& Choice() const { return m_choice; }
    const std::string& Name() const { return m_choice.name; }
    ModuleSession& Session() { return m_session; }
    const ops::DeviceInfo& Info() const { return m_info; }
    std::uint32_t Baud() const { return m_baud; } // the rate the port was opened at

private:
    Failure SearchBaud(const Context& context, const std::string& path);
    void ObservePackets(const Context& context);

    PortChoice m_choice;
    std::unique_ptr<sim::SimulatedModule> m_sim;
    ModuleSession m_session;
    ops::DeviceInfo m_info;
    std::uint32_t m_baud = 0;
};

// The failure of an answer that is not Done, on one line: the window's text for it, and the
// system's reason when the port failed.
Failure AnswerFailure(ModuleSession& session, const ops::Answer& answer);

} // namespace cli

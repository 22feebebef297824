// What the library's tests share: a simulated module of the project's own simulator (with its
// faults and its view of the wire, which the library's public Simulator does not offer) on a
// pseudo-terminal that a kelvane::Module opens, and a scratch folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimulatedModule.h"

namespace libtest {

// A started simulated module; a finger arrives by itself 5 ms after a capture starts.
class SimulatedPort
{
public:
    explicit SimulatedPort(const std::string& model = "KT06", std::uint32_t baud = 115200);
    ~SimulatedPort();

    std::string Path() const { return module.SlavePath(); }
    // Enrols finger 100 + slot into each slot.
    void Fill(const std::vector<int>& slots);
    // Command packets of code the module received since the last ClearPacketLog.
    int Received(std::uint16_t code) const;

    sim::SimulatedModule module;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The names in a folder, sorted; empty when it is not there.
std::vector<std::string> Entries(const std::string& folder);

} // namespace libtest

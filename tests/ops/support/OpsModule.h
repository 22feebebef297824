// A simulated module and an operations-layer session on its port, and a scratch folder.
//
// Each OpsModule owns its module and its session (with a port of its own), so several of them
// run side by side in one process, in as many threads, as the command line drives modules.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ops/Answer.h"
#include "protocol/Session.h"
#include "sim/SimulatedModule.h"

namespace opstest {

class OpsModule
{
public:
    // A finger arrives by itself 5 ms after a capture starts.
    explicit OpsModule(const std::string& deviceName = "KT06");
    ~OpsModule(); // closes the port, stops the module
    OpsModule(const OpsModule&) = delete;
    OpsModule& operator=(const OpsModule&) = delete;

    // Starts the module, opens the session's port and identifies the module (its model
    // parameters go into the session).
    bool Connect();

    // Enrols finger 100 + slot into each slot.
    void Fill(const std::vector<int>& slots);

    // Whether the session's port is still in step with the module: Test Connection answers.
    bool LineIsClean();

    // Command packets the module received since the last ClearPacketLog, by code.
    int Received(std::uint16_t code, std::uint16_t prefix = 0) const;

    std::vector<std::string> Messages() const; // what the exchange reported on this session

    sim::SimulatedModule module;
    ModuleSession session;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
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
    std::string File(int n) const; // the bulk file name of template n
    // Every entry of the folder by name, hidden ones included.
    std::vector<std::string> Entries() const;

private:
    std::string m_path;
};

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace opstest

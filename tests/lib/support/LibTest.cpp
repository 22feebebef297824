/*
 * Backs the library tests' shared fixtures. SimulatedPort owns a simulator module built by Quick;
 * its constructor starts the module and throws if that fails, and its destructor stops it.
 * TempFolder creates a uniquely named scratch directory and removes it recursively when destroyed.
 */
#include "LibTest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace libtest {

namespace {

sim::ModuleOptions Quick(const std::string& model, std::uint32_t baud)
{
    sim::ModuleOptions options;
    options.deviceName = model;
    options.fingerDelayMs = 5;
    options.baudRate = baud;
    return options;
}

} // namespace

SimulatedPort::SimulatedPort(const std::string& model, std::uint32_t baud) : module(Quick(model, baud))
{
    // An empty sink throws the simulator's log lines away.
    module.SetLogSink([](const std::string&) {});
    std::string error;
    if (!module.Start(&error))
        throw std::runtime_error("cannot start the simulated module: " + error);
}

SimulatedPort::~SimulatedPort()
{
    module.Stop();
}

void SimulatedPort::Fill(const std::vector<int>& slots)
{
    // Each slot gets finger 100 + slot, so slot 7 holds finger 107 and no two slots share a
    // finger. The first enrolment that fails throws.
    for (const int slot : slots)
        if (!module.EnrollFinger(slot, 100 + slot))
            throw std::runtime_error("cannot enrol slot " + std::to_string(slot));
}

int SimulatedPort::Received(std::uint16_t code) const
{
    const auto packets = module.ReceivedPackets();
    return static_cast<int>(std::count_if(packets.begin(), packets.end(),
                                          [code](const sim::PacketRecord& p) { return p.code == code; }));
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-lib-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside the buffer itself, so pattern then holds the
    // name of the folder it created.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload stops the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload, a missing folder gives an end iterator, so the result is an
    // empty list rather than an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace libtest

/*
 * Test helpers for the operations layer. OpsModule pairs a simulated module whose fingers arrive
 * on their own with a session whose reporter collects every message under a mutex. Connect starts
 * the module if needed, opens the session's port at 115200 and identifies, and the destructor
 * closes that port before stopping the module. TempFolder creates a unique scratch folder and
 * deletes it with its contents. ReadFile and WriteFile move whole files as bytes.
 */
#include "OpsModule.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "files/TemplateFile.h"
#include "ops/Command.h"
#include "ops/Connect.h"
#include "protocol/Commands.h"

namespace opstest {

namespace {

sim::ModuleOptions Quick(const std::string& deviceName)
{
    sim::ModuleOptions options;
    options.deviceName = deviceName;
    options.fingerDelayMs = 5;
    return options;
}

} // namespace

OpsModule::OpsModule(const std::string& deviceName) : module(Quick(deviceName))
{
    // The exchange may report from another thread, so each append takes the same lock as Messages.
    // Only the text is kept; the other two arguments are ignored.
    session.reporter = [this](const std::string& text, const std::string&, unsigned) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(text);
    };
    session.nFingerTimeOut = 5; // a value of its own: identification replaces it with the module's
}

OpsModule::~OpsModule()
{
    ops::ClosePort(session);
    module.Stop();
}

bool OpsModule::Connect()
{
    std::string error;
    // The module is started only when it is not already running, so Connect can be called again
    // after a Disconnect. On any failure the error text is dropped and only false comes back.
    if (!module.IsRunning() && !module.Start(&error))
        return false;
    if (!ops::OpenPort(session, module.SlavePath(), 115200, &error))
        return false;
    ops::DeviceInfo info;
    int failTextId = 0;
    // Only Ok() matters; the device info and the failure text id are thrown away.
    return ops::Identify(session, &info, &failTextId).Ok();
}

void OpsModule::Fill(const std::vector<int>& slots)
{
    // Slot n gets finger 100 + n. The first failure throws, and any slots enrolled before it stay
    // enrolled.
    for (int slot : slots)
        if (!module.EnrollFinger(slot, 100 + slot))
            throw std::runtime_error("cannot enrol slot " + std::to_string(slot));
}

bool OpsModule::LineIsClean()
{
    return ops::RunCommand(session, CMD_TEST_CONNECTION, {}, nullptr).Ok();
}

int OpsModule::Received(std::uint16_t code, std::uint16_t prefix) const
{
    // A prefix of 0 matches any prefix, so Received(code) counts every packet with that code.
    const auto packets = module.ReceivedPackets();
    return static_cast<int>(std::count_if(packets.begin(), packets.end(), [&](const auto& p) {
        return p.code == code && (prefix == 0 || p.prefix == prefix);
    }));
}

std::vector<std::string> OpsModule::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-ops-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in the buffer it is given, so the pattern string itself
    // becomes the created path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing, so the destructor
    // cannot throw.
    std::filesystem::remove_all(m_path, ec);
}

std::string TempFolder::File(int n) const
{
    return BulkTemplateFileName(m_path, n);
}

std::vector<std::string> TempFolder::Entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    // Names are sorted because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector and no exception.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace opstest

#include "SimHost.h"

#include <cstring>
#include <ostream>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Session.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"

namespace simtest {

const ModelCase MODELS[4] = {
    {"KT06", "KT06", 496, 3000, false},
    {"KT41", "KT41", 810, 500, false},
    {"PLX340T", "PLX340T", 19968, 100, true},
    {"PLX290", "PLX290", 10080, 100, true},
};

ModuleSession& HostSession()
{
    static ModuleSession session; // on a port of its own
    return session;
}

std::ostream& operator<<(std::ostream& out, const Answer& answer)
{
    out << (answer.ok ? "ok " : "fail ") << "0x" << std::hex << answer.dat << std::dec;
    if (answer.dat2 >= 0)
        out << " / " << answer.dat2;
    return out;
}

Answer Ok(std::uint16_t dat)
{
    return {true, dat, -1};
}

Answer Fail(std::uint16_t result, int dat2)
{
    return {false, result, dat2};
}

sim::ModuleOptions SimHost::Quick(const std::string& deviceName)
{
    sim::ModuleOptions options;
    options.deviceName = deviceName;
    options.fingerDelayMs = 5;
    return options;
}

SimHost::SimHost(sim::ModuleOptions options) : module(std::move(options))
{
    SetMessageReporter([this](const std::string& text, const std::string&, unsigned) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(text);
    });
    // The host learns it at identification.
    HostSession().nFingerTimeOut = module.Settings().fingerTimeOut;
}

SimHost::~SimHost()
{
    HostSession().Port().Close();
    module.Stop();
    SetMessageReporter(nullptr);
}

bool SimHost::Connect(std::uint32_t baud)
{
    std::string error;
    if (!module.IsRunning() && !module.Start(&error))
        return false;
    HostSession().Port().Close();
    if (HostSession().Port().Open(module.SlavePath().c_str(), true))
        return false;
    if (baud == 0)
        baud = module.Settings().baudRate;
    if (HostSession().Port().SetLineFormat(baud, 8, NOPARITY, ONESTOPBIT))
        return false;
    // The host's model table, for the models under test; others keep the defaults.
    const std::string name = module.DeviceName();
    HostSession().strDeviceName = name;
    HostSession().nTemplateSize = 496;
    HostSession().nMaxTemplateNo = 100;
    for (const ModelCase& m : MODELS) {
        if (name == m.name) {
            HostSession().strDeviceName = m.display;
            HostSession().nTemplateSize = m.templateSize;
            HostSession().nMaxTemplateNo = m.maxSlots;
        }
    }
    HostSession().nTemplatePacketLen = HostSession().nTemplateSize + 2;
    return true;
}

void SimHost::Disconnect()
{
    HostSession().Port().Close();
}

bool SimHost::Command(std::uint16_t code, int param)
{
    InitPacketIn(HostSession().packetBuf, code, true);
    if (param >= 0) {
        SetWord(HostSession().packetBuf, OFF_LEN, 2);
        SetWord(HostSession().packetBuf, OFF_DAT, static_cast<std::uint16_t>(param));
    }
    AddCheckSumTo(HostSession().packetBuf, true);
    return SendCommand(HostSession(), code);
}

bool SimHost::CommandBytes(std::uint16_t code, std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    InitPacketIn(HostSession().packetBuf, code, true);
    SetWord(HostSession().packetBuf, OFF_LEN, 3);
    HostSession().packetBuf[6] = a;
    HostSession().packetBuf[7] = b;
    HostSession().packetBuf[8] = c;
    AddCheckSumTo(HostSession().packetBuf, true);
    return SendCommand(HostSession(), code);
}

bool SimHost::WriteCancel()
{
    std::uint8_t packet[PACKET_BUF_SIZE] = {};
    SetWord(packet, OFF_PREFIX, PREFIX_CMD);
    SetWord(packet, OFF_CMD, CMD_FP_CANCEL);
    AddCheckSumTo(packet, true);
    return !HostSession().Port().Write(packet, CMD_PACKET_SIZE, nullptr, TIMEOUT_STANDARD);
}

void SimHost::SetFingerTimeOut(int seconds)
{
    HostSession().nFingerTimeOut = seconds;
    module.SetFingerTimeOut(seconds);
}

bool SimHost::SetBaudRate(std::uint32_t rate)
{
    module.SetBaudRate(rate);
    return !HostSession().Port().SetLineFormat(rate, 8, NOPARITY, ONESTOPBIT);
}

Answer SimHost::Current()
{
    Answer answer;
    answer.ok = GetWord(HostSession().packetBuf, OFF_RET) == 0;
    answer.dat = GetWord(HostSession().packetBuf, OFF_RESP_DAT);
    answer.dat2 = GetWord(HostSession().packetBuf, OFF_RESP_DAT2);
    return answer;
}

std::uint16_t SimHost::Rcm()
{
    return GetWord(HostSession().packetBuf, OFF_CMD);
}

std::uint16_t SimHost::Len()
{
    return GetWord(HostSession().packetBuf, OFF_LEN);
}

std::vector<std::string> SimHost::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

} // namespace simtest

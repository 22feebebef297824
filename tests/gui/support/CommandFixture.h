// CommandFixture: the dialog fixture plus the steps of sending commands to the simulated module.
//
//   class VerifyTest : public CommandFixture {};
//   TEST_F(VerifyTest, ...) {
//       ASSERT_TRUE(ConnectWaitingModule());   // no automatic finger, finger time-out 0
//       ASSERT_TRUE(Send(0, "1"));              // Verify template 1
//       ASSERT_TRUE(Sim().WaitForFingerWait(5000));
//       ...
//   }
#pragma once

#include <algorithm>
#include <vector>

#include "DialogFixture.h"
#include "platform/StringTable.h"

class CommandFixture : public DialogFixture
{
protected:
    // Starts the module with options (no automatic finger unless asked), lets configure adjust
    // it before the dialog connects, and connects.
    template <class Configure>
    bool ConnectWith(sim::ModuleOptions options, Configure configure)
    {
        if (!StartSimulator(options))
            return false;
        configure(Sim());
        return ConnectSimulator();
    }

    // A module that never places a finger by itself and waits for one without limit; the dialog
    // reads the time-out 0 at connect, so finger commands wait without limit too.
    bool ConnectWaitingModule(const std::string& deviceName = "KT06")
    {
        sim::ModuleOptions options;
        options.deviceName = deviceName;
        options.fingerDelayMs = -1;
        return ConnectWith(options, [](sim::SimulatedModule& module) { module.SetFingerTimeOut(0); });
    }

    // Chooses a command row, types its parameter (when given) and presses SEND.
    bool Send(int row, const QString& param = QString())
    {
        if (!SelectCommand(row))
            return false;
        if (!param.isNull() && !TypeText(1003, param))
            return false;
        return Click(1009);
    }

    // Command packets of one code that the module received from the dialog.
    std::vector<sim::PacketRecord> Received(std::uint16_t code)
    {
        std::vector<sim::PacketRecord> packets = Sim().ReceivedPackets();
        packets.erase(std::remove_if(packets.begin(), packets.end(),
                                     [code](const sim::PacketRecord& p) { return p.code != code; }),
                      packets.end());
        return packets;
    }

    // The result box as the user reads it.
    QString Result() { return Text(1028); }

    // Processes events for a while, so that anything wrongly posted would arrive.
    void Settle(int ms = 150)
    {
        WaitUntil([] { return false; }, ms);
    }
};

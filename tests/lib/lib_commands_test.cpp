// kelvane::Module's commands: values checked before anything is sent, the module's answers and
// refusals, failures of the line, the finger commands, and cancel().
#include <gtest/gtest.h>

#include <kelvane/kelvane.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>

#include "support/LibTest.h"

namespace {

using kelvane::Command;
using libtest::SimulatedPort;

constexpr std::uint16_t kFpCancel = 0x130;
constexpr int kWaitMs = 20000; // for the other thread's moment; never reached when all is well

struct ValueCase
{
    Command command;
    std::optional<int> value;
    const char* says;
};

class LibSendValue : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(LibSendValue, IsRefusedBeforeAnythingIsSent)
{
    SimulatedPort sim;
    kelvane::Module module{sim.Path()};
    // The module counts the connect's last command as served a moment after its answer.
    ASSERT_TRUE(sim.module.WaitUntilIdle(kWaitMs));
    const int served = sim.module.CommandsServed();
    try {
        module.send(GetParam().command, GetParam().value);
        FAIL() << "sent";
    } catch (const kelvane::UsageError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
    EXPECT_EQ(sim.module.CommandsServed(), served);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LibSendValue,
    ::testing::Values(ValueCase{Command::SetSecurityLevel, 9, "security level 9 is out of range 1-5"},
                      ValueCase{Command::ClearTemplate, 3001, "slot 3001 is out of range 1-3000"},
                      ValueCase{Command::ClearTemplate, 0, "slot 0 is out of range"},
                      ValueCase{Command::SetBaudRate, 1234, "Invalid baud rate 1234"},
                      ValueCase{Command::Verify, std::nullopt, "needs a slot"},
                      ValueCase{Command::GetEnrollCount, 1, "takes no value"},
                      ValueCase{static_cast<Command>(0x10A), 1, "no command send() runs"}));

TEST(LibSend, AnswersAndRefusalsAreTheModulesAnswer)
{
    SimulatedPort sim;
    sim.Fill({4});
    kelvane::Module module{sim.Path()};
    const kelvane::Answer count = module.send(Command::GetEnrollCount);
    EXPECT_TRUE(count.ok);
    EXPECT_EQ(count.dat, 1);
    EXPECT_EQ(count.text, "Result : Success Enroll Count : 1");
    EXPECT_EQ(count.command_packet.size(), 24u);

    const kelvane::Answer refused = module.send(Command::ClearTemplate, 9);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.result_code, 0x13);
    EXPECT_EQ(refused.text, "Result : Fail This Template is Already Empty");
    EXPECT_EQ(sim.module.OccupiedSlots(), std::vector<int>{4});
}

TEST(LibSend, ACommandTheModuleLacksIsRefusedWithoutAResultCode)
{
    SimulatedPort sim;
    kelvane::Module module{sim.Path()};
    sim.module.SetFault({sim::FaultKind::Unsupported, sim::FaultPhase::AnyPacket, 0x117, 0, true});
    try {
        module.send(Command::EnterStandbyMode);
        FAIL() << "answered";
    } catch (const kelvane::RefusedError& e) {
        EXPECT_STREQ(e.what(), "Unsupported Command!");
        EXPECT_FALSE(e.result_code().has_value());
    }
}

class LibLineFault : public ::testing::TestWithParam<sim::FaultKind>
{
};

TEST_P(LibLineFault, IsAPortErrorAndTheNextCallWorks)
{
    SimulatedPort sim;
    sim.Fill({2});
    kelvane::Module module{sim.Path()};
    sim.module.SetFault(GetParam(), sim::FaultPhase::AnyPacket, 0x128);
    EXPECT_THROW(module.enroll_count(), kelvane::PortError);
    EXPECT_EQ(module.enroll_count(), 1);
}

// A transfer broken off part-way (cancel() twice during a paced Read Template): the module goes
// on sending the rest of the template, which the next call must not take for its answer.
TEST(LibCancel, TheRestOfABrokenOffTransferIsDrainedBeforeTheNextCall)
{
    SimulatedPort sim("PLX340T");
    sim.Fill({1});
    sim.module.SetPacing(true); // about 1.7 s for the template at 115200 baud
    kelvane::Module module{sim.Path()};
    auto dataSent = [&] {
        const auto sent = sim.module.SentPackets();
        return std::count_if(sent.begin(), sent.end(), [](const sim::PacketRecord& p) { return p.prefix == 0x5AA5; });
    };
    std::thread canceller([&] {
        for (int i = 0; i < kWaitMs / 10 && dataSent() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        module.cancel();
        module.cancel();
    });
    EXPECT_THROW(module.read_template(1), kelvane::CancelledError);
    canceller.join();
    EXPECT_EQ(module.enroll_count(), 1);
    sim.module.SetPacing(false);
    EXPECT_EQ(module.read_template(1).size(), 19970u);
}

INSTANTIATE_TEST_SUITE_P(Faults, LibLineFault,
                         ::testing::Values(sim::FaultKind::BadChecksum, sim::FaultKind::ShortPacket,
                                           sim::FaultKind::WrongRcm));

TEST(LibFingers, EnrolVerifyIdentifyAndClear)
{
    SimulatedPort sim;
    kelvane::Module module{sim.Path()};
    std::vector<kelvane::PromptKind> prompts;
    EXPECT_EQ(module.enroll(7, [&](const kelvane::Prompt& p) { prompts.push_back(p.kind); }), 7);
    using K = kelvane::PromptKind;
    EXPECT_EQ(prompts, (std::vector<K>{K::InputFinger, K::TwoMore, K::OneMore, K::ReleaseFinger}));
    EXPECT_TRUE(module.verify(7));
    EXPECT_EQ(module.identify(), 7);

    sim.module.SetAutoFinger(-1);
    sim.module.PlaceUnknownFinger();
    EXPECT_FALSE(module.verify(7));
    sim.module.PlaceUnknownFinger();
    EXPECT_EQ(module.identify(), std::nullopt);

    sim.module.SetAutoFinger(5);
    try {
        module.enroll(7);
        FAIL() << "enrolled twice";
    } catch (const kelvane::RefusedError& e) {
        EXPECT_EQ(e.result_code(), 0x14) << e.what();
    }
    module.clear(7);
    EXPECT_THROW(module.clear(7), kelvane::RefusedError);
    sim.Fill({1, 2});
    EXPECT_EQ(module.clear_all(), 2);
    EXPECT_EQ(module.clear_all(), 0);
}

// A second thread cancels the finger wait once the module waits.
TEST(LibCancel, EndsAFingerWaitWithFpCancelAndTheLineStaysClean)
{
    SimulatedPort sim;
    sim.Fill({3});
    sim.module.SetAutoFinger(-1);
    kelvane::Module module{sim.Path()};
    std::thread canceller([&] {
        if (sim.module.WaitForFingerWait(kWaitMs))
            module.cancel();
    });
    EXPECT_THROW(module.verify(3), kelvane::CancelledError);
    canceller.join();
    EXPECT_EQ(sim.Received(kFpCancel), 1);
    EXPECT_EQ(module.enroll_count(), 1);
    // Without a call in progress cancel() does nothing: no FP CANCEL whose answer would stay.
    module.cancel();
    EXPECT_EQ(module.enroll_count(), 1);
    EXPECT_EQ(sim.Received(kFpCancel), 1);
}

TEST(LibCancel, ACallbackThatThrowsCancelsAndItsExceptionComesOut)
{
    SimulatedPort sim;
    kelvane::Module module{sim.Path()};
    EXPECT_THROW(module.enroll(5, [](const kelvane::Prompt&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(sim.Received(kFpCancel), 1);
    EXPECT_TRUE(sim.module.OccupiedSlots().empty());
    EXPECT_EQ(module.enroll_count(), 0);
}

// A module that stays silent: cancel() cannot end the wait by FP CANCEL, cancelling again
// breaks it off at once instead of after the answer's 15 s time-out.
TEST(LibCancel, CancellingAgainBreaksOffAWaitOnASilentModule)
{
    SimulatedPort sim;
    kelvane::Module module{sim.Path()};
    sim.module.SetFault(sim::FaultKind::Silence, sim::FaultPhase::AnyPacket, 0x128);
    ASSERT_TRUE(sim.module.WaitUntilIdle(kWaitMs)); // the connect's last command counted
    const int served = sim.module.CommandsServed();
    std::atomic<bool> ended{false};
    std::thread canceller([&] {
        sim.module.WaitForCommandsServed(served + 1, kWaitMs);
        while (!ended) {
            module.cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(module.enroll_count(), kelvane::CancelledError);
    ended = true;
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(module.enroll_count(), 0);
}

// A callback that calls its own module runs on the thread that holds the module's turn: such a
// call is refused (it would wait for its own end), and close() closes the port once the call
// that runs the callback has ended.
struct ReentryCase
{
    const char* name;
    bool backup; // from backup()'s progress, else from verify()'s prompt
    bool close;  // close(), else enroll_count()
};

class LibReentry : public ::testing::TestWithParam<ReentryCase>
{
};

TEST_P(LibReentry, IsRefusedOrClosesOnceTheCallHasEnded)
{
    const ReentryCase& c = GetParam();
    SimulatedPort sim;
    sim.Fill({1});
    sim.module.SetAutoFinger(5, 101);
    libtest::TempFolder dir;
    kelvane::Module module{sim.Path()};
    auto reenter = [&] {
        if (c.close)
            module.close();
        else
            module.enroll_count();
    };
    std::promise<std::string> outcome;
    std::thread caller([&] {
        try {
            if (c.backup)
                module.backup(dir / "b", [&](const kelvane::Progress&) { reenter(); });
            else
                module.verify(1, [&](const kelvane::Prompt&) { reenter(); });
            outcome.set_value("returned");
        } catch (const kelvane::UsageError& e) {
            outcome.set_value(e.what());
        }
    });
    std::future<std::string> ended = outcome.get_future();
    if (ended.wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: the call never ended: the module waits for itself\n", c.name);
        std::_Exit(1); // the caller's thread cannot be joined
    }
    caller.join();
    const std::string said = ended.get();
    if (c.close) {
        EXPECT_EQ(said, "returned");
        EXPECT_FALSE(module.is_open());
        EXPECT_THROW(module.enroll_count(), kelvane::UsageError);
    } else {
        EXPECT_NE(said.find("inside a callback of the same module"), std::string::npos) << said;
        EXPECT_EQ(module.enroll_count(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Callbacks, LibReentry,
                         ::testing::Values(ReentryCase{"backup_calls", true, false},
                                           ReentryCase{"backup_closes", true, true},
                                           ReentryCase{"verify_calls", false, false},
                                           ReentryCase{"verify_closes", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

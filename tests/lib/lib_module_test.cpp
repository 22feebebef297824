// kelvane::Module: opening and identifying, what info() says, closing, and the command names.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <kelvane/kelvane.hpp>

#include "protocol/Commands.h"
#include "support/LibTest.h"

namespace {

using libtest::SimulatedPort;

struct ModelCase
{
    const char* model;
    int templateSize;
    int slotCount;
};

class LibModuleModel : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(LibModuleModel, InfoSaysWhatTheModuleIs)
{
    const ModelCase& c = GetParam();
    SimulatedPort sim(c.model);
    sim.Fill({1, 2});
    kelvane::Module module{sim.Path()};
    const kelvane::Info info = module.info();
    EXPECT_EQ(info.device_name, c.model);
    EXPECT_EQ(info.model, c.model);
    EXPECT_EQ(info.template_size, c.templateSize);
    EXPECT_EQ(info.slot_count, c.slotCount);
    EXPECT_EQ(info.enroll_count, 2);
    EXPECT_EQ(module.enroll_count(), 2);
    EXPECT_EQ(info.security_level, sim.module.Settings().securityLevel);
    EXPECT_EQ(info.finger_timeout, sim.module.Settings().fingerTimeOut);
    ASSERT_TRUE(info.fw_version.has_value());
    EXPECT_NE(info.fw_version->find('.'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Models, LibModuleModel,
                         ::testing::Values(ModelCase{"KT06", 496, 3000}, ModelCase{"KT41", 810, 500},
                                           ModelCase{"PLX340T", 19968, 100}));

TEST(LibModule, InfoWithoutTheVersionQueryStillAnswers)
{
    SimulatedPort sim;
    sim.module.SetFault({sim::FaultKind::Unsupported, sim::FaultPhase::AnyPacket, 0x112, 0, true});
    kelvane::Module module{sim.Path()};
    const kelvane::Info info = module.info();
    EXPECT_FALSE(info.fw_version.has_value());
    EXPECT_EQ(info.model, "KT06");
}

TEST(LibModule, SimulatedPortsStartAModuleInProcess)
{
    kelvane::Module module{"sim:KT41"};
    EXPECT_EQ(module.info().model, "KT41");
    EXPECT_EQ(module.device().rfind("/dev/", 0), 0u) << module.device();
    EXPECT_EQ(kelvane::Module{"sim"}.info().model, "KT06");
}

TEST(LibModule, PortsThatCannotBeOpenedOrDoNotAnswerThrowPortError)
{
    try {
        kelvane::Module module{"/nonexistent/ttyUSB9"};
        FAIL() << "opened";
    } catch (const kelvane::PortError& e) {
        EXPECT_EQ(e.kind(), kelvane::ErrorKind::Port);
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    SimulatedPort sim;
    sim.module.SetFault({sim::FaultKind::Silence, sim::FaultPhase::AnyPacket, 0, 0, true});
    EXPECT_THROW(kelvane::Module{sim.Path()}, kelvane::PortError);
}

TEST(LibModule, BaudZeroFindsTheModulesRate)
{
    SimulatedPort sim("KT06", 57600);
    try {
        kelvane::Module module(sim.Path(), 115200);
        FAIL() << "opened";
    } catch (const kelvane::PortError& e) {
        // A silent module may be set to another rate: the message says how to find it.
        EXPECT_NE(std::string(e.what()).find("no answer at 115200 baud"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("baud=0"), std::string::npos) << e.what();
    }
    kelvane::Module module{sim.Path(), 0};
    EXPECT_EQ(module.enroll_count(), 0);
}

// The module's rates and no other, as the command line and the simulator take them: another
// is a usage error naming the rates, before any port is opened or module started.
TEST(LibModule, TakesTheModulesRatesAndNoOther)
{
    std::vector<std::uint32_t> rates(std::begin(g_BaudRateTable), std::end(g_BaudRateTable));
    rates.push_back(12345);
    for (const std::uint32_t rate : rates) {
        SCOPED_TRACE(rate);
        kelvane::SimulatorOptions options;
        options.baud = rate;
        if (IsModuleBaudRate(rate)) {
            EXPECT_EQ(kelvane::Module("sim", rate).enroll_count(), 0);
            kelvane::Simulator simulator(options);
            EXPECT_EQ(kelvane::Module(simulator.port(), rate).info().model, "KT06");
            continue;
        }
        try {
            kelvane::Module module("sim", rate);
            FAIL() << "opened";
        } catch (const kelvane::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(ModuleBaudRateList(" or ")), std::string::npos) << e.what();
        }
        EXPECT_THROW(kelvane::Simulator{options}, kelvane::UsageError);
    }
}

// A port the user may not use: the system's reason and how to be allowed, as the window and
// the command line say it. Run as root, the call runs in a child as nobody, whom the file's
// mode keeps out (root's rights would let it open).
TEST(LibModule, PermissionDeniedSaysHowToBeAllowed)
{
    libtest::TempFolder dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string device = dir / "ttyLOCKED";
    std::ofstream(device).close();
    ASSERT_EQ(chmod(device.c_str(), 0060), 0); // its group's members only, as a serial device
    const group* owner = getgrgid(getegid());
    ASSERT_NE(owner, nullptr);
    const std::string groupName = owner->gr_name;

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        std::string message = "opened";
        try {
            kelvane::Module module(device);
        } catch (const kelvane::PortError& e) {
            message = e.what();
        } catch (const std::exception& e) {
            message = std::string("not a PortError: ") + e.what();
        }
        [[maybe_unused]] const ssize_t n = write(pipeFds[1], message.data(), message.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    EXPECT_NE(message.find("sudo usermod -aG " + groupName + " $USER"), std::string::npos) << message;
    EXPECT_NE(message.find("log in again"), std::string::npos) << message;
}


// A rate the module cannot run at is the caller's mistake, found before any port is opened,
// and said with the rates there are (never as a bare error number of the port).
TEST(LibModule, ARateTheModuleLacksIsAUsageErrorBeforeAnyPortIsOpened)
{
    for (const char* port : {"sim", "/nonexistent/ttyUSB9"}) {
        for (const std::uint32_t baud : {1u, 12345u, 1000000u}) {
            try {
                kelvane::Module module{port, baud};
                ADD_FAILURE() << port << " opened at " << baud;
            } catch (const kelvane::UsageError& e) {
                const std::string said = e.what();
                for (const std::string& part : {std::to_string(baud), std::string("9600"), std::string("460800")})
                    EXPECT_NE(said.find(part), std::string::npos) << said;
                EXPECT_EQ(said.find("error "), std::string::npos) << said;
            }
        }
    }
}

// Models are named in any case; a name that is no model is refused with the models there are.
TEST(LibModule, SimulatedModelsAreNamedInAnyCase)
{
    EXPECT_EQ(kelvane::Module{"sim:kt41"}.info().model, "KT41");
    EXPECT_EQ(kelvane::Simulator{"plx290"}.model(), "PLX290");
    for (const std::string model : {"NOPE", "KT4", "kt41x"}) {
        try {
            kelvane::Module module{"sim:" + model};
            ADD_FAILURE() << model << " was taken";
        } catch (const kelvane::UsageError& e) {
            const std::string said = e.what();
            EXPECT_NE(said.find(model), std::string::npos) << said;
            EXPECT_NE(said.find("KT06, "), std::string::npos) << said;
        }
        EXPECT_THROW(kelvane::Simulator{model}, kelvane::UsageError);
    }
}

TEST(LibModule, ClosedAndMovedFromModulesRefuseCalls)
{
    SimulatedPort sim;
    kelvane::Module module{sim.Path()};
    kelvane::Module moved = std::move(module);
    EXPECT_THROW(module.enroll_count(), kelvane::UsageError);
    EXPECT_EQ(moved.enroll_count(), 0);
    moved.close();
    moved.close();
    EXPECT_FALSE(moved.is_open());
    EXPECT_THROW(moved.info(), kelvane::UsageError);
    EXPECT_TRUE(sim.module.WaitForHost(false, 10000)); // the port was given back
}

TEST(LibModule, EveryCommandIsFoundByItsTableName)
{
    int named = 0;
    for (int code = 0x100; code < 0x130; ++code) {
        const auto command = static_cast<kelvane::Command>(code);
        const std::string name = kelvane::command_name(command);
        if (name.empty())
            continue;
        ++named;
        EXPECT_EQ(kelvane::find_command(name), command) << name;
    }
    EXPECT_EQ(named, 28); // every command of the table without a data phase
    EXPECT_EQ(kelvane::find_command("0x128"), kelvane::Command::GetEnrollCount);
    EXPECT_FALSE(kelvane::find_command("read-template").has_value()); // a data phase: read_template()
    EXPECT_FALSE(kelvane::find_command("no-such-command").has_value());
}

} // namespace

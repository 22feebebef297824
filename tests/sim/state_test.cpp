// The state file: templates and settings outlive the module, as a real module keeps them in flash.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "sim/StateFile.h"
#include "sim/Template.h"
#include "support/SimHost.h"

using namespace simtest;

namespace {

class SimState : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kelvane-sim-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/module.state";
    }
    void TearDown() override
    {
        unlink(path.c_str());
        unlink((path + ".tmp").c_str());
        rmdir(dir.c_str());
    }
    sim::ModuleOptions Options(const std::string& name) const
    {
        sim::ModuleOptions options = SimHost::Quick(name);
        options.stateFile = path;
        return options;
    }
    std::string FileText() const
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string dir, path;
};

} // namespace

TEST_F(SimState, TemplatesAndSettingsOutliveTheModule)
{
    {
        SimHost host(Options("KT41"));
        ASSERT_TRUE(host.Connect());
        host.module.SetAutoFinger(5, 3);
        ASSERT_TRUE(host.Command(CMD_ENROLL_ONE_TIME, 4));
        ASSERT_TRUE(ReceiveAck(HostSession(), CMD_ENROLL_ONE_TIME));
        ASSERT_EQ(SimHost::Current(), Ok(4));
        for (auto [code, value] : {std::pair{CMD_SET_SECURITY_LEVEL, 2}, {CMD_SET_FINGER_TIME_OUT, 9},
                                   {CMD_SET_DUPLICATION_CHECK, 1}, {CMD_SET_BAUDRATE, 3},
                                   {CMD_SET_DEVICE_ID, 77}}) {
            ASSERT_TRUE(host.Command(code, value));
            ASSERT_TRUE(SimHost::Current().ok);
        }
    } // the module stops with its host

    SimHost host(Options("")); // no name given: the kept one
    ASSERT_TRUE(host.Connect());
    EXPECT_EQ(host.module.DeviceName(), "KT41");
    EXPECT_EQ(host.module.Settings().baudRate, 38400u); // Set BaudRate took effect on restart
    const std::pair<std::uint16_t, Answer> expected[] = {
        {CMD_GET_SECURITY_LEVEL, Ok(2)},   {CMD_GET_FINGER_TIME_OUT, Ok(9)},
        {CMD_GET_DUPLICATION_CHECK, Ok(1)}, {CMD_GET_DEVICE_ID, Ok(77)},
        {CMD_GET_ENROLL_COUNT, Ok(1)},
    };
    for (const auto& [code, answer] : expected) {
        ASSERT_TRUE(host.Command(code));
        EXPECT_EQ(SimHost::Current(), answer) << std::hex << code;
    }
    host.module.SetAutoFinger(5, 3);
    ASSERT_TRUE(host.Command(CMD_VERIFY, 4));
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_VERIFY));
    EXPECT_EQ(SimHost::Current(), Ok(4));
}

TEST_F(SimState, WrittenWhileTheModuleRuns)
{
    SimHost host(Options("KT06"));
    ASSERT_TRUE(host.Connect());
    host.module.EnrollFinger(12, 5);
    // Saved after a quiet moment, not only at the end, so that a killed simulator keeps it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (FileText().find("slot 12 ") == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(FileText().find("slot 12 "), std::string::npos);
}

TEST_F(SimState, AnotherModelRemakesTheFingersTemplates)
{
    {
        sim::SimulatedModule module(Options("KT06"));
        ASSERT_TRUE(module.EnrollFinger(7, 2));
        ASSERT_TRUE(module.EnrollFinger(2000, 3)); // beyond PLX290's 100 slots
        std::vector<std::uint8_t> damaged = module.FingerTemplate(4);
        damaged[20] ^= 0xFF;
        ASSERT_TRUE(module.StoreTemplate(8, damaged));
        ASSERT_TRUE(module.Start());
        module.Stop();
    }
    sim::SimulatedModule module(Options("PLX290"));
    EXPECT_EQ(module.OccupiedSlots(), std::vector<int>{7});
    EXPECT_EQ(module.TemplateAt(7), module.FingerTemplate(2));
    EXPECT_EQ(sim::TemplateFinger(module.TemplateAt(7)), 2);
}

TEST_F(SimState, AFileThatIsNotAStateFileIsRefused)
{
    {
        std::ofstream out(path);
        out << "something else\n";
    }
    sim::SimulatedModule module(Options("KT06"));
    std::string error;
    EXPECT_FALSE(module.Start(&error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(FileText(), "something else\n"); // left as it was
}

TEST_F(SimState, SavingNeverWritesThroughALinkBesideTheFile)
{
    // A link where a fixed temporary name would be: the file it points to is not touched, and
    // the state file becomes a file of its own.
    const std::string victim = dir + "/victim";
    {
        std::ofstream out(victim);
        out << "keep\n";
    }
    ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
    sim::StoredState state;
    state.settings.deviceName = "KT06";
    state.slots[3] = {1, 2, 3};
    std::string error;
    EXPECT_TRUE(sim::SaveState(path, state, &error)) << error;

    std::ifstream in(victim);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "keep\n");
    struct stat st{};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(FileText().find("slot 3 010203"), std::string::npos) << FileText();
    unlink(victim.c_str());
}

TEST_F(SimState, AFailedSaveIsReportedWithTheSystemsReason)
{
    const std::string missing = dir + "/gone/module.state";
    std::string error;
    EXPECT_FALSE(sim::SaveState(missing, sim::StoredState{}, &error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;

    // The running module tells of it in its log.
    sim::ModuleOptions options = Options("KT06");
    options.stateFile = missing;
    std::mutex mutex;
    std::vector<std::string> lines;
    sim::SimulatedModule module(options);
    module.SetLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    ASSERT_TRUE(module.Start());
    module.EnrollFinger(4, 2);
    auto reported = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& line : lines)
            if (line.find(missing) != std::string::npos)
                return true;
        return false;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!reported() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    module.Stop();
    EXPECT_TRUE(reported());
}

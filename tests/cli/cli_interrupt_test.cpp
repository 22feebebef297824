// Ctrl-C (and SIGTERM) while kelvane-cli waits for a finger: the module is told to stop
// waiting (FP CANCEL), the run ends with 130, and no file, whole or partial, is left.
#include <gtest/gtest.h>

#include <signal.h>

#include "support/Processes.h"

using namespace clitest;

namespace {

struct InterruptRow
{
    const char* name;
    std::vector<std::string> setup;
    std::vector<std::string> args; // {OUT}: an empty folder
    const char* commandPacket;     // the command as the module logs it
    int signal;
};

std::ostream& operator<<(std::ostream& out, const InterruptRow& row)
{
    return out << row.name;
}

class InterruptTest : public ::testing::TestWithParam<InterruptRow>
{
};

TEST_P(InterruptTest, FingerWaitEndsWithCancelAndNoFile)
{
    const InterruptRow& row = GetParam();
    TempFolder dir, out;
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    for (const std::string& command : row.setup)
        sim.Say(command);
    std::vector<std::string> args{"--port", sim.Link()};
    for (std::string arg : row.args)
        args.push_back(arg.rfind("{OUT}", 0) == 0 ? out.Path() + arg.substr(5) : arg);

    Process cli(BuildProgram("kelvane-cli"), args, {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog(std::string("host> 55 AA ") + row.commandPacket)) << sim.Log();
    cli.Signal(row.signal);
    EXPECT_EQ(cli.Wait(20000), 130) << cli.Out() << cli.Err();
    EXPECT_TRUE(sim.WaitForLog("host> 55 AA 30 01")) << "no FP CANCEL\n" << sim.Log();
    EXPECT_NE(cli.Err().find("Interrupted."), std::string::npos) << cli.Err();
    EXPECT_TRUE(FolderContent(out.Path()).empty());
}

const InterruptRow kRows[] = {
    {"image_png", {}, {"image", "{OUT}/finger.png"}, "2C 01", SIGINT},
    {"image_bmp", {}, {"image", "{OUT}/finger.bmp"}, "2C 01", SIGINT},
    {"feature_data", {}, {"send", "get-feature-data-of-captured-fp", "{OUT}/f.fpt"}, "1A 01", SIGINT},
    {"enroll", {}, {"enroll", "3"}, "03 01", SIGINT},
    {"verify_terminated", {"enroll 3 1"}, {"verify", "3"}, "01 01", SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Cli, InterruptTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A backup stops between templates and leaves nothing that could be taken for a backup: no
// folder, no gathered files, and a message saying how far it got.
TEST(CliInterrupt, BackupStopsBetweenTemplatesAndLeavesNoFolder)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--pace"});
    for (int slot = 1; slot <= 60; ++slot)
        sim.Say("enroll " + std::to_string(slot) + " " + std::to_string(slot));
    Process cli(BuildProgram("kelvane-cli"), {"--port", sim.Link(), "backup", dir / "b"}, {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog("host> 55 AA 0A 01", 3)) << sim.Log(); // the third Read Template
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(20000), 130) << cli.Out() << cli.Err();

    for (const auto& [name, bytes] : FolderContent(dir.Path()))
        EXPECT_TRUE(name.rfind("ttySIM", 0) == 0) << name << " was left";
    EXPECT_NE(cli.Err().find("Backup incomplete: "), std::string::npos) << cli.Err();
    EXPECT_NE(cli.Err().find(" of 60 templates read; " + (dir / "b") + " was not written (Interrupted.)"),
              std::string::npos)
        << cli.Err();
}

} // namespace

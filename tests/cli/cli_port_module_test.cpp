// The port list comes from a module kelvane-cli opens only to list ports: a run that names its
// port does without it, a missing or broken one fails with one line, and the installed folder
// layout finds it. Each case runs a copy of the program in a folder of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/Processes.h"

namespace {

using namespace clitest;
namespace fs = std::filesystem;

enum class Module { None, Garbage, Beside, Installed };

struct ModuleCase
{
    const char* what;
    Module module;
    std::vector<std::string> args; // "LINK" stands for a simulated module's link
    int code;
    const char* says; // in standard output, or in the one line of standard error
};

// bin/kelvane-cli and the module where the case puts it: beside the program, or in the
// library folder's kelvane/ as installed.
std::string Install(const TempFolder& dir, Module module)
{
    fs::create_directories(dir / "bin");
    fs::copy_file(BuildProgram("kelvane-cli"), dir / "bin/kelvane-cli");
    const std::string built = BuildProgram("kelvane-ports.so");
    if (module == Module::Garbage)
        std::ofstream(dir / "bin/kelvane-ports.so") << "not a shared object\n";
    if (module == Module::Beside)
        fs::copy_file(built, dir / "bin/kelvane-ports.so");
    if (module == Module::Installed) {
        // Where the build's install rules put it, as seen from the program's folder (the
        // library folder may be a multiarch one: ../lib/x86_64-linux-gnu/kelvane).
        const char* fromBin = std::getenv("KELVANE_TEST_PORT_MODULE_DIR");
        const fs::path folder = fs::path(dir / "bin") / (fromBin ? fromBin : "../lib/kelvane");
        fs::create_directories(folder);
        fs::copy_file(built, folder / "kelvane-ports.so");
    }
    return dir / "bin/kelvane-cli";
}

class PortModuleTest : public ::testing::TestWithParam<ModuleCase>
{
};

TEST_P(PortModuleTest, RunsWithTheModuleItNeeds)
{
    const ModuleCase& c = GetParam();
    TempFolder dir;
    const std::string program = Install(dir, c.module);
    SimProcess sim(dir.Path(), "ttySIM");
    std::vector<std::string> args = c.args;
    for (std::string& arg : args)
        if (arg == "LINK")
            arg = sim.Link();
    Process cli(program, args, {"LANG=C", "LC_ALL=", "LANGUAGE=", "KELVANE_PORT=", "KELVANE_BAUD="});
    const int code = cli.Wait(120000);
    EXPECT_EQ(code, c.code) << c.what << "\n" << cli.Out() << cli.Err();
    if (code == 0) {
        EXPECT_NE(cli.Out().find(c.says), std::string::npos) << c.what << ": " << cli.Out();
    } else {
        EXPECT_NE(cli.Err().find(c.says), std::string::npos) << c.what << ": " << cli.Err();
        EXPECT_EQ(std::count(cli.Err().begin(), cli.Err().end(), '\n'), 1) << c.what << ": " << cli.Err();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PortModuleTest,
    ::testing::Values(
        ModuleCase{"ports, module beside", Module::Beside, {"ports"}, 0, "sim  Simulated module"},
        ModuleCase{"ports, module installed", Module::Installed, {"ports"}, 0, "sim  Simulated module"},
        ModuleCase{"ports, no module", Module::None, {"ports"}, 3, "kelvane-ports.so is not installed"},
        ModuleCase{"ports, broken module", Module::Garbage, {"ports"}, 3, "Cannot list the serial ports: "},
        ModuleCase{"no port given, no module", Module::None, {"info"}, 3, "Cannot list the serial ports"},
        ModuleCase{"no port given, broken module", Module::Garbage, {"--json", "info"}, 3, "Cannot list the serial ports"},
        ModuleCase{"a port by path, no module", Module::None, {"--port", "LINK", "info"}, 0, "Device name KT06"},
        ModuleCase{"the simulated module, broken module", Module::Garbage, {"--port", "sim", "info"}, 0, "Device name KT06"},
        ModuleCase{"a port by name, no module", Module::None, {"--port", "ttyKELVANE-NONE", "info"}, 3,
                   "ttyKELVANE-NONE"}));

} // namespace

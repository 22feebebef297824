#include "cli/SystemPorts.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/PortListModule.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// Where the module may be: beside the program (the build tree), then the installed library
// folder, found from the program's own place (KELVANE_PORT_MODULE_DIR is relative to bin/).
std::vector<fs::path> ModuleCandidates()
{
    std::error_code error;
    const fs::path programDir = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error)
        return {};
    return {programDir / KELVANE_PORT_MODULE_FILE,
            (programDir / KELVANE_PORT_MODULE_DIR / KELVANE_PORT_MODULE_FILE).lexically_normal()};
}

struct LoadedModule
{
    KelvaneListSerialPorts list = nullptr;
    std::string problem; // why list is nullptr
};

// Opens the first candidate there is. The module stays loaded to the end of the run: Qt's
// state in it is not made to be unloaded.
LoadedModule LoadModule()
{
    const std::string failed = "Cannot list the serial ports: ";
    std::string looked;
    for (const fs::path& candidate : ModuleCandidates()) {
        std::error_code ignored;
        if (!fs::exists(candidate, ignored)) {
            looked += (looked.empty() ? "" : ", ") + candidate.string();
            continue;
        }
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* reason = ::dlerror();
            return {nullptr, failed + (reason ? reason : candidate.string() + " does not load")};
        }
        auto list = reinterpret_cast<KelvaneListSerialPorts>(::dlsym(module, KELVANE_PORT_MODULE_ENTRY));
        if (!list)
            return {nullptr, failed + candidate.string() + " has no " KELVANE_PORT_MODULE_ENTRY};
        return {list, {}};
    }
    return {nullptr, failed + KELVANE_PORT_MODULE_FILE " is not installed (looked for " + looked + ")"};
}

const LoadedModule& Module()
{
    static const LoadedModule module = LoadModule();
    return module;
}

} // namespace

Failure ListSystemPorts(std::vector<SystemPort>* ports)
{
    ports->clear();
    const LoadedModule& module = Module();
    if (!module.list)
        return Fail(EXIT_PORT, module.problem);
    module.list(
        [](void* context, const KelvanePortFacts* port) {
            static_cast<std::vector<SystemPort>*>(context)->push_back(
                {port->name, port->description, port->manufacturer, port->serialNumber, port->vidPid,
                 port->adapter != 0});
        },
        ports);
    return {};
}

int PreferredPortIndex(const std::vector<SystemPort>& ports)
{
    // On-board ports are listed but not chosen: most of them have nothing attached.
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (ports[i].adapter)
            return int(i);
    return -1;
}

} // namespace cli

// A small host program on libkelvane: opens a module, says what it is, enrols a finger into a
// free slot, verifies and identifies it, backs the module up and clears the slot again.
//
//   door_check [PORT] [BACKUP_DIR]      PORT: /dev/ttyUSB0, ttyUSB0, or sim (the default)
//
// Built against the installed package, with CMake (CMakeLists.txt beside it) or pkg-config:
//   c++ -std=c++17 door_check.cpp $(pkg-config --cflags --libs kelvane) -o door_check
#include <kelvane/kelvane.hpp>

#include <cstdio>
#include <string>

namespace {

void ShowPrompt(const kelvane::Prompt& prompt)
{
    std::printf("  %s\n", prompt.text.c_str());
}

int Run(const std::string& port, const std::string& backupDir)
{
    kelvane::Module module{port};
    const kelvane::Info info = module.info();
    std::printf("%s (model %s, F/W %s): %d of %d slots used\n", info.device_name.c_str(),
                info.model.c_str(), info.fw_version.value_or("?").c_str(), info.enroll_count,
                info.slot_count);

    const int slot = module.send(kelvane::Command::GetEmptyId).dat;
    std::printf("Enrolling into slot %d:\n", slot);
    module.enroll(slot, ShowPrompt);
    const bool same = module.verify(slot, ShowPrompt);
    const std::optional<int> found = module.identify(ShowPrompt);
    std::printf("verify: %s, identify: slot %d\n", same ? "match" : "no match", found.value_or(0));

    if (!backupDir.empty()) {
        const kelvane::BackupResult backup = module.backup(backupDir, [](const kelvane::Progress& p) {
            std::printf("  backup %d/%d\n", p.done, p.total);
        });
        std::printf("backed up %zu templates into %s\n", backup.slots.size(), backup.folder.c_str());
    }
    module.clear(slot);
    return same && found == slot ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string port = argc > 1 ? argv[1] : "sim";
    const std::string backupDir = argc > 2 ? argv[2] : "";
    const kelvane::Version version = kelvane::version();
    std::printf("libkelvane %d.%d.%d (built with %s)\n", version.major, version.minor, version.patch,
                KELVANE_VERSION_STRING);
    try {
        return Run(port, backupDir);
    } catch (const kelvane::Error& e) {
        std::fprintf(stderr, "door_check: %s (%s)\n", e.what(), kelvane::error_kind_name(e.kind()));
        return 2;
    }
}

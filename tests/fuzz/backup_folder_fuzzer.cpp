// Fuzzes what a backup folder can hold through the checks a restore runs before it touches the
// module (ops::LoadBackupFolder): file names, file sizes and contents, and the manifest's text.
//
// Input: model, flags (bit 0: --force, bit 1: no manifest, bit 2: the manifest is the fuzzer's
// text, else a valid manifest of the files, bit 3: spoil one file after the manifest), entry
// count, then per entry: a name kind, a number (2), a size (2); then the manifest text (bit 2).
//
// Besides the sanitizers' checks: a folder taken is a set the module can be written from (slots
// in 1 .. its highest, in order, each once, each record of a length the bulk write takes, the
// module's record exactly unless forced), and with a manifest, every record hashes as listed.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ops/BackupFolder.h"
#include "ops/Manifest.h"
#include "ops/ModelTable.h"
#include "ops/TemplateSize.h"
#include "ops/Templates.h"
#include "protocol/Session.h"
#include "support/FuzzInput.h"

namespace {

std::string g_folder;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "backup_folder_fuzzer: %s\n", what);
        std::abort();
    }
}

void Empty(const std::string& folder)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// An entry's name: the slot's own, an odd number of digits, or no template name at all.
std::string EntryName(std::uint8_t kind, std::uint16_t number)
{
    char name[32];
    switch (kind % 4) {
    case 0: std::snprintf(name, sizeof name, "%04u.fpt", number); break;
    case 1: std::snprintf(name, sizeof name, "%05u.fpt", number); break;
    case 2: std::snprintf(name, sizeof name, "%u%u.fpt", number, number); break;
    default: std::snprintf(name, sizeof name, "%04u.txt", number); break;
    }
    return name;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/kelvane-backup-fuzz-XXXXXX";
    Require(::mkdtemp(pattern) != nullptr, "no scratch folder");
    g_folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    ModuleSession session;
    ops::ApplyModel(session, FUZZ_MODELS[in.Byte() % FUZZ_MODEL_COUNT]);
    const std::uint8_t flags = in.Byte();
    const bool force = flags & 1;
    const int entries = in.Byte() % 8;

    Empty(g_folder);
    ops::Manifest manifest;
    manifest.templateSize = session.nTemplateSize;
    for (int i = 0; i < entries; ++i) {
        const std::uint8_t kind = in.Byte();
        const std::uint16_t number = in.Word();
        const std::size_t length = in.Word() % (TEMPLATE_BUF_SIZE + 16);
        std::vector<std::uint8_t> bytes(length, static_cast<std::uint8_t>(kind));
        const std::string name = EntryName(kind, number);
        std::ofstream(g_folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
        if (kind % 4 == 0)
            manifest.files.push_back({name, number, length, ops::Sha256Hex(bytes.data(), length)});
    }
    if (!(flags & 2)) {
        std::string text = ops::ManifestText(manifest);
        if (flags & 4)
            text.assign(reinterpret_cast<const char*>(in.Rest()), in.RestSize());
        std::ofstream(ops::ManifestPath(g_folder), std::ios::binary) << text;
    }
    if ((flags & 8) && !manifest.files.empty())
        std::ofstream(g_folder + "/" + manifest.files[0].name, std::ios::app) << 'x';

    ops::TemplateSet set;
    ops::FileProblem problem;
    ops::Manifest read;
    if (!ops::LoadBackupFolder(session, g_folder, force, &set, &problem, &read)) {
        Require(problem.kind != ops::FileProblemKind::None, "refused without a problem");
        return 0;
    }
    const bool hasManifest = ::access(ops::ManifestPath(g_folder).c_str(), F_OK) == 0;
    Require(hasManifest || force, "a folder without a manifest taken without --force");
    int last = 0;
    for (const ops::StoredTemplate& stored : set) {
        Require(stored.slot > last && stored.slot <= session.nMaxTemplateNo, "slot out of order or range");
        last = stored.slot;
        Require(ops::FitsBulkRecord(session, stored.record.size()), "a record the bulk write refuses");
        Require(force || stored.record.size() == ops::RecordSize(session), "a record of another size");
        if (hasManifest) {
            bool listed = false;
            for (const ops::ManifestFile& file : read.files)
                listed = listed || (file.slot == stored.slot &&
                                    file.sha256 == ops::Sha256Hex(stored.record.data(), stored.record.size()));
            Require(listed, "a record the manifest does not vouch for");
        }
    }
    return 0;
}

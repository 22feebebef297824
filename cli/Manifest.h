// manifest.json of a backup folder: what the module was, and each template file's name, slot,
// size and SHA-256, so that a restore can tell a changed, missing or foreign file before it
// clears anything.
//
//   {"format":"kelvane-backup","version":1,"device_name":"KT06","model":"KT06",
//    "template_size":496,"count":2,"created_utc":"2024-05-01T09:30:00Z",
//    "files":[{"name":"0001.fpt","slot":1,"size":498,"sha256":"..."}, ...]}
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/ExitCode.h"

namespace cli {

constexpr const char* MANIFEST_NAME = "manifest.json";

struct ManifestFile
{
    std::string name; // "0001.fpt"
    int slot = 0;
    std::uint64_t size = 0;
    std::string sha256; // lower-case hex
};

struct Manifest
{
    std::string deviceName; // as the module reported it
    std::string model;
    int templateSize = 0;
    std::string createdUtc;
    std::vector<ManifestFile> files;
};

// Reads a whole template file and hashes it. False with the reason in *error.
bool HashTemplateFile(const std::string& path, ManifestFile* file, std::string* error);

// Writes folder/manifest.json whole or not at all (a temporary file renamed into place), with
// one entry per slot, each file hashed as it lies on disk now. Entries are written one by one,
// so that a database of thousands of templates costs no memory.
Failure WriteManifest(const std::string& folder, const Manifest& header,
                      const std::vector<int>& numbers);

// Reads and checks the form of a manifest. A file failure (EXIT_FILE) when it cannot be read
// or is not a manifest.
Failure ReadManifest(const std::string& path, Manifest* manifest);

std::string ManifestPath(const std::string& folder);

} // namespace cli

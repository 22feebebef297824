// manifest.json of a backup folder: what the module was, and each template file's name, slot,
// size and SHA-256, so that a restore can tell a changed, missing or foreign file before it
// touches the module. It is written last: a folder whose manifest says "complete" holds every
// template the module held when it was read.
//
//   {"format":"kelvane-backup","version":2,"complete":true,"device_name":"KT06","model":"KT06",
//    "template_size":496,"count":2,"created_utc":"2024-05-01T09:30:00Z",
//    "files":[{"name":"0001.fpt","slot":1,"size":498,"sha256":"..."}, ...],
//    "not_saved":[{"slot":7,"reason":"..."}],
//    "not_covered":["0004.fpt", ...]}
//
// Version 1 (no "complete", no "not_saved") was written only after every slot had been read,
// and reads as complete. "not_covered" names the numbered files that were in the folder besides
// the backup's own (the window's Upload All writes into any folder); a manifest that names one
// is not complete. Older version 2 manifests lack it: none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ops {

constexpr const char* MANIFEST_NAME = "manifest.json";
constexpr std::size_t MANIFEST_LIMIT = 64u << 20; // the longest manifest read: far beyond 65535 entries

struct ManifestFile
{
    std::string name; // "0001.fpt"
    int slot = 0;
    std::uint64_t size = 0;
    std::string sha256; // lower-case hex
};

struct ManifestGap
{
    int slot = 0;
    std::string reason;
};

struct Manifest
{
    bool complete = true; // every template the module held is in files
    std::string deviceName; // as the module reported it
    std::string model;
    int templateSize = 0;
    std::string createdUtc;
    std::vector<ManifestFile> files;
    std::vector<ManifestGap> notSaved; // the slots the module held but would not give
    // Numbered files of the folder that are no part of the backup ("0004.fpt"), in name order.
    std::vector<std::string> notCovered;
};

// SHA-256 of bytes as lower-case hex.
std::string Sha256Hex(const std::uint8_t* bytes, std::size_t count);

// "0001.fpt": the name of slot's file inside a folder.
std::string TemplateFileName(int slot);

// "0001.fpt", "12345.fpt", "0000.fpt": digits, then ".fpt" (a numbered name, whether or not a
// slot of the module).
bool IsNumberedFileName(const std::string& name);

// folder + "/manifest.json".
std::string ManifestPath(const std::string& folder);

// The manifest's text (created_utc is set to now when empty).
std::string ManifestText(const Manifest& manifest);

// Writes folder/manifest.json whole or not at all (a temporary file, flushed to disk, renamed
// into place, the folder flushed after the rename). False with the reason in *error.
bool WriteManifest(const std::string& folder, const Manifest& manifest, std::string* error);

// Parses a manifest's text and checks its form: every field there with its type, each file
// named after its slot, no slot twice, count equal to the files, each file not covered a
// numbered name the files do not hold, and none when it says complete. False with what is
// wrong in *error.
bool ParseManifest(const std::string& text, Manifest* manifest, std::string* error);

} // namespace ops

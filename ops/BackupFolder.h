// A backup folder read for a restore: every check runs, and every file is read once into
// memory, before anything is sent to the module. What is written afterwards is exactly the
// bytes that were checked, whatever happens to the folder meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ops/Bulk.h"
#include "ops/Manifest.h"

struct ModuleSession;

namespace ops {

// One template of a backup: its slot and its file's bytes.
struct StoredTemplate
{
    int slot = 0;
    std::vector<std::uint8_t> record;
};
using TemplateSet = std::vector<StoredTemplate>; // in slot order, no slot twice

// Reads folder into *set for the module of session, checking in this order (the first problem
// found goes into *problem, false):
//  - the folder can be read, and every numbered file in it is a template number of the module
//    (ScanNumberedFiles);
//  - every numbered file is a regular file that can be read, of a length Download All takes;
//  - there is a numbered file or a manifest (an empty folder is a mistyped one);
//  - unless force: every file is exactly the module's record (a file of another model would go
//    out cut to this module's record);
//  - there is a manifest.json; it can be read, it says the backup is complete, its template
//    size is the module's (the last three not checked with force: a folder without a manifest,
//    such as one of another tool, or a backup that is not whole, is taken only with force; a
//    template size smaller than the module's is refused also with force). A manifest of
//    another template size is told first, naming both models, before the files' sizes;
//    a backup not whole only for the numbered files beside it that its manifest names as no
//    part of it is NotCovered, naming the first;
//  - when there is a manifest: every file it lists is there with its size and SHA-256, and no
//    other numbered file is but those it names as not covered, which are left out of *set
//    (also with force).
// *manifest receives the manifest when there is one.
bool LoadBackupFolder(const ModuleSession& session, const std::string& folder, bool force,
                      TemplateSet* set, FileProblem* problem, Manifest* manifest = nullptr);

enum class SmallFileStatus
{
    Ok,
    NotRegularFile, // a folder, a FIFO, a device, a symbolic link
    Unreadable,     // *error holds the system's reason
    TooLong,        // longer than the limit; *length holds its length
};

// Reads a regular file of at most limit bytes whole, without following a link at its name and
// without waiting on a FIFO.
SmallFileStatus ReadSmallFile(const std::string& path, std::size_t limit, std::string* text,
                              std::string* error, std::uint64_t* length = nullptr);

} // namespace ops

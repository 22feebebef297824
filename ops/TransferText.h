// The words of a backup, restore or copy that did not run to its end: how far it got, what the
// module (or the folder) holds now, and how to finish. Worded from the string table for the
// command line and the library alike.
#pragma once

#include <cstddef>
#include <string>

#include "ops/Backup.h"
#include "ops/Restore.h"

namespace ops {

// Whose templates a restore writes: a backup's (restore) or another module's (copy); the words
// name it.
enum class TemplateSource
{
    Backup,
    Module,
};

// A restore or copy whose result.outcome is not Done, in the phase it ended in: "Restore
// stopped after 23 of 60 templates (slots 1-23 written): <why> The module's other templates
// are untouched; run the same restore again to finish.", or stopped in the read-back or the
// removal. setSize: the templates of the set; why: the reason, on one line. Slots outside the
// set that the writing cleared for a finger that moved are named.
std::string DescribeRestoreStop(const RestoreResult& result, std::size_t setSize, const std::string& why,
                                TemplateSource source);

// A template of the set not written because the module holds the same finger in a slot the
// backup could not save (RestoreOptions::keep), and how to go on.
std::string DescribeDuplicateKept(const DuplicateKept& duplicate);

// A backup that was not put in place: how far the reading got, and the first file the disk
// refused when it refused one; why: the reason otherwise, on one line.
std::string DescribeBackupNotWritten(const BackupResult& backup, const std::string& folder,
                                     const std::string& why);

} // namespace ops

// The folder a backup goes into, made ready before the module is read: BackupToFolder takes a
// folder that is absent or holds no backup, inside a parent that exists.
#pragma once

#include <string>

namespace ops {

// Makes folder's missing parents (readable by the owner only: templates are biometric data) and
// checks that folder is absent, or a folder without numbered template files and without
// manifest.json (a second backup would mix with the first), and that the backup can be written
// there (not a read-only file system, a folder the user may write). False with the reason,
// worded from the string table, in *problem.
bool PrepareBackupTarget(const std::string& folder, std::string* problem);

} // namespace ops

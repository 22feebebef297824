// A backup of the whole template database into a folder that is whole or not there at all.
//
// The records are gathered in a private folder beside the target (".<name>.partial-XXXXXX",
// readable by the owner only), written and flushed beside the transfer (RecordWriter); when
// every slot has been read and every record is on disk, the manifest is written last, and the
// gathered folder takes the target's place in one rename (into a target that holds other
// files, the template files are moved in one by one and the manifest after them; a target that
// is the root of another file system, or whose parent takes no new entry, gets the private
// folder inside it, ".partial-XXXXXX", and its files moved in the same way). A backup that
// stops or fails part-way removes what it gathered and leaves the target as it was, so no
// folder of numbered files without its manifest is left to be taken for a whole backup.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "ops/Bulk.h"
#include "ops/Manifest.h"
#include "ops/RecordWriter.h"

struct ModuleSession;

namespace ops {

struct BackupOptions
{
    std::string deviceName; // the name the module reported, for the manifest
    // The private folder was made (path), and later removed or put in place (empty path): a
    // caller that may end abruptly removes it itself meanwhile.
    std::function<void(const std::string& path)> onStage;
    // Put in place only when every template was saved (an export of a store's templates); a
    // module's backup also keeps the templates it could read, under a manifest that says so.
    bool wholeOnly = false;
};

struct BackupResult
{
    BulkResult read;        // the reading: outcome, templates saved and not saved
    int nRead = 0;          // templates the module gave, saved or not
    // The first template file the disk refused (n 0: none): written, flushed or put in place in
    // the private folder, which holds nothing else, so the disk (full, read-only, failing) is
    // why. The backup is then not whole.
    RecordWriter::Failure diskRefused;
    bool published = false; // folder now holds the whole backup with its manifest
    // Why the gathered backup could not be flushed or put in place (the system's words, with
    // what failed); empty when it was, or when the reading itself ended it.
    std::string folderError;
    Manifest manifest; // as written (published only)
};

// Where a backup's records come from: hands each one to sink, as ReadAllTemplates does, and
// says how it ended and which templates were kept or not.
using RecordSource = std::function<BulkResult(const RecordSink& sink)>;

// The records of source (a module's, a store's) into folder as described above. Once source
// ended Done, describe fills the manifest's head (device name, model, template size); the files
// and what was not saved are filled in already. The same rules for folder as BackupToFolder.
BackupResult GatherBackup(const std::string& folder, const BackupOptions& options,
                          const RecordSource& source, const std::function<void(Manifest&)>& describe);

// ReadAllTemplates into folder as described above. folder must be absent, or a folder that
// holds no numbered file and no manifest (the caller's check); its parent must exist.
BackupResult BackupToFolder(ModuleSession& session, const std::string& folder,
                            const BackupOptions& options, const BulkCallback& onStep,
                            const std::atomic<bool>* stop, const BulkHooks& hooks = {});

} // namespace ops

/*
 * Turns a RestoreResult or BackupResult that ended early into one message from the string table.
 * It uses FormatStr, or FormatCountStr when a count steers the wording. The phase reached picks
 * the string, and TemplateSource picks between the copy wording and the restore wording.
 */
#include "ops/TransferText.h"

#include <cstring>

#include "ops/Describe.h"
#include "ops/Manifest.h"
#include "res/ResourceIds.h"

namespace ops {

namespace {

// Widens a size to the long long that FormatCountStr takes as its count.
long long Count(std::size_t count)
{
    return static_cast<long long>(count);
}

} // namespace

std::string DescribeRestoreStop(const RestoreResult& result, std::size_t setSize, const std::string& why,
                                TemplateSource source)
{
    // Every string below comes in an IDS_COPY_ variant and an IDS_RESTORE_ variant; this flag
    // picks one.
    const bool copy = source == TemplateSource::Module;
    const int written = static_cast<int>(result.written.size());
    switch (result.phase) {
    case RestorePhase::Writing: {
        // With nothing written, only the reason is given. Otherwise the arguments are the set size
        // as the count, then written, the set size, the written slots and the reason: 23 of 60
        // gives (60, 23, 60, slots, why).
        std::string text =
            result.written.empty()
                ? FormatStr(copy ? IDS_COPY_STOPPED_FIRST : IDS_RESTORE_STOPPED_FIRST, why.c_str())
                : FormatCountStr(copy ? IDS_COPY_STOPPED : IDS_RESTORE_STOPPED, Count(setSize), written,
                                 static_cast<int>(setSize), SlotList(result.written).c_str(), why.c_str());
        // Slots outside the set cleared for a finger that moved: not untouched.
        if (!result.removed.empty())
            text += " " + FormatCountStr(IDS_DUPLICATES_CLEARED, Count(result.removed.size()),
                                         SlotList(result.removed).c_str());
        return text;
    }
    case RestorePhase::Verifying: {
        // Everything compared so far, whether equal or not: 25 equal plus 2 mismatched out of 40
        // written gives 27 read back of 40.
        const int readBack = static_cast<int>(result.equal.size() + result.mismatched.size());
        return FormatCountStr(copy ? IDS_COPY_STOPPED_READ_BACK : IDS_RESTORE_STOPPED_READ_BACK, written,
                              readBack, written, why.c_str());
    }
    // Removing has no case of its own: it leaves the switch and takes the removal string below,
    // with the count of slots removed so far.
    case RestorePhase::Removing:
        break;
    }
    return FormatStr(copy ? IDS_COPY_STOPPED_REMOVING : IDS_RESTORE_STOPPED_REMOVING,
                     static_cast<int>(result.removed.size()), why.c_str());
}

std::string DescribeDuplicateKept(const DuplicateKept& duplicate)
{
    // heldIn fills two placeholders of the string, so it is passed twice.
    return FormatStr(IDS_DUPLICATE_IN_KEPT_SLOT, duplicate.slot, duplicate.heldIn, duplicate.heldIn);
}

std::string DescribeBackupNotWritten(const BackupResult& backup, const std::string& folder,
                                     const std::string& why)
{
    const BulkResult& read = backup.read;
    // A nonzero n names the file the disk refused. An errno value, when one was kept, is worded by
    // strerror; otherwise the stored reason text is used.
    if (backup.diskRefused.n != 0) {
        const std::string file = TemplateFileName(backup.diskRefused.n);
        const std::string reason = backup.diskRefused.error != 0 ? std::strerror(backup.diskRefused.error)
                                                                 : backup.diskRefused.reason;
        return FormatCountStr(IDS_BACKUP_DISK_REFUSED, read.nEnrolled, backup.nRead, read.nEnrolled,
                              static_cast<int>(read.moved.size()), file.c_str(), reason.c_str(), folder.c_str());
    }
    if (read.nEnrolled < 0 && !backup.folderError.empty())
        return why; // the private folder could not be made: the module was not asked
    // A negative nEnrolled means the enrolled count was never read. Here the folder exists, so the
    // message names the folder with the reason.
    if (read.nEnrolled < 0)
        return FormatStr(IDS_BACKUP_NOT_COUNTED, folder.c_str(), why.c_str());
    // The count was read but not every template was: nEnrolled with the number moved so far.
    return FormatCountStr(IDS_BACKUP_INCOMPLETE, read.nEnrolled, static_cast<int>(read.moved.size()),
                          read.nEnrolled, folder.c_str(), why.c_str());
}

} // namespace ops

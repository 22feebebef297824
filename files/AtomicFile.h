// Writing a file so that its name shows the old content or the whole new one, never a part:
// shared by template, bitmap and PNG files, backups and the simulator's state file.
//
// No Qt and no dialog here; callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>

// Whether anything (a file, a folder, a FIFO, a dangling symbolic link) stands at path; true
// also when that cannot be told (an I/O error), so that such a name is not taken as free.
bool PathIsTaken(const std::string& path);

// Why a CAtomicFileWriter could not write path, as far as can be told without writing: something
// other than a regular file at the name, or no folder to create it in (missing, not a folder, not
// writable), in the words Open would use; empty when the name can take the file.
std::string WhyNotWritable(const std::string& path);

// What a writer flushes: the file's bytes always, before it is renamed into place.
// Immediate: the folder is flushed too (the rename itself is on disk) before the call returns.
// Deferred: the caller flushes the folder once with FlushFolder after a batch.
enum class FileFlush { Immediate, Deferred };

// Flushes everything written to the file system that holds folder; false when that fails.
bool FlushFolder(const std::string& folder);

// Writes one file in pieces and puts it in place only on Commit.
//
// The bytes go to a new temporary file in the same folder (created exclusively, never through a
// symbolic link), which Commit flushes to disk and renames over the target. The target itself
// is never opened: only a free name or a regular file is replaced. Anything else at the name (a
// FIFO, a device such as /dev/full, a folder, a symbolic link, which is not followed) is left
// as it is and the write fails with "not a regular file"; the name is looked at on Open and
// again just before the rename. A new file is readable by its owner only (0600: templates and
// images are biometric data); a replaced file keeps its mode and, where the system allows, its
// owner and group. Dropping the writer without Commit removes the temporary file.
class CAtomicFileWriter
{
public:
    CAtomicFileWriter() = default;
    ~CAtomicFileWriter();
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    bool Open(const std::string& path);
    bool Write(const void* data, std::size_t count); // all count bytes, or false
    bool Commit(); // flush, close, look at the name, rename; false when any step failed
    // Flushes the bytes to disk now; Commit then only puts the file in place. Writers flushed
    // one after another share the file system's journal commit, where a Commit each would make
    // one commit a file. A failure is Commit's to report.
    void Flush();
    // Starts writing the bytes out without waiting for them, so that a later Commit finds them
    // on their way (or on disk) already.
    void StartFlush();
    void SetFlush(FileFlush flush) { m_flush = flush; }
    void Abort();  // drops the temporary file; the target is untouched

    // The system's reason for the first failure, empty when none; its error number (0 when the
    // failure was no system error, such as something other than a regular file at the name).
    const std::string& ErrorText() const { return m_error; }
    int ErrorNumber() const { return m_errorNumber; }

private:
    bool Fail(const char* what, int err);
    bool FailText(const std::string& text);
    // False (failed) when something other than a regular file stands at m_path.
    bool CheckTarget(struct stat* pTarget, bool* pExists);

    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_failed = false;
    bool m_flushed = false; // Flush has run: the bytes are on disk
    FileFlush m_flush = FileFlush::Immediate;
    std::string m_error;
    int m_errorNumber = 0;
};

// Template files (.fpt) and the file writing shared by template and bitmap files.
//
// A template file is one raw template record and nothing else: no header, no length, no
// checksum. Reading is bounded by the caller's buffer; a file longer than the buffer is refused,
// never cut. Writing replaces the file atomically: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target, so an interrupted or failed
// write leaves either the old file or the whole new one. Every failure (create, write, flush,
// close, rename) is reported.
//
// No Qt and no dialog here; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

enum class TemplateReadStatus
{
    Ok,
    OpenFailed, // missing, unreadable, not a regular file (a folder, a FIFO, a device), or an error while reading
    TooLong,    // longer than the buffer; nothing is read
};

// Reads the whole file at path into buffer (capacity bytes) from offset 0. Bytes of the buffer
// beyond the file's length keep their values. *pLength receives the file's length (also for
// TooLong, so the caller can name it). For OpenFailed, *pError (if given) receives the
// system's reason (errno: ENOENT when nothing is there), or 0 when path is no regular file.
TemplateReadStatus ReadTemplateFile(const std::string& path, std::uint8_t* buffer,
                                    std::size_t capacity, std::size_t* pLength,
                                    int* pError = nullptr);

// Whether anything (a file, a folder, a FIFO, a dangling symbolic link) stands at path; true
// also when that cannot be told (an I/O error), so that such a name is not taken as free.
bool PathIsTaken(const std::string& path);

// Writes count bytes as the whole content of path. On failure *pError (if given) holds the
// reason and the target is left as it was.
// Either way the file's bytes are flushed to disk before it is renamed into place.
// Immediate: the folder is flushed too (the rename itself is on disk) before the call returns.
// Deferred: the caller flushes the folder once with FlushFolder after a batch.
enum class FileFlush { Immediate, Deferred };

bool WriteTemplateFile(const std::string& path, const std::uint8_t* data, std::size_t count,
                       std::string* pError = nullptr, FileFlush flush = FileFlush::Immediate);

// Flushes everything written to the file system that holds folder; false when that fails.
bool FlushFolder(const std::string& folder);

// The file of template number n in a folder of Upload/Download All Templates: the folder text
// as it stands, then "/%04d.fpt" (the separator is added even after a trailing one).
std::string BulkTemplateFileName(const std::string& folder, int n);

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
    // Starts writing the bytes out without waiting for them, so that a later Commit finds them
    // on their way (or on disk) already.
    void StartFlush();
    void SetFlush(FileFlush flush) { m_flush = flush; }
    void Abort();  // drops the temporary file; the target is untouched

    // The system's reason for the first failure, empty when none.
    const std::string& ErrorText() const { return m_error; }

private:
    bool Fail(const char* what, int err);
    bool FailText(const std::string& text);
    // False (failed) when something other than a regular file stands at m_path.
    bool CheckTarget(struct stat* pTarget, bool* pExists);

    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_failed = false;
    FileFlush m_flush = FileFlush::Immediate;
    std::string m_error;
};

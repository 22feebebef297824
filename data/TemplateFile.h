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

enum class TemplateReadStatus
{
    Ok,
    OpenFailed, // missing, unreadable, not a regular file (a folder, a FIFO, a device), or an error while reading
    TooLong,    // longer than the buffer; nothing is read
};

// Reads the whole file at path into buffer (capacity bytes) from offset 0. Bytes of the buffer
// beyond the file's length keep their values. *pLength receives the file's length (also for
// TooLong, so the caller can name it).
TemplateReadStatus ReadTemplateFile(const std::string& path, std::uint8_t* buffer,
                                    std::size_t capacity, std::size_t* pLength);

// Writes count bytes as the whole content of path. On failure *pError (if given) holds the
// system's reason and the target is left as it was.
// Immediate: the file and its folder are flushed to disk before the call returns.
// Deferred: the caller flushes the folder's file system once with FlushFolder after a batch.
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
// A regular file (or a name that does not exist yet) is written to a temporary name in the same
// folder and renamed over the target on Commit; the new file takes the mode of the one it
// replaces, or the usual mode for a new file. A target that exists and is not a regular file
// (a device such as /dev/full, a pipe) cannot be replaced; it is opened and written in place.
// Dropping the writer without Commit removes the temporary file.
class CAtomicFileWriter
{
public:
    CAtomicFileWriter() = default;
    ~CAtomicFileWriter();
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    bool Open(const std::string& path);
    bool Write(const void* data, std::size_t count); // all count bytes, or false
    bool Commit(); // flush, close, rename; false when any step failed
    void SetFlush(FileFlush flush) { m_flush = flush; }
    void Abort();  // drops the temporary file; the target is untouched

    // The system's reason for the first failure, empty when none.
    const std::string& ErrorText() const { return m_error; }

private:
    bool Fail(const char* what, int err);

    std::string m_path;
    std::string m_tempPath; // empty when writing in place
    int m_fd = -1;
    bool m_failed = false;
    FileFlush m_flush = FileFlush::Immediate;
    std::string m_error;
};

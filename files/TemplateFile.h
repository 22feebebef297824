// Template files (.fpt).
//
// A template file is one raw template record and nothing else: no header, no length, no
// checksum. Reading is bounded by the caller's buffer; a file longer than the buffer is refused,
// never cut. Writing replaces the file atomically: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target, so an interrupted or failed
// write leaves either the old file or the whole new one (CAtomicFileWriter). Every failure
// (create, write, flush, close, rename) is reported.
//
// No Qt and no dialog here; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/AtomicFile.h"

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

// Writes count bytes as the whole content of path. On failure *pError (if given) holds the
// reason and the target is left as it was.
// The file's bytes are flushed to disk before it is renamed into place; flush says whether
// the folder is flushed too (FileFlush).
bool WriteTemplateFile(const std::string& path, const std::uint8_t* data, std::size_t count,
                       std::string* pError = nullptr, FileFlush flush = FileFlush::Immediate);

// The file of template number n in a folder of Upload/Download All Templates: the folder text
// as it stands, then "/%04d.fpt" (the separator is added even after a trailing one).
std::string BulkTemplateFileName(const std::string& folder, int n);

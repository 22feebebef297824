#include "files/TemplateFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TemplateReadStatus ReadTemplateFile(const std::string& path, std::uint8_t* buffer,
                                    std::size_t capacity, std::size_t* pLength, int* pError)
{
    *pLength = 0;
    int ignored = 0;
    int& error = pError ? *pError : ignored;
    error = 0;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever; only a regular file
    // is read (a device or a pipe is no template file, and a read from it may never end).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return TemplateReadStatus::OpenFailed;
    }

    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return TemplateReadStatus::OpenFailed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd); // error stays 0: no regular file
        return TemplateReadStatus::OpenFailed;
    }
    // A regular file that cannot fit is refused before a byte of the buffer changes.
    if (static_cast<std::uint64_t>(st.st_size) > capacity) {
        *pLength = static_cast<std::size_t>(st.st_size);
        ::close(fd);
        return TemplateReadStatus::TooLong;
    }

    std::size_t total = 0;
    while (total < capacity) {
        const ssize_t n = ::read(fd, buffer + total, capacity - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            ::close(fd);
            return TemplateReadStatus::OpenFailed;
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    if (total == capacity) {
        // The file may have grown since fstat, or is not a regular file: look for one more byte.
        std::uint8_t extra;
        ssize_t n;
        do {
            n = ::read(fd, &extra, 1);
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
            *pLength = capacity + 1;
            ::close(fd);
            return TemplateReadStatus::TooLong;
        }
    }
    ::close(fd);
    *pLength = total;
    return TemplateReadStatus::Ok;
}

bool WriteTemplateFile(const std::string& path, const std::uint8_t* data, std::size_t count,
                       std::string* pError, FileFlush flush)
{
    CAtomicFileWriter writer;
    writer.SetFlush(flush);
    const bool ok = writer.Open(path) && writer.Write(data, count) && writer.Commit();
    if (!ok && pError)
        *pError = writer.ErrorText();
    return ok;
}

std::string BulkTemplateFileName(const std::string& folder, int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.fpt", n);
    return folder + name;
}

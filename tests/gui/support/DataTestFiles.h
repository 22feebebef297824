// Small file helpers of the template and image tests: a temporary folder, whole-file reads and
// writes, a file-size limit that makes writes fail part-way as a full disk does (also for
// root, for whom a read-only folder is still writable), and a FIFO that catches a writer.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace datatest {

class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/kelvane-data-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }
    // File names in the folder, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

inline std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> Pattern(std::size_t n, int seed)
{
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed));
    return v;
}

// Writes of this process past `bytes` in any file fail (EFBIG) while the object lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

// A FIFO at a file name where the program is to write. Opening it for writing waits for a
// reader; if the program does so, a reader turns up after delayMs and takes whatever the
// program writes, so that such a program is caught (BytesWritten() > 0) instead of hanging the
// test. From then on a writer comes and goes too, so that a program reading the FIFO back (a
// viewer opening the "saved" file) meets its end instead of waiting. A program that leaves the
// FIFO alone never meets either.
class FifoCatcher
{
public:
    explicit FifoCatcher(std::string path, int delayMs = 2000) : m_path(std::move(path))
    {
        m_made = ::mkfifo(m_path.c_str(), 0644) == 0;
        m_thread = std::thread([this, delayMs] {
            const auto start = std::chrono::steady_clock::now();
            while (!m_done && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(delayMs))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (m_done)
                return;
            const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd < 0)
                return;
            // Drain until the test is over; the last read runs after it ended, when any writer
            // has closed and its bytes wait in the pipe.
            std::uint8_t buffer[4096];
            for (bool last = false; !last;) {
                last = m_done;
                ssize_t n;
                while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                    m_bytes += static_cast<std::size_t>(n);
                const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
                if (!last)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::close(fd);
        });
    }
    ~FifoCatcher() { Finish(); }
    FifoCatcher(const FifoCatcher&) = delete;
    FifoCatcher& operator=(const FifoCatcher&) = delete;

    bool Made() const { return m_made; }
    // Ends the reader; the count of bytes a writer put into the FIFO.
    std::size_t BytesWritten()
    {
        Finish();
        return m_bytes;
    }
    // Still a FIFO at the name.
    bool StillThere() const
    {
        struct stat st{};
        return ::lstat(m_path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

private:
    void Finish()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_done{false};
    std::atomic<std::size_t> m_bytes{0};
    std::thread m_thread;
};

// The target of a symbolic link, empty when path is no symbolic link.
inline std::string LinkTarget(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
        return {};
    return std::filesystem::read_symlink(path, ec).string();
}

} // namespace datatest

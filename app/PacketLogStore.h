// The window's packet log: every packet its session writes or reads, one line of text each,
//   <ms since Connect, 3 decimals> <direction> <packet in upper-case hex, bytes apart>
// kept in a bounded ring for the log window (the oldest lines go first) and, with --log FILE,
// written to a file as well, line by line.
//
// Threads: Add is the session's observer, called on the exchange's threads (workers, the
// dialog thread) and on the thread that writes FP CANCEL; it only formats and appends under
// the store's mutex. Everything else may be called from any thread too. No Qt here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/Session.h"

class PacketLogStore
{
public:
    // The ring's bounds: both hold. The byte bound keeps long data packets (a template is
    // about 1.5 KB of text) from making the log grow with the length of a session.
    struct Limits
    {
        std::size_t lines = 20000;
        std::size_t bytes = 512 * 1024;
    };

    explicit PacketLogStore(Limits limits);
    PacketLogStore() : PacketLogStore(Limits{}) {}
    ~PacketLogStore();
    PacketLogStore(const PacketLogStore&) = delete;
    PacketLogStore& operator=(const PacketLogStore&) = delete;

    const Limits& GetLimits() const { return m_limits; }

    // The words for the two directions (UTF-8), used by the lines added from now on.
    void SetDirectionTexts(const std::string& sent, const std::string& received);
    // Times count from now (each Connect).
    void RestartClock();

    void Add(bool sent, const std::uint8_t* bytes, std::size_t count);
    // Add, as a session's observer; the store must outlive the session's use of it.
    PacketObserver Observer();

    // Every line gets the next number, from 0. Appends the kept lines numbered from `from` on
    // to *out and returns the number the next line will get; *oldest receives the number of
    // the oldest line kept (equal to the return value when none is).
    std::uint64_t LinesSince(std::uint64_t from, std::vector<std::string>* out,
                             std::uint64_t* oldest) const;
    // Drops the kept lines (the file keeps its own); numbering goes on.
    void Clear();

    // Writes every line added from now on to path as well, replacing its content. Only a
    // regular file (or a free name, then created 0600: packets carry templates) is taken;
    // a symbolic link, FIFO or device is refused without being written or waited on. False
    // with the reason in *error (notRegular when something other than a regular file stands
    // there, else the system's text).
    bool OpenFile(const std::string& path, const std::string& notRegular, std::string* error);
    void CloseFile();

private:
    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_start;
    std::string m_sentText = ">";
    std::string m_receivedText = "<";
    std::deque<std::string> m_lines;
    std::size_t m_bytes = 0;      // text held in m_lines
    std::uint64_t m_next = 0;     // number of the next line
    int m_fd = -1;                // the --log file, or -1
};

// The store of the window's session, for the life of the program.
PacketLogStore& WindowPacketLog();

// --log FILE: every packet of every session, one line each:
//   <µs since the program started> <port> <'>' sent | '<' received> <packet in lower-case hex>
// The file is created readable by its owner only (packets carry templates). Lines are written
// whole under a lock: the observer is called by each session's thread and by the thread that
// writes FP CANCEL.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "protocol/Session.h"

namespace cli {

class PacketLog
{
public:
    PacketLog();
    ~PacketLog();
    PacketLog(const PacketLog&) = delete;
    PacketLog& operator=(const PacketLog&) = delete;

    // False with the system's reason in *error.
    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const { return m_file != nullptr; }

    // The observer that logs a session's packets under the port's name.
    PacketObserver ObserverFor(const std::string& port);

private:
    void Write(const std::string& port, bool sent, const std::uint8_t* bytes, std::size_t count);

    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::chrono::steady_clock::time_point m_start;
};

// Lower-case hex of bytes, no separators.
std::string Hex(const std::uint8_t* bytes, std::size_t count);

} // namespace cli

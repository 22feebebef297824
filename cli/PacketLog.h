// --log FILE: every packet of every session, one line each:
//   <µs since the program started> <port> <'>' sent | '<' received> <packet in lower-case hex>
// Only a regular file is taken (a FIFO, a device, a folder or a symbolic link is refused without
// being written or waited on); it is replaced, and readable by its owner only (packets carry
// templates). Lines are written whole under a lock: the observer is called by each session's
// thread and by the thread that writes FP CANCEL. When the file cannot be written (a full file
// system, a file size limit) the log ends after its last whole line, the failure is reported
// once, and the run goes on without the log.
#pragma once

#include <chrono>
#include <functional>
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

    // False with the system's reason (or "not a regular file") in *error.
    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const;

    // Called once, outside the log's lock, with the message when the file cannot be written.
    void OnWriteFailure(std::function<void(const std::string&)> report) { m_report = std::move(report); }

    // The observer that logs a session's packets under the port's name.
    PacketObserver ObserverFor(const std::string& port);

private:
    void Write(const std::string& port, bool sent, const std::uint8_t* bytes, std::size_t count);

    mutable std::mutex m_mutex;
    int m_fd = -1; // -1 also once a write failed
    std::string m_path;
    off_t m_size = 0; // bytes of whole lines written
    std::function<void(const std::string&)> m_report;
    std::chrono::steady_clock::time_point m_start;
};

// Lower-case hex of bytes, no separators.
std::string Hex(const std::uint8_t* bytes, std::size_t count);

} // namespace cli

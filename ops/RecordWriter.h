// Template files written beside a transfer, not in front of it.
//
// A bulk read hands each record over as it arrives, and goes on with the next template at once:
// what stands at the record's name is looked at then (something other than a regular file, no
// folder to write in), and such a refusal is told at once. A thread of the writer's own writes
// the record into a file of its own beside its name (created there, never through what stands
// at the name, see CAtomicFileWriter), asks the system to write it out, and flushes and renames
// it into place with the files around it (a batch shares one commit of the file system's
// journal). A file's name therefore never shows a part of a record, and a crash leaves either
// no file or the whole record under the name. Finish waits for every record handed over,
// flushes the folder's entries once, and says which records could not be put in place and why.
//
// The queue is bounded: a reader faster than the disk waits for room, so memory and open files
// stay few.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ops {

class RecordWriter
{
public:
    struct Failure
    {
        int n = 0;          // the template number the record belongs to
        std::string reason; // what failed, in the system's words
        int error = 0;      // the system's error number (0: no system error)
    };

    explicit RecordWriter(std::size_t maxQueued = 32);
    // Waits for the thread; records not yet in place are dropped (no temporary file is left).
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Hands record n (copied) over to be written to path; waits while maxQueued records wait
    // already. False with the reason when path cannot take it, as far as can be told without
    // writing (nothing is handed over then); a failure of the write itself is Finish's to tell.
    bool Write(int n, const std::string& path, const std::vector<std::uint8_t>& record,
               std::string* error);

    // Every record handed over is in place or has failed; then folder itself is flushed (the
    // renames). Returns the failures in template order (a folder that cannot be flushed fails
    // every record). The writer takes no records afterwards.
    std::vector<Failure> Finish(const std::string& folder);

private:
    struct Pending;

    void Run();
    bool WriteOut(Pending& pending); // into its file, on its way to disk; false: a failure noted
    void CompleteBatch(); // flushes the files in flight, then puts them in place

    const std::size_t m_maxQueued;
    std::mutex m_mutex;
    std::condition_variable m_wake;   // the thread: a job, or the end
    std::condition_variable m_room;   // Write: room in the queue; Finish: all done
    std::deque<std::unique_ptr<Pending>> m_queue; // written, waiting for the thread
    bool m_closing = false;           // no more records: write what waits and end
    bool m_dropping = false;          // no more records, and drop what waits
    std::vector<int> m_handed;        // every record handed over
    std::vector<Failure> m_failures;
    std::deque<std::unique_ptr<Pending>> m_pending; // the thread's own: on their way to disk
    std::thread m_thread;
    bool m_finished = false;
};

} // namespace ops

#include "ops/RecordWriter.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>

#include "files/TemplateFile.h"

namespace ops {

namespace {

// Files written and on their way to the disk are flushed and put in place together, a batch at a
// time: the first flush of a batch commits the file system's journal for all of them, where a
// flush a file would commit it once a file (0.6 ms each here). A batch is put in place when it
// is full, when the transfer has paused for a moment, and at the end.
constexpr std::size_t kBatch = 32;
constexpr auto kPause = std::chrono::milliseconds(20);

bool FlushFolderEntries(const std::string& folder, std::string* reason, int* error)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = errno;
        *reason = "flush " + folder + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// The files are written beside the line, in the processor time its exchanges leave: this thread
// never takes a processor from them, nor from the system's work that moves their bytes (a
// pseudo-terminal's bytes are moved by a kernel worker). Inherited real-time scheduling is
// dropped and the thread runs at a low priority; failing that, it runs as it is.
void YieldToTheLine()
{
    sched_param normal{};
    normal.sched_priority = 0;
    (void)pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

} // namespace

struct RecordWriter::Pending
{
    int n = 0;
    std::string path;
    std::vector<std::uint8_t> record;
    CAtomicFileWriter file;
};

RecordWriter::RecordWriter(std::size_t maxQueued)
    : m_maxQueued(std::max<std::size_t>(maxQueued, 1)), m_thread([this] { Run(); })
{
}

RecordWriter::~RecordWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear(); // dropped: nobody waits for them any more
        m_dropping = !m_finished;
        m_closing = true;
    }
    m_wake.notify_all();
    m_room.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_pending.clear(); // their temporary files go with them
}

bool RecordWriter::Write(int n, const std::string& path, const std::vector<std::uint8_t>& record,
                         std::string* error)
{
    // What can be told without writing is told at once; the rest at Finish.
    if (std::string refusal = WhyNotWritable(path); !refusal.empty()) {
        *error = std::move(refusal);
        return false;
    }
    auto pending = std::make_unique<Pending>();
    pending->n = n;
    pending->path = path;
    pending->record = record;
    pending->file.SetFlush(FileFlush::Deferred);
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return m_queue.size() < m_maxQueued || m_closing; });
    if (m_closing) {
        *error = "write " + path + ": the writer has ended";
        return false;
    }
    m_queue.push_back(std::move(pending));
    m_handed.push_back(n);
    m_wake.notify_one();
    return true;
}

std::vector<RecordWriter::Failure> RecordWriter::Finish(const std::string& folder)
{
    if (m_finished)
        return {};
    {
        std::lock_guard lock(m_mutex);
        m_closing = true; // the thread writes what waits, then ends
    }
    m_wake.notify_all();
    m_thread.join();
    m_finished = true;

    std::string reason;
    int error = 0;
    if (m_failures.size() < m_handed.size() && !FlushFolderEntries(folder, &reason, &error)) {
        // The names are not known to be on disk: none of the files is.
        std::vector<int> failed;
        for (const Failure& failure : m_failures)
            failed.push_back(failure.n);
        for (int n : m_handed)
            if (std::find(failed.begin(), failed.end(), n) == failed.end())
                m_failures.push_back({n, reason, error});
    }
    std::sort(m_failures.begin(), m_failures.end(),
                     [](const Failure& a, const Failure& b) { return a.n < b.n; });
    return std::move(m_failures);
}

void RecordWriter::Run()
{
    YieldToTheLine();
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_queue.empty()) {
            std::unique_ptr<Pending> next = std::move(m_queue.front());
            m_queue.pop_front();
            m_room.notify_all();
            lock.unlock();
            if (WriteOut(*next))
                m_pending.push_back(std::move(next));
            if (m_pending.size() >= kBatch)
                CompleteBatch();
            lock.lock();
            continue;
        }
        if (m_closing) {
            // Finish: every file in place. The destructor: the queue was dropped, and the files
            // in flight are removed by their writers.
            const bool drop = m_dropping;
            lock.unlock();
            if (!drop)
                CompleteBatch();
            return;
        }
        if (!m_pending.empty()) {
            // Nothing waits: the batch is put in place unless the next record comes at once.
            if (!m_wake.wait_for(lock, kPause, [this] { return !m_queue.empty() || m_closing; })) {
                lock.unlock();
                CompleteBatch();
                lock.lock();
            }
            continue;
        }
        m_wake.wait(lock);
    }
}

bool RecordWriter::WriteOut(Pending& pending)
{
    CAtomicFileWriter& file = pending.file;
    if (!file.Open(pending.path) || !file.Write(pending.record.data(), pending.record.size())) {
        std::lock_guard lock(m_mutex);
        m_failures.push_back({pending.n, file.ErrorText(), file.ErrorNumber()});
        return false;
    }
    pending.record = {};
    file.StartFlush();
    return true;
}

void RecordWriter::CompleteBatch()
{
    for (const std::unique_ptr<Pending>& pending : m_pending)
        pending->file.Flush();
    for (std::unique_ptr<Pending>& pending : m_pending) {
        if (pending->file.Commit())
            continue;
        std::lock_guard lock(m_mutex);
        m_failures.push_back({pending->n, pending->file.ErrorText(), pending->file.ErrorNumber()});
    }
    m_pending.clear();
}

} // namespace ops

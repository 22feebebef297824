/*
 * Opens a raw pseudo-terminal pair with openpty and gives a test byte-level control of the master
 * side. Send writes until every byte is out, Receive polls and reads until it has the count or the
 * deadline passes, and CloseMaster hangs up the line. Both descriptors are close-on-exec.
 * CurrentTid and WaitUntilBlocked let a test wait until another thread sleeps in the kernel,
 * reading that thread's state from /proc.
 */
#include "support/PtyPair.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace coretest {

PtyPair::PtyPair()
{
    // cfmakeraw turns off echo and line editing, so bytes pass unchanged. On failure both
    // descriptors stay -1 and the path stays empty.
    termios raw{};
    ::cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed";
        return;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = name;
}

PtyPair::~PtyPair()
{
    CloseMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyPair::Send(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop continues from done until all are
        // out.
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            ADD_FAILURE() << "write to the master failed";
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> PtyPair::Receive(std::size_t count, int timeoutMs)
{
    std::vector<std::uint8_t> bytes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd pfd{m_master, POLLIN, 0};
        // A time-out or poll error ends early, so the result may be shorter than count.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            break;
        std::uint8_t chunk[4096];
        // Capping each read at what is still missing leaves later bytes queued for the next
        // Receive.
        const std::size_t want = std::min(sizeof chunk, count - bytes.size());
        const ssize_t n = ::read(m_master, chunk, want);
        // 0 or an error (such as after a hang-up) ends the read with what came so far.
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void PtyPair::CloseMaster()
{
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

int CurrentTid()
{
    // Asks the kernel directly for the thread id via SYS_gettid.
    return static_cast<int>(::syscall(SYS_gettid));
}

bool WaitUntilBlocked(int tid, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream stat(path);
        std::string line;
        std::getline(stat, line);
        // The state follows the command name in brackets: "tid (name) S ...".
        const auto close = line.rfind(')');
        // rfind finds the last ')' in case the thread name contains one. close + 2 skips ") " to
        // reach the state letter, where 'S' means an interruptible sleep.
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace coretest

// A pseudo-terminal pair for tests: the port under test opens SlavePath(), the test plays the
// far end on the master. Owns both descriptors and closes them on destruction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace coretest {

class PtyPair
{
public:
    PtyPair();  // raw mode on both sides; fails the current test if the pair cannot be made
    ~PtyPair();

    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master; }
    int SlaveFd() const { return m_slave; } // held open so the line stays up between opens

    // Writes all bytes to the master (blocking).
    void Send(const std::vector<std::uint8_t>& bytes);
    // Reads exactly count bytes from the master, giving up after timeoutMs; returns what came.
    std::vector<std::uint8_t> Receive(std::size_t count, int timeoutMs = 5000);
    // Closes the master: the slave side sees a hang-up.
    void CloseMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// Waits until the thread tid sleeps in the kernel (blocked in a wait); false after timeoutMs.
bool WaitUntilBlocked(int tid, int timeoutMs = 5000);

// The calling thread's kernel id.
int CurrentTid();

} // namespace coretest

/*
 * Runs the match command for each match handed to a HookRunner, on that runner's own thread. Add
 * queues a copy of the event up to a limit, and Run takes the events one at a time and calls
 * RunHook. RunHook spawns the program with the event in its environment and as a JSON line on its
 * standard input, and kills its process group at the time-out. Failures come back as text and are
 * reported as problems.
 */
#include "cli/WatchHook.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "cli/Output.h"

extern char** environ;

namespace cli {

namespace {

// The program's environment with the event's KELVANE_* entries in place of any of the same
// name.
std::vector<std::string> HookEnvironment(const WatchEvent& event)
{
    const std::vector<std::string> facts = event.Environment();
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        // The name keeps its '=', so an entry is replaced only by a fact of exactly that name. An
        // entry without '=' gives an empty name, which matches every fact, so that entry is
        // dropped.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& fact : facts)
            replaced = replaced || fact.compare(0, name.size(), name) == 0;
        if (!replaced)
            env.push_back(text);
    }
    env.insert(env.end(), facts.begin(), facts.end());
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    // The trailing null ends argv and envp as exec requires. The pointers stay valid only while
    // texts is unchanged.
    pointers.push_back(nullptr);
    return pointers;
}

std::string EndText(int status)
{
    // Exit status 0 gives an empty text, which callers take as success. A signal is named by its
    // abbreviation, such as "TERM".
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? "" : "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("was ended by ") + sigabbrev_np(WTERMSIG(status));
    return "ended";
}

} // namespace

std::string RunHook(const std::vector<std::string>& command, const WatchEvent& event, int timeoutMs)
{
    int input[2];
    // O_CLOEXEC keeps both pipe ends out of the program; dup2 then gives it only the read end, as
    // its standard input.
    if (::pipe2(input, O_CLOEXEC) != 0)
        return std::string("could not be started: ") + std::strerror(errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    // The program's standard output goes to this process's standard error, which keeps it out of
    // the events written on standard output.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // The program gets the signals as a program started from a shell would: none blocked (this
    // one blocks SIGINT and SIGTERM for its watcher thread), each at its default, and a process
    // group of its own, so that a time-out ends its children too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGQUIT})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the program's group id its own pid, which is the group that kill(-pid) targets
    // at the time-out.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> args = command;
    std::vector<std::string> env = HookEnvironment(event);
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);
    pid_t pid = -1;
    const int spawnError = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    if (spawnError != 0) {
        ::close(input[1]);
        return std::string("could not be started: ") + std::strerror(spawnError);
    }

    // The JSON line goes in as the program reads it; a program that does not read it is not
    // waited for on its account.
    std::string pending = event.Json().dump() + "\n";
    ::fcntl(input[1], F_SETFL, O_NONBLOCK);
    int inputFd = input[1];
    // The pidfd polls readable when the program ends. It is -1 without kernel support, and poll
    // ignores negative descriptors, as it also does inputFd once that is closed.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            if (inputFd >= 0)
                ::close(inputFd);
            if (pidFd >= 0)
                ::close(pidFd);
            // The time-out is shown in whole seconds, rounded up: 1500 ms gives "2 s".
            return "was killed after its time-out of " + std::to_string((timeoutMs + 999) / 1000) + " s";
        }
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {inputFd, POLLOUT, 0}};
        // Without a process descriptor (an old kernel) the end is looked for every 50 ms.
        const int wait = pidFd >= 0 ? static_cast<int>(left) : std::min<int>(50, static_cast<int>(left));
        ::poll(fds, 2, wait);
        // Each writable turn writes what is left of the line. The write end is closed once all of
        // it is written or a write fails, which gives the program end of input.
        if (inputFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t written = ::write(inputFd, pending.data(), pending.size());
            if (written > 0)
                pending.erase(0, static_cast<std::size_t>(written));
            if (pending.empty() || (written < 0 && errno != EAGAIN && errno != EINTR)) {
                ::close(inputFd);
                inputFd = -1;
            }
        }
    }
    if (inputFd >= 0)
        ::close(inputFd);
    if (pidFd >= 0)
        ::close(pidFd);
    return EndText(status);
}

// The worker thread starts here and runs until the destructor sets m_closing and joins it.
HookRunner::HookRunner(std::vector<std::string> command, int timeoutMs, Output& out)
    : m_command(std::move(command)), m_timeoutMs(timeoutMs), m_out(out), m_thread([this] { Run(); })
{
}

HookRunner::~HookRunner()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void HookRunner::Add(const WatchEvent& event)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Add never waits for a hook: at the limit the match is dropped and reported.
        if (m_queue.size() >= kQueueLimit) {
            m_out.Problem(event.port + ": the hook for the match at " + event.time +
                          " was not run: " + std::to_string(kQueueLimit) + " matches wait for it already");
            return;
        }
        m_queue.push_back(event);
    }
    m_wake.notify_one();
}

void HookRunner::Run()
{
    for (;;) {
        WatchEvent event;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            // Closing ends the loop at once, so matches still queued are not run.
            if (m_closing)
                return;
            event = std::move(m_queue.front());
            m_queue.pop_front();
        }
        const std::string failure = RunHook(m_command, event, m_timeoutMs);
        if (!failure.empty())
            m_out.Problem(event.port + ": the hook " + m_command[0] + " for the match at " + event.time + " " + failure);
    }
}

} // namespace cli

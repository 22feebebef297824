/*
 * Starts test programs as child processes and talks to them. Process forks and execs a program.
 * Its standard input is a pipe, a pseudo-terminal or /dev/null. Its standard output goes to a
 * pipe, and its standard error to a pipe or a file. Pump polls those pipes into buffers, and
 * ReadLine and Wait both drive it. RunCli runs kelvane-cli to its end in a fixed environment.
 * SimProcess keeps kelvane-sim running, sends it commands and reads its log file. TempFolder and
 * the byte helpers create and inspect the folders the tests use.
 */
#include "Processes.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace clitest {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, clamped to zero once it has passed.
int MsLeft(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A file that cannot be opened reads as an empty string.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// readlink does not terminate the path, so its length n is used. Example:
// "/src/build/tests/cli-tests" loses two components, which gives "/src/build/" + name.
std::string BuildProgram(const std::string& name)
{
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    dir = dir.substr(0, dir.rfind('/'));                 // .../build/tests
    return dir.substr(0, dir.rfind('/')) + "/" + name; // the build folder
}

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::string& stderrFile, bool withInput,
                 bool terminalInput)
{
    // Ends left at -1 are never created, so the parent's clean-up skips them.
    int in[2] = {-1, -1}, out[2], err[2] = {-1, -1};
    std::string terminal;
    // The master side of a new pseudo-terminal becomes the parent's writing end, and the child
    // later opens the slave by the name from ptsname.
    if (withInput && terminalInput) {
        in[1] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (in[1] < 0 || grantpt(in[1]) != 0 || unlockpt(in[1]) != 0 || !ptsname(in[1]))
            throw std::runtime_error("posix_openpt");
        terminal = ptsname(in[1]);
    } else if (withInput && pipe2(in, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // Close-on-exec: a child holds no end of its own pipes (nor of another child's) beyond its
    // standard input, output and error, so that closing an end here is seen there.
    if (pipe2(out, O_CLOEXEC) != 0 || (stderrFile.empty() && pipe2(err, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe");
    m_pid = fork();
    if (m_pid == 0) {
        if (!terminal.empty()) {
            // The new session has no controlling terminal, so opening the slave without O_NOCTTY
            // makes it the child's controlling terminal.
            setsid();
            const int fd = open(terminal.c_str(), O_RDWR);
            dup2(fd, 0);
            // Closed only when open did not already return descriptor 0.
            if (fd > 0)
                close(fd);
        } else if (withInput) {
            dup2(in[0], 0);
        } else {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
        }
        dup2(out[1], 1);
        // A stderr file is created with mode 0600 and truncated, so each run's log starts empty.
        if (stderrFile.empty())
            dup2(err[1], 2);
        else
            dup2(open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        // putenv changes only the child's environment, and a later entry with the same name
        // replaces an earlier one.
        for (const std::string& entry : env)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so program must be a path; if exec fails the child exits
        // with 127, which Wait reports.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // For a pseudo-terminal in[0] stays -1, so only a pipe's read end is closed.
    if (withInput) {
        if (in[0] >= 0)
            close(in[0]);
        m_in = in[1];
    }
    // The parent drops its copy of the write end so that reads see end-of-file once the child has
    // exited.
    close(out[1]);
    m_outFd = out[0];
    if (stderrFile.empty()) {
        close(err[1]);
        m_errFd = err[0];
    }
}

Process::~Process()
{
    // Kills and reaps a child not yet waited for, so it does not outlive the object.
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    for (int fd : {m_in, m_outFd, m_errFd})
        if (fd >= 0)
            close(fd);
}

void Process::Signal(int sig)
{
    kill(m_pid, sig);
}

bool Process::Pump(int timeoutMs)
{
    pollfd fds[2];
    std::string* sinks[2];
    int n = 0;
    if (m_outFd >= 0) {
        fds[n] = {m_outFd, POLLIN, 0};
        sinks[n++] = &m_out;
    }
    if (m_errFd >= 0) {
        fds[n] = {m_errFd, POLLIN, 0};
        sinks[n++] = &m_err;
    }
    // With both pipes closed there is nothing to poll, and false tells Wait to sleep instead.
    if (n == 0)
        return false;
    // A time-out or a poll error still returns true, because the pipes are open and only nothing
    // has arrived.
    if (poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0)
        return true;
    for (int i = 0; i < n; ++i) {
        // POLLHUP and POLLERR are included so that end-of-file gets read and the pipe closed.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
            sinks[i]->append(buffer, static_cast<std::size_t>(got));
        } else {
            // A read of 0 or an error closes the pipe and marks it -1, so later calls skip it.
            close(fds[i].fd);
            (fds[i].fd == m_outFd ? m_outFd : m_errFd) = -1;
        }
    }
    return true;
}

int Process::Wait(int timeoutMs)
{
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_reaped) {
        // Reading in slices of at most 20 ms while waiting keeps a child that writes more than a
        // pipe holds from blocking before it exits.
        if (!Pump(std::min(MsLeft(until), 20)))
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // both pipes closed
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            // Example: exit(3) gives 3, and a death by SIGTERM (15) gives 143.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // After reaping, the pipes can still hold output, and reading until both reach
            // end-of-file collects it.
            while (m_outFd >= 0 || m_errFd >= 0)
                Pump(100); // what it wrote last
            break;
        }
        // On time-out the child keeps running and Wait may be called again; once reaped, later
        // calls return the stored status.
        if (MsLeft(until) == 0)
            return -1;
    }
    return m_status;
}

std::string Process::ReadLine(int timeoutMs)
{
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // m_out keeps all output so that Out stays whole, and m_lineStart marks where unread lines
        // begin.
        const std::size_t eol = m_out.find('\n', m_lineStart);
        if (eol != std::string::npos) {
            std::string line = m_out.substr(m_lineStart, eol - m_lineStart);
            m_lineStart = eol + 1;
            return line;
        }
        // Returns "" on time-out or once the pipes are closed; a last line without a newline is
        // never returned, and an empty line also reads as "".
        if (MsLeft(until) == 0 || !Pump(MsLeft(until)))
            return "";
    }
}

bool Process::Write(const std::string& text)
{
    // True only when the whole text went out in one write; false when there is no input.
    return m_in >= 0 && write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void Process::CloseInput()
{
    if (m_in >= 0)
        close(m_in);
    m_in = -1;
}

void Process::CloseOutput()
{
    if (m_outFd >= 0)
        close(m_outFd);
    m_outFd = -1;
}

nlohmann::json CliResult::Json() const
{
    // With exceptions off, text that is not valid JSON yields a discarded value instead of
    // throwing.
    return nlohmann::json::parse(out, nullptr, false);
}

CliResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    // Nothing of the caller's shell: English texts, no port or rate from the environment.
    std::vector<std::string> environment{"LANG=C", "LC_ALL=", "LANGUAGE=", "KELVANE_PORT=",
                                         "KELVANE_BAUD="};
    // The caller's entries come after the defaults, so they override them; for example
    // "KELVANE_PORT=/dev/x" replaces the empty one.
    environment.insert(environment.end(), env.begin(), env.end());
    Process cli(BuildProgram("kelvane-cli"), args, environment);
    CliResult result;
    // After 120 s the code is -1, and cli's destructor kills the program.
    result.code = cli.Wait(120000);
    result.out = cli.Out();
    result.err = cli.Err();
    return result;
}

// Members are built in declaration order, so the paths exist before m_process starts with
// "--link", the link path, then the options.
SimProcess::SimProcess(const std::string& folder, const std::string& name,
                       const std::vector<std::string>& options)
    : m_link(folder + "/" + name), m_logPath(folder + "/" + name + ".log"),
      m_process(BuildProgram("kelvane-sim"),
                [&] {
                    std::vector<std::string> args{"--link", folder + "/" + name};
                    args.insert(args.end(), options.begin(), options.end());
                    return args;
                }(),
                {}, folder + "/" + name + ".log", true)
{
    // The first output line must start with "/dev/pts/" within 10 s; otherwise the throw destroys
    // m_process, which kills the child.
    if (m_process.ReadLine(10000).rfind("/dev/pts/", 0) != 0)
        throw std::runtime_error("kelvane-sim did not start");
}

SimProcess::~SimProcess()
{
    Quit();
}

int SimProcess::Quit()
{
    // A second call finds input closed, and Wait returns the stored status, so the destructor can
    // run after an explicit Quit.
    m_process.Write("quit\n");
    m_process.CloseInput();
    return m_process.Wait(10000);
}

std::string SimProcess::Say(const std::string& command)
{
    // An empty answer comes back when input is already closed.
    if (!m_process.Write(command + "\n"))
        return "";
    return m_process.ReadLine(10000);
}

std::string SimProcess::Log() const
{
    return ReadWhole(m_logPath);
}

int SimProcess::CountInLog(const std::string& text) const
{
    const std::string log = Log();
    // The search resumes at at + 1, so overlapping matches count: "aa" occurs twice in "aaa". The
    // log is reread from disk on every call.
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

bool SimProcess::WaitForLog(const std::string& text, int count, int timeoutMs) const
{
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Rereads the log every 10 ms until the count is reached or the deadline passes.
    while (CountInLog(text) < count) {
        if (MsLeft(until) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

CliResult SimProcess::Run(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    // Example: with 3 "opened" and 2 "closed" lines after the run, the wait below lasts until a
    // third "closed"; with no new open, the counts already match.
    CliResult result = RunCli(args, env);
    // A run that reached the module was answered, so the module has logged the port opened by
    // now; it logs it closed once it sees the hang-up.
    WaitForLog("host closed the port", CountInLog("host opened the port"));
    return result;
}

std::map<int, int> SimProcess::Slots()
{
    // A command the module does not know ends the list with a line of its own.
    std::map<int, int> slots;
    // The module does not know the second command, so its answer line, which holds "end-of-list",
    // marks the end of the list.
    m_process.Write("list\nend-of-list\n");
    for (std::string line = m_process.ReadLine(10000); !line.empty(); line = m_process.ReadLine(10000)) {
        int slot = 0, finger = 0;
        // Example: "slot 3: finger 7" gives slots[3] = 7; an empty line from a time-out also ends
        // the loop.
        if (std::sscanf(line.c_str(), "slot %d: finger %d", &slot, &finger) == 2)
            slots[slot] = finger;
        else if (line.find("end-of-list") != std::string::npos)
            break;
    }
    return slots;
}

TempFolder::TempFolder()
{
    char pattern[] = "/tmp/kelvane-cli-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in pattern itself, so afterwards the buffer holds the created
    // path.
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    const std::string text = ReadWhole(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::vector<std::uint8_t>> FolderContent(const std::string& folder)
{
    std::map<std::string, std::vector<std::uint8_t>> content;
    // Only the top level is listed, and subfolders and other non-regular entries map to empty
    // vectors.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        content[name] = entry.is_regular_file() ? ReadBytes(entry.path().string())
                                                : std::vector<std::uint8_t>();
    }
    return content;
}

std::vector<std::string> TemplateFiles(const std::string& folder)
{
    // A name matches when it has eight characters ending in ".fpt", such as "0003.fpt", and the
    // map yields the names sorted.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : FolderContent(folder))
        if (name.size() == 8 && name.compare(4, 4, ".fpt") == 0)
            names.push_back(name);
    return names;
}

} // namespace clitest

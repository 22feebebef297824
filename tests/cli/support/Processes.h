// kelvane-cli and kelvane-sim as a user runs them: each in a process of its own, found beside
// the test executables' folder in the build folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace clitest {

// A program of the build folder ("kelvane-cli", "kelvane-sim").
std::string BuildProgram(const std::string& name);

// A child process with its standard output and error on pipes (or error into a file).
class Process
{
public:
    // env: "NAME=value" entries added to the environment. stderrFile: where standard error
    // goes instead of a pipe ("" for the pipe). withInput: standard input is a pipe for Say.
    // terminalInput (with withInput): standard input is a pseudo-terminal instead, the
    // controlling terminal of a session of the child's own, and Write types into it.
    Process(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}, const std::string& stderrFile = "",
            bool withInput = false, bool terminalInput = false);
    ~Process(); // kills a process still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void Signal(int sig);
    // Waits for the end (draining the pipes): the exit code, 128 + signal, or -1 on time-out.
    int Wait(int timeoutMs);
    // One line of standard output within the time limit ("" when none came).
    std::string ReadLine(int timeoutMs);
    bool Write(const std::string& text);
    void CloseInput();
    // Closes the reading end of standard output, as a reader that has had enough does.
    void CloseOutput();

    const std::string& Out() const { return m_out; }
    const std::string& Err() const { return m_err; }

private:
    bool Pump(int timeoutMs); // reads what is there; false when both pipes are closed

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = -1;
    int m_in = -1, m_outFd = -1, m_errFd = -1;
    std::string m_out, m_err;
    std::size_t m_lineStart = 0;
};

struct CliResult
{
    int code = -1;
    std::string out, err;
    nlohmann::json Json() const; // standard output as JSON (null when it is none)
};

// Runs kelvane-cli to its end.
CliResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// kelvane-sim in its own process, reached through a symbolic link in folder; its packet log
// (standard error) goes to a file beside the link.
class SimProcess
{
public:
    SimProcess(const std::string& folder, const std::string& name,
               const std::vector<std::string>& options = {});
    ~SimProcess(); // quits
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& Link() const { return m_link; }
    // A command on its standard input; its answer line.
    std::string Say(const std::string& command);
    // Waits until the log holds text (at least `count` times).
    bool WaitForLog(const std::string& text, int count = 1, int timeoutMs = 10000) const;
    int CountInLog(const std::string& text) const;
    std::string Log() const;
    // Runs kelvane-cli on this module and waits until the module has seen the port closed (if
    // the run opened it), so that the next run starts on a clean line. env as RunCli's.
    CliResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
    // Slot -> finger of the enrolled templates ("list").
    std::map<int, int> Slots();
    // Quits and waits for the state file to be written.
    int Quit();

private:
    std::string m_link, m_logPath;
    Process m_process;
};

// A fresh folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Every entry of a folder by name, with its bytes (empty for what is no regular file).
std::map<std::string, std::vector<std::uint8_t>> FolderContent(const std::string& folder);
// The four-digit template file names of a folder.
std::vector<std::string> TemplateFiles(const std::string& folder);

} // namespace clitest

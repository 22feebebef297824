// The program, as started from a shell: a write to a pipe nobody reads fails with EPIPE and is
// reported by the code that made it, instead of SIGPIPE ending the program.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ProgramPath()
{
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    dir = dir.substr(0, dir.rfind('/'));                // .../tests
    return dir.substr(0, dir.rfind('/')) + "/kelvane";  // the build folder
}

// "kelvane --help" with its standard output a pipe whose reader has gone: the help text cannot
// be written, and the program still ends with its own exit status.
TEST(ProgramSignals, AWriteToAPipeWithoutReaderDoesNotEndTheProgram)
{
    const std::string program = ProgramPath();
    ASSERT_EQ(::access(program.c_str(), X_OK), 0) << program << " is not built";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]); // no reader
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As a shell starts it: SIGPIPE at its default, whatever this test process does.
        std::signal(SIGPIPE, SIG_DFL);
        ::dup2(out[1], 1);
        ::execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace

// kelvane-sim, the executable: started as a person starts it, driven through its standard input,
// and answering the host's exchange on the port it prints.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"
#include "serial/Serial.h"
#include "protocol/Report.h"

namespace {

std::string SimulatorPath()
{
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    dir = dir.substr(0, dir.rfind('/'));          // .../tests
    return dir.substr(0, dir.rfind('/')) + "/kelvane-sim"; // the build folder
}

class Simulator
{
public:
    explicit Simulator(const std::vector<std::string>& args, const std::string& logPath)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, 2);
            std::vector<char*> argv;
            static std::string program = SimulatorPath();
            argv.push_back(program.data());
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Simulator()
    {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_in);
        close(m_out);
    }

    // One line of standard output, within the time limit ("" when none came).
    std::string ReadLine(int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto eol = m_buffer.find('\n');
            if (eol != std::string::npos) {
                std::string line = m_buffer.substr(0, eol);
                m_buffer.erase(0, eol + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now()).count();
            pollfd fd{m_out, POLLIN, 0};
            if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0)
                return "";
            char buf[256];
            const ssize_t got = read(m_out, buf, sizeof buf);
            if (got <= 0)
                return "";
            m_buffer.append(buf, static_cast<std::size_t>(got));
        }
    }

    std::string Say(const std::string& command)
    {
        const std::string line = command + "\n";
        if (write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return "";
        return ReadLine();
    }

    void CloseInput()
    {
        close(m_in);
        m_in = -1;
    }
    void Signal(int sig) { kill(m_pid, sig); }

    // The exit status once the program has ended within the time limit, else -1.
    int Wait(int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
};

// The host's side of the exchange, on a port of its own.
ModuleSession& HostSession()
{
    static ModuleSession session;
    return session;
}

bool Command(std::uint16_t code, int param = -1)
{
    InitPacketIn(HostSession().packetBuf, code, true);
    if (param >= 0) {
        SetWord(HostSession().packetBuf, OFF_LEN, 2);
        SetWord(HostSession().packetBuf, OFF_DAT, static_cast<std::uint16_t>(param));
    }
    AddCheckSumTo(HostSession().packetBuf, true);
    return SendCommand(HostSession(), code);
}

std::uint16_t Dat()
{
    return GetWord(HostSession().packetBuf, OFF_RESP_DAT);
}

// The module's bytes after Up Image, walked as its answer and then data packets: the image
// bytes in the packets whose prefix and checksum are right, and where the last of them ends.
struct Walked
{
    std::size_t end = 0, pixels = 0;
    bool sound = true; // no packet with a wrong prefix or checksum
};

Walked WalkUpImage(const std::vector<std::uint8_t>& bytes)
{
    Walked w;
    for (;;) {
        const bool answer = w.end == 0;
        const std::uint8_t* p = bytes.data() + w.end;
        const std::size_t left = bytes.size() - w.end;
        if (left < (answer ? CMD_PACKET_SIZE : DATA_PACKET_HEADER_SIZE))
            return w;
        const std::size_t size = answer ? CMD_PACKET_SIZE : GetWord(p, OFF_LEN) + 8u;
        if (left < size)
            return w;
        if (GetWord(p, OFF_PREFIX) != (answer ? PREFIX_RCM : PREFIX_RCM_DATA) ||
            GetWord(p, size - 2) != SumBytes(p, size - 2)) {
            w.sound = false;
            return w;
        }
        if (!answer)
            w.pixels += size - 10; // LEN - 2: all but RET
        w.end += size;
    }
}

// Reads what the port gives until done() holds or nothing has come for quietMs.
template <class Done>
void ReadPort(int fd, std::vector<std::uint8_t>* bytes, int quietMs, Done done)
{
    while (!done()) {
        pollfd port{fd, POLLIN, 0};
        if (poll(&port, 1, quietMs) <= 0)
            return;
        std::uint8_t buf[4096];
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got > 0)
            bytes->insert(bytes->end(), buf, buf + got);
    }
}

} // namespace

TEST(SimExecutable, DrivenFromStandardInput)
{
    char pattern[] = "/tmp/kelvane-sim-exe-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, link = dir + "/ttySIM", log = dir + "/stderr.txt";
    SetMessageReporter([](const std::string&, const std::string&, unsigned) {});
    {
        Simulator simulator({"--model", "KT41", "--finger-delay", "off", "--link", link}, log);
        const std::string port = simulator.ReadLine();
        ASSERT_EQ(port.rfind("/dev/pts/", 0), 0u) << "first line: " << port;
        char target[256] = {};
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(port, target);

        ASSERT_EQ(HostSession().Port().Open(link.c_str(), true), std::error_code());
        ASSERT_TRUE(Command(CMD_GET_DEVICE_NAME));
        EXPECT_STREQ(reinterpret_cast<const char*>(HostSession().packetBuf + 8), "KT41");

        EXPECT_EQ(simulator.Say("enroll 5 3"), "slot 5 holds finger 3");
        ASSERT_TRUE(Command(CMD_GET_ENROLL_COUNT));
        EXPECT_EQ(Dat(), 1);

        EXPECT_EQ(simulator.Say("finger 3"), "finger 3 placed");
        ASSERT_TRUE(Command(CMD_VERIFY, 5));
        EXPECT_EQ(Dat(), PROGRESS_RELEASE_FINGER);
        ASSERT_TRUE(ReceiveAck(HostSession(), CMD_VERIFY));
        EXPECT_EQ(GetWord(HostSession().packetBuf, OFF_RET), 0);
        EXPECT_EQ(Dat(), 5);

        EXPECT_EQ(simulator.Say("fault badcks"), "fault badcks armed");
        EXPECT_FALSE(Command(CMD_TEST_CONNECTION));
        EXPECT_TRUE(Command(CMD_TEST_CONNECTION)); // one packet only

        EXPECT_EQ(simulator.Say("list"), "slot 5: finger 3");
        // The name is all that follows the command word, also when it occurs in that word.
        EXPECT_EQ(simulator.Say("name me").rfind("device me: ", 0), 0u);
        ASSERT_TRUE(Command(CMD_GET_DEVICE_NAME));
        EXPECT_STREQ(reinterpret_cast<const char*>(HostSession().packetBuf + 8), "me");
        EXPECT_EQ(simulator.Say("frobnicate").rfind("not understood", 0), 0u);
        simulator.Say("quit");
        EXPECT_EQ(simulator.Wait(5000), 0);
        HostSession().Port().Close();
    }
    EXPECT_NE(access(link.c_str(), F_OK), 0); // the link goes with the program

    // Every packet was logged in hex on standard error, the test connection among them.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("host> 55 AA 50 01 00 00"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("sim > AA 55 21 01"), std::string::npos);
    unlink(log.c_str());
    rmdir(dir.c_str());
    SetMessageReporter(nullptr);
}

// --model takes a model's name in any case and refuses any other name with the models there
// are; --device-name reports any name, and the model follows it as the host reads it.
TEST(SimExecutable, ModelsAreNamedInAnyCaseAndAnyNameIsADeviceName)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* status; // the first line of 'status'; nullptr: refused with exit 2
    };
    const Case cases[] = {
        {{"--model", "kt41"}, "device KT41: template 810 bytes, 500 slots"},
        {{"--model", "Plx340T"}, "device PLX340T: template 19968 bytes, 100 slots"},
        {{"--model", "NOPE"}, nullptr},
        {{"--model", "KT41X"}, nullptr},
        {{"--device-name", "NOPE"}, "device NOPE: template 496 bytes, 100 slots"},
        {{"--device-name", "FP-KT41-2"}, "device FP-KT41-2: template 810 bytes, 500 slots"},
    };
    char pattern[] = "/tmp/kelvane-sim-model-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string log = std::string(pattern) + "/stderr.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        Simulator simulator(args, log);
        const std::string port = simulator.ReadLine();
        if (c.status) {
            ASSERT_EQ(port.rfind("/dev/pts/", 0), 0u) << port;
            EXPECT_EQ(simulator.Say("status").rfind(c.status, 0), 0u);
            simulator.Say("quit");
            EXPECT_EQ(simulator.Wait(5000), 0);
        } else {
            EXPECT_EQ(port, "");
            EXPECT_EQ(simulator.Wait(5000), 2);
            std::ifstream in(log);
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_NE(text.str().find("'" + c.args[1] + "'"), std::string::npos) << text.str();
            EXPECT_NE(text.str().find("KT06, "), std::string::npos) << text.str();
        }
    }
    unlink(log.c_str());
    rmdir(pattern);
}

TEST(SimExecutable, ServesWithoutStandardInputUntilTerminated)
{
    SetMessageReporter([](const std::string&, const std::string&, unsigned) {});
    Simulator simulator({"--quiet"}, "/dev/null");
    const std::string port = simulator.ReadLine();
    ASSERT_FALSE(port.empty());
    simulator.CloseInput(); // as when started in the background
    ASSERT_EQ(HostSession().Port().Open(port.c_str(), true), std::error_code());
    EXPECT_TRUE(Command(CMD_TEST_CONNECTION));
    HostSession().Port().Close();
    simulator.Signal(SIGTERM);
    EXPECT_EQ(simulator.Wait(5000), 0);
    SetMessageReporter(nullptr);
}

TEST(SimExecutable, RestartPutsASetRateInForce)
{
    SetMessageReporter([](const std::string&, const std::string&, unsigned) {});
    Simulator simulator({"--quiet"}, "/dev/null");
    const std::string port = simulator.ReadLine();
    ASSERT_FALSE(port.empty());
    ASSERT_EQ(HostSession().Port().Open(port.c_str(), true), std::error_code());
    ASSERT_EQ(HostSession().Port().SetLineFormat(115200, 8, NOPARITY, ONESTOPBIT),
              std::error_code());
    ASSERT_TRUE(Command(CMD_SET_BAUDRATE, 4)); // row 4: 57600
    HostSession().Port().Close();

    const std::string restarted = simulator.Say("restart");
    const std::string prefix = "restarted at 57600 baud on ";
    ASSERT_EQ(restarted.rfind(prefix, 0), 0u) << restarted;
    EXPECT_EQ(simulator.Say("status").rfind("device KT06", 0), 0u);
    EXPECT_EQ(simulator.ReadLine(), "port " + restarted.substr(prefix.size()));
    simulator.ReadLine();
    EXPECT_EQ(simulator.ReadLine().rfind("baud 57600 (after restart 57600)", 0), 0u);

    ASSERT_EQ(HostSession().Port().Open(restarted.substr(prefix.size()).c_str(), true),
              std::error_code());
    ASSERT_EQ(HostSession().Port().SetLineFormat(57600, 8, NOPARITY, ONESTOPBIT),
              std::error_code());
    EXPECT_TRUE(Command(CMD_TEST_CONNECTION));
    HostSession().Port().Close();
    simulator.Signal(SIGTERM);
    EXPECT_EQ(simulator.Wait(5000), 0);
    SetMessageReporter(nullptr);
}

TEST(SimExecutable, AFullPortHoldsWholePacketsOnly)
{
    // A host that does not read fills the port, and the module waits for room. What the port
    // holds then must end with a whole packet: the rest of a packet begun would come only when
    // the module runs again, on a loaded machine maybe later than the host's read gap. The
    // module's process is stopped here to stand for that.
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        speed_t speed;
    };
    const Case cases[] = {
        {"as fast as the host reads", {"--quiet"}, B115200},
        {"paced", {"--quiet", "--pace", "--baud", "460800"}, B460800},
    };
    constexpr std::size_t imageBytes = 256 * 288;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Simulator simulator(c.args, "/dev/null");
        const std::string port = simulator.ReadLine();
        ASSERT_FALSE(port.empty());
        const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        termios line{};
        ASSERT_EQ(tcgetattr(fd, &line), 0);
        cfmakeraw(&line);
        cfsetspeed(&line, c.speed);
        ASSERT_EQ(tcsetattr(fd, TCSANOW, &line), 0);
        std::uint8_t command[PACKET_BUF_SIZE];
        BuildCommandPacket(command, CMD_UP_IMAGE);
        ASSERT_EQ(write(fd, command, CMD_PACKET_SIZE), static_cast<ssize_t>(CMD_PACKET_SIZE));

        // The host's side of the port fills up first (4 KiB), then the rest of the port; the
        // module is then left waiting (a wait too short here only lets a fault go unseen).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int queued = 0;
        while (ioctl(fd, TIOCINQ, &queued) == 0 && queued < 4000 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        simulator.Signal(SIGSTOP);

        // The kernel moves the port's bytes on to the host's side as they are read; a pause
        // in that is waited out before a packet is taken to have been left unfinished.
        std::vector<std::uint8_t> bytes;
        ReadPort(fd, &bytes, 300, [] { return false; });
        ReadPort(fd, &bytes, 2000, [&] { return WalkUpImage(bytes).end == bytes.size(); });
        const Walked stopped = WalkUpImage(bytes);
        EXPECT_TRUE(stopped.sound);
        EXPECT_GT(stopped.pixels, 0u);
        EXPECT_EQ(stopped.end, bytes.size()) << "the port held " << bytes.size() - stopped.end
                                             << " bytes of an unfinished packet";

        simulator.Signal(SIGCONT);
        ReadPort(fd, &bytes, 5000, [&] { return WalkUpImage(bytes).pixels >= imageBytes; });
        const Walked all = WalkUpImage(bytes);
        EXPECT_TRUE(all.sound);
        EXPECT_EQ(all.pixels, imageBytes);
        EXPECT_EQ(all.end, bytes.size());
        close(fd);
        simulator.Signal(SIGTERM);
        EXPECT_EQ(simulator.Wait(5000), 0);
    }
}

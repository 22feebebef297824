/*
 * Runs a private mosquitto broker for tests. The constructor picks a loopback port and writes the
 * config into the folder, plus a password file when users are given. Start launches
 * /usr/sbin/mosquitto on that config and polls until the port accepts connections, and Stop ends
 * it; the destructor also calls Stop. Subscribe starts mosquitto_sub and returns once a probe
 * message sent through mosquitto_pub comes back, and LineWith scans its lines for a text.
 */
#include "support/Broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace clitest {

namespace {

// Binding with port zero lets the kernel pick a free port, and getsockname reads the number back
// before the socket is closed.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// True only when a TCP connect to the loopback port succeeds, that is, when something listens
// there.
bool Listens(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

Broker::Broker(const std::string& folder, const std::vector<std::string>& users, bool persistent)
    : m_folder(folder), m_port(FreePort())
{
    std::ofstream config(folder + "/mosquitto.conf");
    config << "listener " << m_port << " 127.0.0.1\n";
    // Started as root, mosquitto runs as the user mosquitto, who may not read the test's folder.
    if (::geteuid() == 0)
        config << "user root\n";
    if (persistent)
        config << "persistence true\npersistence_location " << folder << "/\nautosave_interval 1\n";
    else
        config << "persistence false\n";
    // Example: users {"a:x", "b:y"} runs mosquitto_passwd twice, and only the first run passes -c,
    // which creates the file; the second adds to it.
    if (users.empty()) {
        config << "allow_anonymous true\n";
    } else {
        const std::string passwords = folder + "/passwords";
        for (std::size_t i = 0; i < users.size(); ++i) {
            const std::string& user = users[i];
            // The text before the first colon is the user name and the text after it is the
            // password.
            const std::size_t colon = user.find(':');
            const std::string command = "mosquitto_passwd -b " + std::string(i == 0 ? "-c " : "") + passwords + " '" +
                                        user.substr(0, colon) + "' '" + user.substr(colon + 1) + "' 2>/dev/null";
            if (std::system(command.c_str()) != 0)
                throw std::runtime_error("mosquitto_passwd failed");
        }
        config << "allow_anonymous false\npassword_file " << passwords << "\n";
    }
}

Broker::~Broker()
{
    Stop();
}

bool Broker::Start()
{
    m_process = std::make_unique<Process>("/usr/sbin/mosquitto", std::vector<std::string>{"-c", m_folder + "/mosquitto.conf"},
                                          std::vector<std::string>{}, m_folder + "/mosquitto.log");
    // At most 200 checks 50 ms apart, about ten seconds, before Start gives up.
    for (int i = 0; i < 200; ++i) {
        if (Listens(m_port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void Broker::Stop()
{
    // With no process left this returns at once, so the destructor may call Stop after an explicit
    // Stop.
    if (!m_process)
        return;
    m_process->Signal(SIGTERM);
    m_process->Wait(10000);
    // Resetting runs the Process destructor, which kills and reaps a broker still running after
    // the ten seconds.
    m_process.reset();
}

std::unique_ptr<Process> Subscribe(const Broker& broker, const std::string& topic, const std::string& clientId,
                                   const std::string& user)
{
    const std::string probe = "probe/kelvane-test";
    // -v prints "topic payload" lines, and the probe topic lets the loop below see its own
    // messages.
    std::vector<std::string> args{"-h", "127.0.0.1", "-p", std::to_string(broker.Port()), "-t", topic, "-t", probe,
                                  "-v", "-q", "1"};
    std::string credentials;
    if (!clientId.empty())
        args.insert(args.end(), {"-c", "-i", clientId});
    if (!user.empty()) {
        const std::size_t colon = user.find(':');
        args.insert(args.end(), {"-u", user.substr(0, colon), "-P", user.substr(colon + 1)});
        credentials = " -u '" + user.substr(0, colon) + "' -P '" + user.substr(colon + 1) + "'";
    }
    auto subscriber = std::make_unique<Process>("/usr/bin/mosquitto_sub", args);
    // Subscribed once a message of its own comes back.
    const std::string publish = "mosquitto_pub -h 127.0.0.1 -p " + std::to_string(broker.Port()) + credentials +
                                " -t " + probe + " -m ready";
    // Up to 30 rounds, each publishing "ready" and waiting 300 ms for it; the subscriber is
    // returned even if no round succeeds.
    for (int i = 0; i < 30; ++i) {
        if (std::system(publish.c_str()) == 0 && !LineWith(*subscriber, probe + " ready", 300).empty())
            break;
    }
    return subscriber;
}

std::string LineWith(Process& subscriber, const std::string& text, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Lines without the text are consumed and dropped, and each ReadLine may wait up to 500 ms, so
    // the last one can end after the deadline.
    while (std::chrono::steady_clock::now() < end) {
        const std::string line = subscriber.ReadLine(500);
        if (line.find(text) != std::string::npos)
            return line;
    }
    return "";
}

} // namespace clitest

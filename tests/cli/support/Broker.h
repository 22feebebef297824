// A mosquitto broker of the test's own on 127.0.0.1 (a free port, a config in a folder of its
// own), and mosquitto_sub reading from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/Processes.h"

namespace clitest {

class Broker
{
public:
    // users: "name:password" entries; with any, anonymous clients are refused. persistent: the
    // broker keeps sessions and queued messages across a stop and start.
    explicit Broker(const std::string& folder, const std::vector<std::string>& users = {}, bool persistent = false);
    ~Broker();

    bool Start(); // waits until it listens
    void Stop();
    int Port() const { return m_port; }
    std::string Url() const { return "mqtt://127.0.0.1:" + std::to_string(m_port); }

private:
    std::string m_folder;
    int m_port = 0;
    std::unique_ptr<Process> m_process;
};

// mosquitto_sub -v on topic: "topic payload" a line. clientId: a session the broker keeps
// (QoS 1) when not empty. user: "name:password" or "".
std::unique_ptr<Process> Subscribe(const Broker& broker, const std::string& topic, const std::string& clientId = "",
                                   const std::string& user = "");

// Lines of a subscriber until one holds text (or the time is up): that line, else "".
std::string LineWith(Process& subscriber, const std::string& text, int timeoutMs = 20000);

} // namespace clitest

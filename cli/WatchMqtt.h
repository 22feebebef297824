// watch --mqtt: the events on an MQTT broker. Each module's events go to kelvane/<module>/event
// (QoS 1), its last state, retained, to kelvane/<module>/state, and whether it answers to
// kelvane/<module>/availability; the watch itself says "online" on its status topic, with
// "offline" as its last will. The connection is made again by itself after a loss; events
// meanwhile wait in a bounded queue (the oldest go first when it is full, counted and said).
// Templates and images never go out: only the events' facts.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "cli/ExitCode.h"

struct mosquitto;

namespace cli {

class Output;

struct MqttTarget
{
    std::string host;
    int port = 1883;
    bool tls = false;
    std::string user, password; // none when empty
    std::string caFile;         // mqtts: the authority to trust ("": the system's)
};

// "mqtt://host[:port]" or "mqtts://host[:port]" into target; a usage failure otherwise.
Failure ParseMqttUrl(const std::string& url, MqttTarget* target);

// The user on the file's first line and the password on its second. Refused unless the file is
// a regular file only its owner may read (0600 or 0400).
Failure ReadMqttCredentials(const std::string& path, MqttTarget* target);

// A module's name as a topic level: '/', '+', '#' and control characters become '_'.
std::string TopicLevel(const std::string& name);

class MqttPublisher
{
public:
    static constexpr std::size_t kDefaultQueue = 1000;

    MqttPublisher(const MqttTarget& target, const std::string& clientId, std::size_t queueLimit, Output& out);
    ~MqttPublisher(); // says "offline", sends what it can within a second, disconnects
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Starts connecting (in the background); a failure to set up the client.
    Failure Start();

    // An event (QoS 1, kept in the queue while the broker is away).
    void PublishEvent(const std::string& topic, const std::string& payload);
    // A retained message whose latest value alone counts (state, availability, a discovery
    // configuration): while the broker is away only the latest per topic is kept.
    void PublishRetained(const std::string& topic, const std::string& payload);

    std::string StatusTopic() const { return m_statusTopic; }

private:
    struct Message
    {
        std::string topic, payload;
        bool retained = false;
    };

    static void OnConnect(mosquitto* client, void* self, int rc);
    static void OnDisconnect(mosquitto* client, void* self, int rc);

    void SendLocked(const Message& message); // m_mutex held, connected
    void FlushLocked();

    MqttTarget m_target;
    std::string m_clientId, m_statusTopic;
    std::size_t m_queueLimit;
    Output& m_out;
    mosquitto* m_client = nullptr;

    std::mutex m_mutex;
    bool m_connected = false;
    bool m_everConnected = false;
    std::string m_lastProblem;
    std::deque<Message> m_events;                 // waiting for the broker, oldest first
    std::map<std::string, std::string> m_retained; // topic -> latest payload, waiting
    std::uint64_t m_dropped = 0;                  // events dropped since last said
};

} // namespace cli

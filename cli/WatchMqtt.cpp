/*
 * Parses the --mqtt URL and the credentials file, then publishes events and retained messages
 * through libmosquitto. Start sets up the client, its last will and a network thread. The connect
 * and disconnect callbacks run on that thread and set m_connected under m_mutex, the same lock
 * that PublishEvent and PublishRetained take. While the broker is away, events wait in a bounded
 * deque and retained messages keep only the latest per topic; OnConnect sends "online" and then
 * flushes both. The destructor says "offline", waits briefly for pending writes, and then tears
 * the client down.
 */
#include "cli/WatchMqtt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <mosquitto.h>

#include "cli/Output.h"

namespace cli {

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";

struct Library
{
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

// The function-local static initialises the library once, even when several threads race, and
// cleans it up at program exit.
void InitLibrary()
{
    static Library library;
}

} // namespace

Failure ParseMqttUrl(const std::string& url, MqttTarget* target)
{
    const auto usage = [&] {
        return Fail(EXIT_USAGE, "--mqtt takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not '" + url + "'");
    };
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        // Both prefixes set the default port for their scheme; a port given in the URL overrides
        // it later.
        rest = url.substr(7);
        target->tls = false;
        target->port = 1883;
    } else if (url.rfind("mqtts://", 0) == 0) {
        rest = url.substr(8);
        target->tls = true;
        target->port = 8883;
    } else {
        return usage();
    }
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (rest.find('/') != std::string::npos || rest.find('@') != std::string::npos)
        return usage(); // credentials belong in --mqtt-credentials, never on the command line
    // HOST, HOST:PORT, [IPv6] or [IPv6]:PORT
    std::string portText;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        // Only a ':' may follow the closing bracket, so "[::1]x" is refused while "[::1]:1884"
        // passes.
        if (close == std::string::npos || (close + 1 < rest.size() && rest[close + 1] != ':'))
            return usage();
        if (close + 1 < rest.size())
            portText = rest.substr(close + 2);
        // Drops the brackets, so "[::1]:1884" leaves host "::1" and port text "1884". A bare "[]"
        // leaves an empty host, which the check further down refuses.
        rest = rest.substr(1, close - 1);
    } else if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
        portText = rest.substr(colon + 1);
        rest.resize(colon);
    }
    if (!portText.empty() || (url.back() == ':')) {
        char* end = nullptr;
        const long port = std::strtol(portText.c_str(), &end, 10);
        if (portText.empty() || *end != '\0' || port < 1 || port > 65535)
            return usage();
        target->port = static_cast<int>(port);
    }
    if (rest.empty())
        return usage();
    target->host = rest;
    return {};
}

Failure ReadMqttCredentials(const std::string& path, MqttTarget* target)
{
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open of a FIFO from hanging;
    // the descriptor serves only for the fstat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return Fail(EXIT_FILE, "cannot read the MQTT credentials file " + path + ": " + std::strerror(errno));
    struct stat info{};
    const bool stated = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!stated || !S_ISREG(info.st_mode))
        return Fail(EXIT_FILE, "the MQTT credentials file " + path + " is not a regular file");
    // Any group or other bit refuses the file. For example, 0640 & 077 gives 040, and the message
    // shows "mode 0640".
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return Fail(EXIT_FILE, "the MQTT credentials file " + path + " may be read by others (mode " + mode +
                                   "): make it 0600 (chmod 600 " + path + ")");
    }
    std::ifstream in(path);
    std::string user, password;
    std::getline(in, user);
    std::getline(in, password);
    // Strips a trailing carriage return, so a file saved with CRLF line ends yields the same user
    // and password. An empty second line means an empty password.
    for (std::string* text : {&user, &password})
        if (!text->empty() && text->back() == '\r')
            text->pop_back();
    if (user.empty())
        return Fail(EXIT_FILE, "the MQTT credentials file " + path + " has no user on its first line");
    target->user = user;
    target->password = password;
    return {};
}

std::string TopicLevel(const std::string& name)
{
    std::string level = name;
    for (char& c : level)
        if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    // An empty name becomes "_", so the topic never gets an empty level.
    return level.empty() ? "_" : level;
}

MqttPublisher::MqttPublisher(const MqttTarget& target, const std::string& clientId, std::size_t queueLimit,
                             Output& out)
    : m_target(target), m_clientId(clientId), m_statusTopic("kelvane/" + TopicLevel(clientId) + "/status"),
      m_queueLimit(queueLimit), m_out(out)
{
}

MqttPublisher::~MqttPublisher()
{
    if (!m_client)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // "offline" goes out only when a connection is up; otherwise the broker's copy of the last
        // will says it.
        if (m_connected)
            mosquitto_publish(m_client, nullptr, m_statusTopic.c_str(), static_cast<int>(std::strlen(kOffline)),
                              kOffline, 1, true);
    }
    // What was handed over goes out while the client's thread still runs.
    for (int i = 0; i < 20 && mosquitto_want_write(m_client); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The sleeps allow at most about 1.1 s: 20 checks of 50 ms while the client still has bytes to
    // write, plus 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    mosquitto_disconnect(m_client);
    // Stopping the loop without forcing waits for the network thread to end, so no callback can
    // reach this object once mosquitto_destroy runs.
    mosquitto_loop_stop(m_client, false);
    mosquitto_destroy(m_client);
}

Failure MqttPublisher::Start()
{
    InitLibrary();
    // The object itself is the callback's user data; OnConnect and OnDisconnect cast it back,
    // which is why copying is deleted.
    m_client = mosquitto_new(m_clientId.c_str(), true, this);
    if (!m_client)
        return Fail(EXIT_FILE, std::string("cannot make an MQTT client: ") + std::strerror(errno));
    mosquitto_connect_callback_set(m_client, &MqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(m_client, &MqttPublisher::OnDisconnect);
    // Reconnect waits start at 1 s and back off exponentially to at most 10 s.
    mosquitto_reconnect_delay_set(m_client, 1, 10, true);
    // The will must be set before connecting, so that the broker publishes "offline" if the
    // connection is lost without a clean disconnect.
    mosquitto_will_set(m_client, m_statusTopic.c_str(), static_cast<int>(std::strlen(kOffline)), kOffline, 1, true);
    if (!m_target.user.empty())
        mosquitto_username_pw_set(m_client, m_target.user.c_str(), m_target.password.c_str());
    if (m_target.tls) {
        const int rc = m_target.caFile.empty()
                           ? mosquitto_tls_set(m_client, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
                           : mosquitto_tls_set(m_client, m_target.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return Fail(EXIT_FILE, std::string("cannot set up TLS for MQTT: ") + mosquitto_strerror(rc));
    }
    // A broker away at the start is no failure: the client's thread keeps trying.
    const int rc = mosquitto_connect_async(m_client, m_target.host.c_str(), m_target.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // MOSQ_ERR_ERRNO means the reason is in errno. Storing it makes OnConnect report the later
        // success as "again" and stay quiet when a refusal repeats the same text.
        m_lastProblem = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
        m_out.Problem("MQTT: cannot reach " + m_target.host + ":" + std::to_string(m_target.port) + " (" +
                      m_lastProblem + "); trying again, events are kept meanwhile");
    }
    const int loop = mosquitto_loop_start(m_client);
    if (loop != MOSQ_ERR_SUCCESS)
        return Fail(EXIT_FILE, std::string("cannot start the MQTT client: ") + mosquitto_strerror(loop));
    return {};
}

void MqttPublisher::PublishEvent(const std::string& topic, const std::string& payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Message message{topic, payload, false};
    // Sending directly only while the queue is empty keeps the order: a new event never overtakes
    // events still waiting.
    if (m_connected && m_events.empty()) {
        SendLocked(message);
        return;
    }
    // With a limit of 1000, the 1001st waiting event drops the oldest one and counts it.
    if (m_events.size() >= m_queueLimit) {
        m_events.pop_front();
        ++m_dropped;
    }
    m_events.push_back(std::move(message));
}

void MqttPublisher::PublishRetained(const std::string& topic, const std::string& payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_connected)
        SendLocked({topic, payload, true});
    else
        m_retained[topic] = payload;
}

void MqttPublisher::SendLocked(const Message& message)
{
    const int rc = mosquitto_publish(m_client, nullptr, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                     message.payload.data(), 1, message.retained);
    if (rc == MOSQ_ERR_SUCCESS)
        return;
    // Any other error is only reported, and that message is lost.
    if (rc == MOSQ_ERR_NO_CONN) {
        // Lost meanwhile: back into the queue, for the next connection.
        m_connected = false;
        // emplace keeps a newer value that may already wait for the topic; a lost event goes to
        // the front so that it stays ahead of later ones.
        if (message.retained)
            m_retained.emplace(message.topic, message.payload);
        else
            m_events.push_front(message);
        return;
    }
    m_out.Problem("MQTT: cannot publish on " + message.topic + ": " + mosquitto_strerror(rc));
}

void MqttPublisher::FlushLocked()
{
    std::map<std::string, std::string> retained;
    // Swapping the map out first lets SendLocked put entries back into m_retained without changing
    // the map being iterated. m_connected is checked for every send because SendLocked clears it
    // on loss.
    retained.swap(m_retained);
    for (const auto& [topic, payload] : retained)
        if (m_connected)
            SendLocked({topic, payload, true});
    while (m_connected && !m_events.empty()) {
        Message message = std::move(m_events.front());
        m_events.pop_front();
        SendLocked(message);
    }
}

void MqttPublisher::OnConnect(mosquitto*, void* self, int rc)
{
    auto* publisher = static_cast<MqttPublisher*>(self);
    std::lock_guard<std::mutex> lock(publisher->m_mutex);
    const std::string where = publisher->m_target.host + ":" + std::to_string(publisher->m_target.port);
    // A non-zero code is the broker's refusal. The same refusal text is reported once until it
    // changes.
    if (rc != 0) {
        const std::string problem = mosquitto_connack_string(rc);
        if (problem != publisher->m_lastProblem)
            publisher->m_out.Problem("MQTT: " + where + " refused the connection: " + problem);
        publisher->m_lastProblem = problem;
        return;
    }
    publisher->m_connected = true;
    if (publisher->m_everConnected || !publisher->m_lastProblem.empty())
        publisher->m_out.Note("MQTT: connected to " + where + " again");
    publisher->m_everConnected = true;
    publisher->m_lastProblem.clear();
    if (publisher->m_dropped > 0) {
        publisher->m_out.Problem("MQTT: " + std::to_string(publisher->m_dropped) +
                                 " events were dropped while the broker was away (the queue holds " +
                                 std::to_string(publisher->m_queueLimit) + ")");
        publisher->m_dropped = 0;
    }
    // "online" goes out before the flush, so subscribers see the status before the backlog of
    // messages.
    publisher->SendLocked({publisher->m_statusTopic, kOnline, true});
    publisher->FlushLocked();
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int rc)
{
    auto* publisher = static_cast<MqttPublisher*>(self);
    std::lock_guard<std::mutex> lock(publisher->m_mutex);
    const bool was = publisher->m_connected;
    publisher->m_connected = false;
    // Code 0 is a disconnect that was asked for, as in the destructor, so only an unexpected loss
    // of a live connection is reported.
    if (rc != 0 && was) {
        publisher->m_lastProblem = "lost";
        publisher->m_out.Problem("MQTT: lost the connection to " + publisher->m_target.host + ":" +
                                 std::to_string(publisher->m_target.port) +
                                 "; trying again, events are kept meanwhile");
    }
}

} // namespace cli

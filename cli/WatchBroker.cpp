/*
 * Turns watch events into MQTT messages under one topic level per module and keeps each level's
 * last matched person. With Home Assistant on, it sends each level's discovery configurations
 * once. ModuleReady and Publish are called from the port threads. The mutex guards the discovered
 * set and the last-person map, and Discover runs under it; the other publisher calls are made
 * outside it.
 */
#include "cli/WatchBroker.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "cli/WatchMqtt.h"

namespace cli {

namespace {

std::string Topic(const std::string& level, const char* leaf)
{
    return "kelvane/" + level + "/" + leaf;
}

// Home Assistant's object ids: letters, digits and '_' only.
std::string ObjectId(const std::string& level)
{
    // Letters become lower case and every other character that is not a digit becomes '_': level
    // "Front Door" gives "kelvane_front_door".
    std::string id = "kelvane_";
    for (const char c : level)
        id += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '_';
    return id;
}

} // namespace

std::string ModuleTopicLevel(const std::string& module, const std::string& port)
{
    if (!module.empty())
        return TopicLevel(module);
    // Without a store name the last part of the port path is used: "/dev/ttyUSB0" gives "ttyUSB0".
    const std::size_t slash = port.find_last_of('/');
    return TopicLevel(slash == std::string::npos ? port : port.substr(slash + 1));
}

WatchBroker::WatchBroker(MqttPublisher& publisher, bool homeAssistant)
    : m_publisher(publisher), m_homeAssistant(homeAssistant)
{
}

void WatchBroker::ModuleReady(const std::string& module, const std::string& port, const std::string& model)
{
    const std::string level = ModuleTopicLevel(module, port);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // insert reports a level as new only once, so its configurations go out once per run,
        // while availability goes online on every ready.
        if (m_homeAssistant && m_discovered.insert(level).second)
            Discover(level, model);
    }
    m_publisher.PublishRetained(Topic(level, "availability"), "online");
}

void WatchBroker::Publish(const WatchEvent& event)
{
    const std::string level = ModuleTopicLevel(event.module, event.port);
    nlohmann::ordered_json json = event.Json();
    // Home Assistant's event entity takes the kind from event_type.
    json["event_type"] = json["event"];
    m_publisher.PublishEvent(Topic(level, "event"), json.dump());

    std::string lastPerson;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a match changes the last person. A match without a person name stores an empty
        // name, and the state and last_person topics carry it until the next match.
        if (event.kind == WatchEventKind::Match)
            m_lastPerson[level] = event.PersonName();
        lastPerson = m_lastPerson[level];
    }
    nlohmann::ordered_json state;
    // Every kind but ModuleLost, ModuleBack included, sets the state to watching.
    state["state"] = event.kind == WatchEventKind::ModuleLost ? "lost" : "watching";
    state["last_event"] = json["event"];
    state["time"] = event.time;
    state["port"] = event.port;
    // An empty last person goes out as JSON null.
    state["last_person"] = lastPerson.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(lastPerson);
    m_publisher.PublishRetained(Topic(level, "state"), state.dump());
    if (event.kind == WatchEventKind::Match)
        m_publisher.PublishRetained(Topic(level, "last_person"), lastPerson);
    if (event.kind == WatchEventKind::ModuleLost || event.kind == WatchEventKind::ModuleBack)
        m_publisher.PublishRetained(Topic(level, "availability"),
                                    event.kind == WatchEventKind::ModuleLost ? "offline" : "online");
}

void WatchBroker::Discover(const std::string& level, const std::string& model)
{
    const std::string id = ObjectId(level);
    nlohmann::ordered_json device;
    device["identifiers"] = {id};
    device["name"] = "Kelvane " + level;
    device["model"] = model;
    nlohmann::ordered_json availability = nlohmann::ordered_json::array();
    availability.push_back({{"topic", m_publisher.StatusTopic()}});
    availability.push_back({{"topic", Topic(level, "availability")}});

    nlohmann::ordered_json event;
    event["name"] = "Identification";
    event["unique_id"] = id + "_identification";
    event["state_topic"] = Topic(level, "event");
    event["event_types"] = {"match", "no_match", "error", "module_lost", "module_back"};
    event["availability"] = availability;
    // With mode all, Home Assistant shows the entities available only while both availability
    // topics report available.
    event["availability_mode"] = "all";
    event["device"] = device;
    m_publisher.PublishRetained("homeassistant/event/" + id + "/identification/config", event.dump());

    nlohmann::ordered_json sensor;
    sensor["name"] = "Last person";
    sensor["unique_id"] = id + "_last_person";
    sensor["state_topic"] = Topic(level, "last_person");
    sensor["icon"] = "mdi:fingerprint";
    sensor["availability"] = availability;
    sensor["availability_mode"] = "all";
    sensor["device"] = device;
    m_publisher.PublishRetained("homeassistant/sensor/" + id + "/last_person/config", sensor.dump());
}

} // namespace cli

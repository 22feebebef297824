// watch's events as MQTT messages: under kelvane/<module>/ the event (QoS 1), the state and
// the last person (retained) and the module's availability (retained); with Home Assistant
// discovery, the configurations that make each module a device with an event entity, a sensor
// of the last person and its availability. Only the events' facts go out: no template, no
// image.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "cli/WatchEvent.h"

namespace cli {

class MqttPublisher;

// The module's topic level: its name in the store, else its port's last part ("ttyUSB0").
std::string ModuleTopicLevel(const std::string& module, const std::string& port);

class WatchBroker
{
public:
    WatchBroker(MqttPublisher& publisher, bool homeAssistant);

    // The module on port answers (at the start and after each loss): its availability, and
    // its discovery configurations the first time. model: the device name it reports.
    void ModuleReady(const std::string& module, const std::string& port, const std::string& model);
    void Publish(const WatchEvent& event);

private:
    void Discover(const std::string& level, const std::string& model);

    MqttPublisher& m_publisher;
    bool m_homeAssistant;
    std::mutex m_mutex;
    std::set<std::string> m_discovered;
    std::map<std::string, std::string> m_lastPerson; // level -> name
};

} // namespace cli

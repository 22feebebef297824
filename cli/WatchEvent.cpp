/*
 * Names the event kinds, stamps event times in UTC, and renders a WatchEvent as JSON, as a text
 * line and as a hook's environment entries.
 */
#include "cli/WatchEvent.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace cli {

const char* WatchEventName(WatchEventKind kind)
{
    switch (kind) {
    case WatchEventKind::Match:
        return "match";
    case WatchEventKind::NoMatch:
        return "no_match";
    case WatchEventKind::Error:
        return "error";
    case WatchEventKind::ModuleLost:
        return "module_lost";
    case WatchEventKind::ModuleBack:
        return "module_back";
    }
    // Reached only for a value outside the enum's named kinds.
    return "error";
}

std::string WatchTimeNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The millisecond part is the time since the epoch modulo 1000. gmtime_r fills a local tm, so
    // port threads stamping events at once share no buffer.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

std::string WatchEvent::PersonName() const
{
    return person.is_object() && person.contains("name") && person["name"].is_string()
               ? person["name"].get<std::string>()
               : std::string();
}

nlohmann::ordered_json WatchEvent::Json() const
{
    nlohmann::ordered_json json;
    json["event"] = WatchEventName(kind);
    json["time"] = time;
    json["port"] = port;
    // An empty module name goes out as null. slot, person and finger appear only on matches, and
    // result and message only when set.
    json["module"] = module.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(module);
    if (kind == WatchEventKind::Match) {
        json["slot"] = slot ? nlohmann::ordered_json(*slot) : nlohmann::ordered_json(nullptr);
        json["person"] = person;
        json["finger"] = finger;
    }
    if (result)
        json["result"] = *result;
    if (!message.empty())
        json["message"] = message;
    return json;
}

std::string WatchEvent::Text() const
{
    // Fields are separated by two spaces. Module, description and message are left out when empty,
    // and the description shows only on matches.
    std::string line = time + "  " + port;
    if (!module.empty())
        line += " (" + module + ")";
    line += "  " + std::string(WatchEventName(kind));
    if (kind == WatchEventKind::Match && !described.empty())
        line += "  " + described;
    if (!message.empty())
        line += "  " + message;
    return line;
}

std::vector<std::string> WatchEvent::Environment() const
{
    // Every entry but KELVANE_EXTERNAL_ID is always present, with an empty value when its fact is
    // missing. A finger that is not a string also gives an empty value.
    std::vector<std::string> env{
        "KELVANE_EVENT=" + std::string(WatchEventName(kind)),
        "KELVANE_TIME=" + time,
        "KELVANE_PORT=" + port,
        "KELVANE_MODULE=" + module,
        "KELVANE_SLOT=" + (slot ? std::to_string(*slot) : std::string()),
        "KELVANE_PERSON=" + PersonName(),
        "KELVANE_FINGER=" + (finger.is_string() ? finger.get<std::string>() : std::string()),
    };
    if (person.is_object() && person.contains("external_id") && person["external_id"].is_string())
        env.push_back("KELVANE_EXTERNAL_ID=" + person["external_id"].get<std::string>());
    return env;
}

} // namespace cli

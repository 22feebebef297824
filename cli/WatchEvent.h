// What watch reports: one outcome on one module (a finger identified or not, a failure, the
// module gone or back), as a text line, as a JSON object, and as the facts a hook is given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cli {

enum class WatchEventKind
{
    Match,
    NoMatch,
    Error,
    ModuleLost,
    ModuleBack,
};

const char* WatchEventName(WatchEventKind kind); // "match", "no_match", ...

struct WatchEvent
{
    WatchEventKind kind = WatchEventKind::Match;
    std::string time;   // UTC, ISO 8601 with milliseconds
    std::string port;   // as the run names it
    std::string module; // the store's name of the module ("" when not registered or no store)
    std::optional<int> slot;
    nlohmann::ordered_json person = nullptr; // {"name", "external_id"} when the store knows the slot
    nlohmann::ordered_json finger = nullptr; // "right-index" when the store knows the slot
    std::string described;                   // "Slot 3: Ada Lovelace (right index)"
    std::optional<int> result;               // the module's result code (error, no_match)
    std::string message;                     // what failed (error, module_lost)

    std::string PersonName() const; // "" when none
    nlohmann::ordered_json Json() const; // {"event": ..., "time": ..., ...}
    std::string Text() const;            // one line
    // NAME=value entries for a hook: KELVANE_EVENT, KELVANE_PERSON, KELVANE_SLOT, ...
    std::vector<std::string> Environment() const;
};

// Now, as WatchEvent::time writes it.
std::string WatchTimeNow();

} // namespace cli

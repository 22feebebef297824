// When and by whom: the times and the actor the store records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace store {

// Now in UTC, ISO 8601 to the second: "2024-05-01T09:30:00Z" (sorts as it reads).
std::string NowUtc();
// Seconds since 1970 of such a text; nothing when it is not one.
std::optional<std::int64_t> SecondsOfUtc(const std::string& text);
std::int64_t NowSeconds();
// "user@host" of this process.
std::string CurrentActor();

} // namespace store

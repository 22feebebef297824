/*
 * Reads the clock, converts between seconds and the second-precision UTC text the store records,
 * and names the running user and host as the actor.
 */
#include "store/Stamp.h"

#include <cstdio>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace store {

std::int64_t NowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string NowUtc()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // Holds the 20 characters of a four-digit year's stamp and its terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::optional<std::int64_t> SecondsOfUtc(const std::string& text)
{
    std::tm utc{};
    // The trailing %c must read 'Z': "2024-05-01T09:30:00+01" reads '+' and is refused.
    char zone = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                    &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &zone) != 7 || zone != 'Z')
        return std::nullopt;
    // struct tm counts years from 1900 and months from 0.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&utc));
}

std::string CurrentActor()
{
    // Kept when the user database has no entry for the effective uid.
    std::string user = "uid" + std::to_string(geteuid());
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        user = found->pw_name;
    char host[256] = {};
    // gethostname need not terminate a truncated name; passing one byte less into a zeroed buffer
    // keeps the last byte zero.
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = 0;
    return user + "@" + (host[0] ? host : "localhost");
}

} // namespace store

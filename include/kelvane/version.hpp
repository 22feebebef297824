// The library's semantic version: MAJOR changes when the ABI or API breaks (it is the shared
// library's SOVERSION), MINOR when something is added, PATCH for fixes alone. The build reads
// the three numbers from this file.
#pragma once

#include "kelvane/export.hpp"

#define KELVANE_VERSION_MAJOR 1
#define KELVANE_VERSION_MINOR 0
#define KELVANE_VERSION_PATCH 0
#define KELVANE_VERSION_STRING "1.0.0"

namespace kelvane {

struct Version
{
    int major;
    int minor;
    int patch;
};

// The version of the library the program runs with, which may be newer than the headers it was
// built with (KELVANE_VERSION_*), within the same major version.
KELVANE_API Version version() noexcept;

} // namespace kelvane

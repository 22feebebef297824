// A template file read whole for a sub-command, with the reason in the user's words when it
// cannot be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/TemplateFile.h"

namespace cli {

// Reads path into *bytes (at most the template buffer's size). On OpenFailed *reason is the
// system's reason (or "not a regular file"), on TooLong the length and the limit.
TemplateReadStatus ReadTemplateBytes(const std::string& path, std::vector<std::uint8_t>* bytes,
                                     std::string* reason);

} // namespace cli

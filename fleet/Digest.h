// The SHA-256 of a template record as the store keeps it (the manifest's, as 32 bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "store/Store.h"

namespace fleet {

store::Digest DigestOf(const std::vector<std::uint8_t>& record);

} // namespace fleet

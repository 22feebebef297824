// Template records of virtual fingers.
//
// A record names its finger in a small header and ends in a 16-bit sum of the bytes before it,
// so the module can match a record to a finger and tell a damaged record ("broken") apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr int MAX_FINGER = 65535;

// The record of a finger for a model whose record is recordSize bytes (at least 8).
std::vector<std::uint8_t> MakeTemplateRecord(int finger, std::size_t recordSize);

// The finger a record was made from, or 0 when the record is damaged or foreign.
int TemplateFinger(const std::uint8_t* record, std::size_t size);
inline int TemplateFinger(const std::vector<std::uint8_t>& record)
{
    return TemplateFinger(record.data(), record.size());
}

} // namespace sim

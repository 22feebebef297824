/*
 * Builds and checks template records for virtual fingers. MakeTemplateRecord writes two marker
 * bytes, then the finger and the record size as words. It fills the body with pseudo-random bytes
 * from xorshift32 seeded by the finger and closes with a word holding the sum of all earlier
 * bytes. TemplateFinger checks the markers, the size word and that sum, and returns the finger
 * only when all three agree.
 */
#include "sim/Template.h"

#include "protocol/Packet.h"

namespace sim {

namespace {

constexpr std::uint8_t MAGIC0 = 0x4B;
constexpr std::uint8_t MAGIC1 = 0x46;

// xorshift32: the same finger always gives the same bytes.
std::uint32_t Next(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

std::vector<std::uint8_t> MakeTemplateRecord(int finger, std::size_t recordSize)
{
    // A size of 8 leaves bytes 6 and 7 for the sum alone; a request for 4 becomes 8.
    if (recordSize < 8)
        recordSize = 8;
    std::vector<std::uint8_t> record(recordSize);
    record[0] = MAGIC0;
    record[1] = MAGIC1;
    SetWord(record.data(), 2, static_cast<std::uint16_t>(finger));
    SetWord(record.data(), 4, static_cast<std::uint16_t>(recordSize));
    std::uint32_t state = 0x9E3779B9u ^ (static_cast<std::uint32_t>(finger) * 2654435761u);
    // A zero seed would keep xorshift at zero for ever.
    if (state == 0)
        state = 1;
    // Fills bytes 6 up to size-3, each from the top byte of one step.
    for (std::size_t i = 6; i + 2 < recordSize; ++i)
        record[i] = static_cast<std::uint8_t>(Next(state) >> 24);
    SetWord(record.data(), recordSize - 2, SumBytes(record.data(), recordSize - 2));
    return record;
}

int TemplateFinger(const std::uint8_t* record, std::size_t size)
{
    if (size < 8 || record[0] != MAGIC0 || record[1] != MAGIC1)
        return 0;
    if (GetWord(record, 4) != size)
        return 0;
    if (GetWord(record, size - 2) != SumBytes(record, size - 2))
        return 0;
    return GetWord(record, 2);
}

} // namespace sim

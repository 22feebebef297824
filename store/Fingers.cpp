// The ten fingers' names: "left-thumb" ... "right-little" on the command line and in JSON,
// "right index" in sentences.
#include "store/Store.h"

#include <cctype>

namespace store {

namespace {

constexpr std::string_view kFingerNames[kFingerCount] = {
    "left-thumb",  "left-index",  "left-middle",  "left-ring",  "left-little",
    "right-thumb", "right-index", "right-middle", "right-ring", "right-little",
};

} // namespace

std::string_view FingerName(int finger)
{
    return finger >= 0 && finger < kFingerCount ? kFingerNames[finger] : std::string_view{};
}

std::optional<int> FingerFromName(std::string_view name)
{
    // "right-index", "right index", "right_index", "Right Index": one separator, any case.
    std::string folded;
    for (char c : name)
        folded += (c == ' ' || c == '_') ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int finger = 0; finger < kFingerCount; ++finger)
        if (folded == kFingerNames[finger])
            return finger;
    return std::nullopt;
}

std::string FingerWords(int finger)
{
    std::string words{FingerName(finger)};
    for (char& c : words)
        if (c == '-')
            c = ' ';
    return words;
}

} // namespace store

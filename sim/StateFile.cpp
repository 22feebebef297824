/*
 * Reads and writes the simulator's state file. LoadState reads the whole file through
 * ReadRegularFile and checks the header line. It then parses each later line into a copy of the
 * caller's state, either as a "slot N HEX" line decoded with ToInt and FromHex or as a key=value
 * setting. The copy is moved into *state only after every line has parsed, so a failed load leaves
 * the caller's state as it was. SaveState renders the same format, using ToHex for the slot bytes,
 * and hands the text to CAtomicFileWriter, so what it writes is what LoadState reads back.
 */
#include "sim/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "files/TemplateFile.h"

namespace sim {

namespace {

// Must equal the first line exactly, with no trailing blank or carriage return; LoadState rejects
// any other first line as not a state file.
constexpr const char* HEADER = "kelvane-sim-state 1";

// Two lowercase digits a byte, high nibble first: {0x3A, 0x07} gives "3a07".
std::string ToHex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The inverse of ToHex, but it accepts either case: "3A07" gives {0x3A, 0x07}. It returns false on
// an odd length or on any non-hex digit, and *bytes then holds only the bytes decoded before that
// point.
bool FromHex(const std::string& text, std::vector<std::uint8_t>* bytes)
{
    if (text.size() % 2)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    bytes->clear();
    bytes->reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes->push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return true;
}

// Parses the whole string as decimal. std::stoll throws on empty text or an out-of-range value,
// and the catch turns that into false; a trailing character, as in "12x", leaves used short of the
// size.
bool ToInt(const std::string& text, long long* value)
{
    try {
        std::size_t used = 0;
        *value = std::stoll(text, &used, 10);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// The whole file at path, a regular file only: O_NOFOLLOW refuses a symbolic link (saving would
// replace the link, not what it points to), O_NONBLOCK keeps a FIFO from waiting for a writer.
// False with errno set; ENOENT when there is no file.
bool ReadRegularFile(const std::string& path, std::string* text, bool* notRegular)
{
    *notRegular = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The open itself failed. lstat separates a symbolic link refused by O_NOFOLLOW, or
        // another non-regular entry, from a plain read error. ENOENT is left out so that a missing
        // file still counts as not found, and errno is restored because LoadState reads it.
        const int err = errno;
        struct stat st{};
        *notRegular = err != ENOENT && ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        errno = err;
        return false;
    }
    struct stat st{};
    // A FIFO, a device or a folder can still be opened read-only, so the type is checked again on
    // the open descriptor; EINVAL stands for this reason.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *notRegular = true;
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    char buffer[65536];
    // Reads to end of file and retries a read cut short by a signal (EINTR); any other error
    // closes the descriptor and keeps errno for the caller.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
    }
    ::close(fd);
    return true;
}

} // namespace

bool LoadState(const std::string& path, StoredState* state, bool* found, std::string* error)
{
    std::string text;
    bool notRegular = false;
    // A missing file (ENOENT and not flagged non-regular) returns true with *found false; every
    // other failure returns false with *found true and a reason.
    if (!ReadRegularFile(path, &text, &notRegular)) {
        *found = notRegular || errno != ENOENT;
        if (*found && error)
            *error = path + ": " + (notRegular ? std::string("not a regular file") : std::strerror(errno));
        return !*found;
    }
    *found = true;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != HEADER) {
        if (error)
            *error = path + ": not a simulator state file";
        return false;
    }
    // Settings start from the caller's values, so keys missing from the file keep them. Slots
    // start empty, so only the file's slots survive, and when a slot appears twice the last line
    // wins.
    StoredState next = *state;
    next.slots.clear();
    int lineNo = 1;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty())
            continue;
        auto bad = [&]() {
            if (error)
                *error = path + ":" + std::to_string(lineNo) + ": cannot read this line";
            return false;
        };
        // A slot number outside 1..65535 or a bad hex body fails the whole load; "slot 3 0a0b"
        // stores {0x0A, 0x0B} at slot 3.
        if (line.rfind("slot ", 0) == 0) {
            std::istringstream fields(line.substr(5));
            std::string number, hex;
            long long slot = 0;
            std::vector<std::uint8_t> bytes;
            if (!(fields >> number >> hex) || !ToInt(number, &slot) || slot < 1 || slot > 65535 ||
                !FromHex(hex, &bytes))
                return bad();
            next.slots[static_cast<int>(slot)] = std::move(bytes);
            continue;
        }
        // Any other non-empty line must be key=value. The key is everything before the first '=',
        // so a value may itself contain '='.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            return bad();
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        ModuleSettings& s = next.settings;
        long long n = 0;
        // The name is taken verbatim, blanks included, and may be empty.
        if (key == "name") {
            s.deviceName = value;
            continue;
        }
        // Every key except name and image needs an integer value, so an unknown key is skipped
        // only when its value parses as an integer.
        if (!ToInt(value, &n) && key != "image")
            return bad();
        if (key == "security")
            s.securityLevel = static_cast<int>(n);
        else if (key == "timeout")
            s.fingerTimeOut = static_cast<int>(n);
        else if (key == "deviceid")
            s.deviceId = static_cast<int>(n);
        else if (key == "duplication")
            s.duplicationCheck = n != 0;
        else if (key == "mode")
            s.operationMode = static_cast<int>(n);
        else if (key == "baud")
            s.pendingBaudRate = static_cast<std::uint32_t>(n);
        else if (key == "image") {
            // image is WxH: "256x288" gives width 256 and height 288; neither side is
            // range-checked here.
            const auto x = value.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !ToInt(value.substr(0, x), &w) ||
                !ToInt(value.substr(x + 1), &h))
                return bad();
            s.imageWidth = static_cast<int>(w);
            s.imageHeight = static_cast<int>(h);
        }
        // Unknown keys are skipped so that newer files still load.
    }
    *state = std::move(next);
    return true;
}

bool SaveState(const std::string& path, const StoredState& state, std::string* error)
{
    const ModuleSettings& s = state.settings;
    std::ostringstream text;
    // baud stores pendingBaudRate, the rate after the next start; the rate now in force is not
    // written.
    text << HEADER << '\n'
         << "name=" << s.deviceName << '\n'
         << "security=" << s.securityLevel << '\n'
         << "timeout=" << s.fingerTimeOut << '\n'
         << "deviceid=" << s.deviceId << '\n'
         << "duplication=" << (s.duplicationCheck ? 1 : 0) << '\n'
         << "mode=" << s.operationMode << '\n'
         << "baud=" << s.pendingBaudRate << '\n'
         << "image=" << s.imageWidth << 'x' << s.imageHeight << '\n';
    // std::map iteration writes the slots in ascending slot order.
    for (const auto& [slot, bytes] : state.slots)
        text << "slot " << slot << ' ' << ToHex(bytes) << '\n';
    const std::string bytes = text.str();

    // A temporary of its own beside the file, flushed before it takes the file's place: a crash
    // leaves the old state or the new one, and no link planted beside the file is followed.
    CAtomicFileWriter writer;
    if (writer.Open(path) && writer.Write(bytes.data(), bytes.size()) && writer.Commit())
        return true;
    if (error)
        *error = path + ": " + writer.ErrorText();
    return false;
}

} // namespace sim

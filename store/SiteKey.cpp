/*
 * Loads the site's secret key from a file, making it first when asked, and derives a check value
 * from it. Load opens the path read-only; when the file is missing and creation is allowed,
 * MakeKeyFile writes a random key through a temporary file and a hard link, and Load then reads
 * back whichever key is in place. Every failure throws a Key StoreError through Fail, and the key
 * bytes are wiped when a SiteKey is destroyed.
 */
#include "store/SiteKey.h"

#include "store/Store.h"
#include "store/XdgFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

[[noreturn]] void Fail(const std::string& message)
{
    throw StoreError(StoreErrorKind::Key, message);
}

std::string SystemReason() { return std::strerror(errno); }

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    // The descriptor is closed when its scope ends, so an early Fail still releases it.
    ~FileDescriptor() { if (m_fd >= 0) close(m_fd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Writes a new key beside path and links it into place, so that the name shows a whole key or
// none, and a second process making the key at the same moment finds the first one's. False
// when that other process was first.
bool MakeKeyFile(const std::string& path)
{
    std::string error;
    const std::string folder = ParentFolder(path);
    if (!MakePrivateFolders(folder, &error))
        Fail("cannot make the key file " + path + ": " + error);
    std::array<std::uint8_t, kSiteKeyBytes> key;
    randombytes_buf(key.data(), key.size());
    char suffix[32];
    // The pid and a random number keep temporary names apart, and O_EXCL below refuses a name that
    // exists already.
    std::snprintf(suffix, sizeof suffix, ".new-%ld-%08x", static_cast<long>(getpid()), randombytes_random());
    const std::string temporary = path + suffix;
    {
        // O_NOFOLLOW refuses a symbolic link at the temporary name.
        FileDescriptor fd{open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)};
        if (fd.get() < 0)
            Fail("cannot make the key file " + path + ": " + SystemReason());
        // fchmod sets 0600 whatever the umask removed from the open mode, and fsync puts the bytes
        // on disk before the name points at them.
        const bool written = write(fd.get(), key.data(), key.size()) == static_cast<ssize_t>(key.size())
                             && fchmod(fd.get(), 0600) == 0 && fsync(fd.get()) == 0;
        // The key copy on the stack is wiped whether or not the write worked.
        sodium_memzero(key.data(), key.size());
        if (!written)
        {
            const std::string reason = SystemReason();
            unlink(temporary.c_str());
            Fail("cannot write the key file " + path + ": " + reason);
        }
    }
    // Unlike rename, link fails with EEXIST when the name exists, so a key already in place is
    // never replaced; the temporary name is removed either way.
    const int linked = link(temporary.c_str(), path.c_str());
    const int linkError = errno;
    unlink(temporary.c_str());
    if (linked != 0 && linkError != EEXIST)
        Fail("cannot make the key file " + path + ": " + std::strerror(linkError));
    // Another process was first: its key stays in place, and Load reads that one.
    if (linked != 0)
        return false;
    // The folder's fsync makes the new name durable; a folder that cannot be opened is not an
    // error.
    FileDescriptor dir{open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.get() >= 0)
        fsync(dir.get());
    return true;
}

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

} // namespace

SiteKey SiteKey::Load(const std::string& path, bool create)
{
    if (sodium_init() < 0)
        Fail("libsodium cannot start");
    SiteKey key;
    key.m_path = path;
    FileDescriptor fd{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (fd.get() < 0 && errno == ENOENT && create)
    {
        const bool made = MakeKeyFile(path);
        // Read back through the usual checks, so the process that made the key and one that lost
        // the race load the same file.
        SiteKey loaded = Load(path, false);
        loaded.m_made = made;
        return loaded;
    }
    if (fd.get() < 0)
    {
        if (errno == ENOENT)
            Fail("the key file " + path + " is missing: copy the site's key file from a station of "
                 "this store (KELVANE_STORE_KEY names where it is)");
        Fail("cannot read the key file " + path + ": " + SystemReason());
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0)
        Fail("cannot read the key file " + path + ": " + SystemReason());
    if (!S_ISREG(st.st_mode))
        Fail("the key file " + path + " is not a regular file");
    // Any group or other permission bit refuses the key: mode 0640 fails, while 0600 and 0400
    // pass.
    if (st.st_mode & 077)
        Fail("the key file " + path + " is open to group or others (mode " + ModeText(st.st_mode) +
             "): a site key must be readable by its owner alone (chmod 600 " + path + ")");
    if (st.st_size != static_cast<off_t>(kSiteKeyBytes))
        Fail("the key file " + path + " holds " + std::to_string(st.st_size) + " bytes, not the " +
             std::to_string(kSiteKeyBytes) + " of a site key");
    // A single read must return the whole key; a short read fails.
    if (read(fd.get(), key.m_key.data(), kSiteKeyBytes) != static_cast<ssize_t>(kSiteKeyBytes))
        Fail("cannot read the key file " + path + ": " + SystemReason());
    return key;
}

// The key bytes are wiped whenever a SiteKey is destroyed.
SiteKey::~SiteKey() { sodium_memzero(m_key.data(), m_key.size()); }

// A keyed BLAKE2b hash of a fixed label under the key: the same key always gives the same 32
// bytes.
std::array<std::uint8_t, 32> SiteKey::CheckValue() const
{
    static constexpr char kLabel[] = "kelvane store key check 1";
    std::array<std::uint8_t, 32> value;
    crypto_generichash(value.data(), value.size(), reinterpret_cast<const unsigned char*>(kLabel),
                       sizeof kLabel - 1, m_key.data(), m_key.size());
    return value;
}

std::string DefaultKeyFile()
{
    const char* fromEnvironment = std::getenv("KELVANE_STORE_KEY");
    // A variable that is set but empty falls back to the default path under ConfigHome.
    if (fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return ConfigHome() + "/kelvane/store.key";
}

} // namespace store

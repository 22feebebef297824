#include "platform/SingleInstance.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/StringTable.h"
#include "res/ResourceIds.h"

namespace {

// A lock file whose content cannot be read is older than this only when its writer died
// between creating and filling it (or the machine lost power before the content reached the
// disk); a copy that is starting fills it within microseconds.
constexpr qint64 kUnreadableLockAgeMs = 5000;

// Makes every missing folder of an absolute path, each 0700. 0, or the errno of the first
// mkdir that failed for a reason other than "exists" (an existing entry is checked later).
int MakeFolders(const QByteArray& path)
{
    for (qsizetype slash = path.indexOf('/', 1); ; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash < 0)
            return 0;
    }
}

// QLockFile says only "permission" or "unknown"; this finds the system's reason by making a
// file of our own there. 0 when that works.
int ProbeFolder(const QByteArray& folder)
{
    const QByteArray probe = folder + "/.lock-probe-" + QByteArray::number(::getpid());
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return errno;
    const char bytes[64] = {};
    int err = 0;
    const ssize_t n = ::write(fd, bytes, sizeof bytes);
    if (n < 0)
        err = errno;
    else if (n != ssize_t(sizeof bytes))
        err = ENOSPC;
    ::close(fd);
    ::unlink(probe.constData());
    return err;
}

} // namespace

CSingleInstance::CSingleInstance(const QString& name) : m_name(name) {}

CSingleInstance::~CSingleInstance()
{
    Release();
}

CSingleInstance::AcquireResult CSingleInstance::Fail(int err)
{
    m_error = qt_error_string(err);
    return Failed;
}

bool CSingleInstance::PrepareFolder(QString* folder)
{
    // The runtime folder belongs to the login session: used as it is, never made here.
    QByteArray path = qgetenv("XDG_RUNTIME_DIR");
    if (!path.startsWith('/')) {
        QByteArray cache = qgetenv("XDG_CACHE_HOME");
        if (!cache.startsWith('/'))
            cache = QFile::encodeName(QDir::homePath()) + "/.cache";
        path = cache + "/kelvane";
        if (const int err = MakeFolders(path)) {
            m_fileName = QFile::decodeName(path) + QLatin1Char('/') + m_name
                         + QStringLiteral(".lock");
            Fail(err);
            return false;
        }
    }
    *folder = QFile::decodeName(path);
    m_fileName = QDir(*folder).filePath(m_name + QStringLiteral(".lock"));

    // Another user who owns the folder, or may write in it, could hold or remove the lock.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        Fail(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        Fail(ENOTDIR);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        m_error = LoadQString(IDS_LOCK_FOLDER_NOT_OWNED);
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        m_error = LoadQString(IDS_LOCK_FOLDER_SHARED);
        return false;
    }
    return true;
}

CSingleInstance::AcquireResult CSingleInstance::Acquire()
{
    if (m_lock && m_lock->isLocked())
        return Acquired;
    m_error.clear();
    QString folder;
    if (!PrepareFolder(&folder))
        return Failed;

    m_lock = std::make_unique<QLockFile>(m_fileName);
    // A copy may run for days: only a lock whose process is gone counts as stale, never an old
    // one.
    m_lock->setStaleLockTime(0);
    errno = 0;
    bool locked = m_lock->tryLock(0);
    if (!locked && m_lock->error() == QLockFile::LockFailedError && LeftOver()) {
        errno = 0;
        locked = m_lock->tryLock(0);
    }
    if (locked)
        return Acquired;
    const int lockErrno = errno;
    if (m_lock->error() == QLockFile::LockFailedError)
        return HeldByAnother;
    if (const int err = ProbeFolder(QFile::encodeName(folder)))
        return Fail(err);
    return Fail(lockErrno != 0 ? lockErrno : EIO);
}

// The lock file is there. QLockFile has already taken over one whose process is gone; one with
// no readable owner was left by a copy that died while making it, or by a power loss before its
// content reached the disk. Removing it takes the file lock that a running holder keeps, so
// this never removes the lock of a running copy.
bool CSingleInstance::LeftOver()
{
    qint64 pid = 0;
    QString host, app;
    const QFileInfo info(m_fileName);
    return !m_lock->getLockInfo(&pid, &host, &app) && info.isFile()
           && info.lastModified().msecsTo(QDateTime::currentDateTime()) > kUnreadableLockAgeMs
           && m_lock->removeStaleLockFile();
}

void CSingleInstance::Release()
{
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
}

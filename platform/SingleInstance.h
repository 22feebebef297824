// Single-instance guard: a lock file named after the program in a folder only this user can
// write: the runtime folder ($XDG_RUNTIME_DIR), or without one a 0700 folder "kelvane" under
// the user's cache folder ($XDG_CACHE_HOME or ~/.cache), made when missing. Never a shared
// folder such as /tmp, where another user could take the name first.
// A lock left by a crashed copy is stale and does not block.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

class CSingleInstance
{
public:
    enum AcquireResult
    {
        Acquired,      // this process holds the lock
        HeldByAnother, // another running copy holds it
        Failed,        // no lock could be made there: ErrorString() says why
    };

    explicit CSingleInstance(const QString& name);
    ~CSingleInstance();
    AcquireResult Acquire();
    void Release();

    // The lock file's path (empty until Acquire has chosen the folder).
    QString FileName() const { return m_fileName; }
    // After Failed: the system's reason, or why the folder was refused.
    QString ErrorString() const { return m_error; }

private:
    bool PrepareFolder(QString* folder);
    AcquireResult Fail(int err);
    bool LeftOver();

    QString m_name;
    QString m_fileName;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
};

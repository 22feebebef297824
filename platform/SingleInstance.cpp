#include "platform/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

CSingleInstance::CSingleInstance(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(name + QStringLiteral(".lock")));
    // A copy may run for days: only a lock whose process is gone counts as stale, never an old
    // one.
    m_lock->setStaleLockTime(0);
}

CSingleInstance::~CSingleInstance()
{
    Release();
}

bool CSingleInstance::Acquire()
{
    if (m_lock->isLocked())
        return true;
    return m_lock->tryLock(0);
}

void CSingleInstance::Release()
{
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
}

// Single-instance guard: a lock file in the user's runtime folder named after the program.
// A lock left by a crashed copy is stale and does not block.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

class CSingleInstance
{
public:
    explicit CSingleInstance(const QString& name);
    ~CSingleInstance();
    // True when this process now holds the lock; false when another running copy holds it.
    bool Acquire();
    void Release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

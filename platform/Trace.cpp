/*
 * Passes each trace line first to an optional recorder callback and then to the kelvane.trace
 * logging category. A mutex guards the recorder, so tests can set or remove it while other threads
 * trace.
 */
#include "platform/Trace.h"

#include <mutex>

Q_LOGGING_CATEGORY(kelvaneTrace, "kelvane.trace")

namespace {

std::mutex g_recorderMutex;
std::function<void(const QString&)> g_recorder;

} // namespace

void OutputDebugStringA(const QString& line)
{
    {
        // The recorder runs under the lock, so it must not call SetTraceRecorder, because
        // std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(g_recorderMutex);
        if (g_recorder)
            g_recorder(line);
    }
    // The logging framework ends every message with its own line break.
    QString message = line;
    while (message.endsWith(QLatin1Char('\n')) || message.endsWith(QLatin1Char('\r')))
        message.chop(1);
    qCDebug(kelvaneTrace).noquote() << message;
}

void SetTraceRecorder(std::function<void(const QString&)> recorder)
{
    std::lock_guard<std::mutex> lock(g_recorderMutex);
    g_recorder = std::move(recorder);
}

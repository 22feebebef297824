// The trace output: one line per answer shown, on the "kelvane.trace" logging category
// (standard error; switch with QT_LOGGING_RULES).
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(kelvaneTrace)

void OutputDebugStringA(const QString& line);
// Tests record trace lines here (nullptr removes the recorder).
void SetTraceRecorder(std::function<void(const QString&)> recorder);

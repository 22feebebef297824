// What the window remembers between runs: the port and baud rate of the last successful
// connect, the folders the file dialogs last used, and where the window stood. Kept with
// QSettings under the application's organization and name (on Linux
// ~/.config/<organization>/<application>.conf).
#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

struct WindowSettings
{
    QString port;                  // the port list's row text or a typed path; empty: none
    std::uint32_t baudRate = 0;    // bits per second; 0: none
    QString templateFolder;        // empty: none
    QString imageFolder;           // empty: none
    std::optional<QPoint> position; // the window frame's top-left corner
};

// What was saved last; fields never saved (or unreadable) are empty.
WindowSettings LoadWindowSettings();
// Writes every field (an empty one removes its key) and flushes to disk.
void SaveWindowSettings(const WindowSettings& settings);

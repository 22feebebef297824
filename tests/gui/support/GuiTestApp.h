// The one QApplication of a GUI test program, created on first use and kept until the process
// ends. Without QT_QPA_PLATFORM set it chooses "offscreen", so a test run by hand needs no
// display either.
#pragma once

#include <QString>

#include "QtPrinters.h"

class QApplication;

QApplication& GuiTestApp();

// Installs the string table of a language ("en", "zh_CN") for the texts the program loads.
void UseLanguage(const QString& localeName);

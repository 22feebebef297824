// The one QApplication of a GUI test program, created on first use and kept until the process
// ends. Without QT_QPA_PLATFORM set it chooses "offscreen", so a test run by hand needs no
// display either. Settings (QSettings, the window's remembered port, rate, folders and position)
// go to a temporary folder of the process's own (XDG_CONFIG_HOME), removed at exit.
#pragma once

#include <QString>

#include "QtPrinters.h"

class QApplication;

QApplication& GuiTestApp();

// Clears the settings, so that a dialog opens as on a first start (DialogFixture does this
// before each test: a connect in one test would otherwise preselect its port and rate in the
// next).
void ForgetSettings();

// Installs the string table of a language ("en", "zh_CN") for the texts the program loads.
void UseLanguage(const QString& localeName);

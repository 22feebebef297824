#include "GuiTestApp.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/StringTable.h"

namespace {

// The settings folder of this process, removed when it ends. The window reads and writes its
// settings there, never in the user's own folder, and tests run in parallel never share it.
QTemporaryDir& SettingsHome()
{
    static QTemporaryDir home;
    return home;
}

} // namespace

QApplication& GuiTestApp()
{
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Before anything reads settings; programs this process starts inherit it.
        if (!SettingsHome().isValid())
            qFatal("no temporary settings folder: %s", qPrintable(SettingsHome().errorString()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(SettingsHome().path()));
        QCoreApplication::setOrganizationName(QStringLiteral("kelvane"));
        QCoreApplication::setApplicationName(QStringLiteral("kelvane"));
        static int argc = 1;
        static char name[] = "kelvane-gui-test";
        static char* argv[] = {name, nullptr};
        // Never deleted: widgets of static objects may outlive any point we could pick.
        return new QApplication(argc, argv);
    }();
    return *app;
}

void UseLanguage(const QString& localeName)
{
    InstallStringTable(GuiTestApp(), localeName);
}

void ForgetSettings()
{
    GuiTestApp();
    QSettings settings;
    settings.clear();
    settings.sync();
}

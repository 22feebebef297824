#include "GuiTestApp.h"

#include <QApplication>

#include "platform/StringTable.h"

QApplication& GuiTestApp()
{
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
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

// What the window remembers between runs: the port and rate of the last connect, the folders of
// the file dialogs and the window's position, and how each falls back when it no longer fits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/WindowSettings.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "support/DialogFixture.h"

namespace {

// A dialog opened as the next start of the program opens it, closed (OnDestroy) and deleted at
// the end of the scope.
struct NextStart
{
    explicit NextStart(const QString& startPort = QString())
    {
        dlg = std::make_unique<CKelvaneDlg>();
        dlg->SetStartOptions(startPort, QString());
        dlg->Create();
        QCoreApplication::processEvents();
    }
    ~NextStart()
    {
        dlg->EndDialog(IDCANCEL);
        QCoreApplication::processEvents();
    }
    CKelvaneDlg* operator->() { return dlg.get(); }
    std::unique_ptr<CKelvaneDlg> dlg;
};

// Types a path into a file dialog's name box and presses its Open or Save button.
void TypeAndAccept(QFileDialog& dialog, const QString& path)
{
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    static_cast<QDialog&>(dialog).accept();
}

class WindowSettingsTest : public DialogFixture
{
protected:
    void TearDown() override
    {
        SetRememberedFolder(FileFolder::Templates, QString());
        SetRememberedFolder(FileFolder::Images, QString());
        DialogFixture::TearDown();
    }

    // Opens a real file dialog with open(); once it shows, notes the folder it opened in and
    // hands it to answer (which accepts or rejects it), again until it has closed: an accept
    // that comes before the dialog has taken the file name only changes its folder. Returns the
    // folder it opened in.
    QString FolderDialogOpensIn(const std::function<void()>& open,
                                const std::function<void(QFileDialog&)>& answer)
    {
        SetUserInterface(nullptr); // the real dialogs
        QString openedIn;
        bool seen = false;
        int answers = 0;
        QTimer finder;
        QObject::connect(&finder, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                if (!seen)
                    openedIn = dialog->directory().absolutePath();
                seen = true;
                if (++answers > 500) {
                    ADD_FAILURE() << "the file dialog does not take its answer";
                    dialog->reject();
                    return;
                }
                answer(*dialog);
                return;
            }
        });
        finder.start(10);
        open();
        SetUserInterface(&Ui());
        EXPECT_TRUE(seen);
        return openedIn;
    }
};

TEST_F(WindowSettingsTest, TheNextStartRestoresPortRateFoldersAndPosition)
{
    // Settings are this test process's own, never the user's.
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(home.isEmpty());
    EXPECT_TRUE(QSettings().fileName().startsWith(home + QLatin1Char('/')))
        << QSettings().fileName().toStdString();

    // A connect at 57600 to a module typed in as a path, two folders used, the window moved.
    sim::ModuleOptions options;
    options.baudRate = 57600;
    ASSERT_TRUE(StartSimulator(options));
    ASSERT_TRUE(ChooseListRow(1041, BaudRateRow(57600)));
    ASSERT_TRUE(ConnectSimulator()) << Ui().MessageTexts().join(" | ").toStdString();
    QTemporaryDir folders;
    ASSERT_TRUE(QDir(folders.path()).mkpath(QStringLiteral("templates")));
    ASSERT_TRUE(QDir(folders.path()).mkpath(QStringLiteral("images")));
    const QString templates = folders.filePath(QStringLiteral("templates"));
    const QString images = folders.filePath(QStringLiteral("images"));
    SetRememberedFolder(FileFolder::Templates, templates);
    SetRememberedFolder(FileFolder::Images, images);
    const QPoint position(37, 21);
    Dlg().move(position);
    ProcessEvents();
    ASSERT_EQ(Dlg().pos(), position);
    Dlg().EndDialog(IDCANCEL);
    ProcessEvents();

    // Nothing of it is left in the process: what comes back comes from the settings.
    SetRememberedFolder(FileFolder::Templates, QString());
    SetRememberedFolder(FileFolder::Images, QString());
    NextStart next;
    const QString port = QString::fromStdString(Sim().SlavePath());
    EXPECT_EQ(next->Connection().PortList().GetCurSel(), -1) << "a path the list does not show is typed";
    EXPECT_EQ(next->Connection().PortList().GetWindowText(), port);
    EXPECT_EQ(next->Connection().BaudList().GetWindowText(), QStringLiteral("57600"));
    EXPECT_EQ(RememberedFolder(FileFolder::Templates), templates);
    EXPECT_EQ(RememberedFolder(FileFolder::Images), images);
    EXPECT_EQ(next->pos(), position);

    // It connects as it stands.
    next->OnConnect();
    EXPECT_EQ(next->Result().Text(), QStringLiteral("Device was connected."))
        << Ui().MessageTexts().join(" | ").toStdString();
}

// What the port list and the rate start with, from the remembered port and rate and --port.
enum class StartsOn
{
    FirstStartRow, // the row a first start chooses
    SimulatedRow,
    TypedText, // row -1, the text in the box
};

struct PortCase
{
    const char* name;
    const char* remembered; // the port remembered
    std::uint32_t baudRate; // the rate remembered
    const char* startPort;  // --port, or empty
    StartsOn startsOn;
    const char* text;        // TypedText: the box's text
    const char* baudText;    // the rate shown
};

const PortCase kPortCases[] = {
    {"SimulatedModuleByItsRowText", "Simulated module", 9600, "", StartsOn::SimulatedRow, "", "9600"},
    {"PathNotListedIsTyped", "/dev/serial/by-id/usb-gone-if00", 57600, "", StartsOn::TypedText,
     "/dev/serial/by-id/usb-gone-if00", "57600"},
    {"NameNotListedFallsBack", "ttyGONE7", 115200, "", StartsOn::FirstStartRow, "", "115200"},
    {"RateNotInTheListFallsBack", "Simulated module", 12345, "", StartsOn::SimulatedRow, "", "115200"},
    {"CommandLinePortWins", "Simulated module", 19200, "/dev/ttyCMD3", StartsOn::TypedText,
     "/dev/ttyCMD3", "19200"},
};

void PrintTo(const PortCase& c, std::ostream* os)
{
    *os << c.name;
}

class RememberedPortTest : public WindowSettingsTest, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(RememberedPortTest, StartsOnTheRightRow)
{
    const PortCase& c = GetParam();
    const int firstStartRow = Dlg().Connection().PortList().GetCurSel(); // the fixture's, on no settings
    WindowSettings settings;
    settings.port = QString::fromUtf8(c.remembered);
    settings.baudRate = c.baudRate;
    SaveWindowSettings(settings);

    NextStart next(QString::fromUtf8(c.startPort));
    const int row = next->Connection().PortList().GetCurSel();
    switch (c.startsOn) {
    case StartsOn::FirstStartRow:
        EXPECT_EQ(row, firstStartRow);
        break;
    case StartsOn::SimulatedRow:
        EXPECT_EQ(row, next->Connection().SimulatedPortRow());
        break;
    case StartsOn::TypedText:
        EXPECT_EQ(row, -1);
        EXPECT_EQ(next->Connection().PortList().GetWindowText(), QString::fromUtf8(c.text));
        break;
    }
    EXPECT_EQ(next->Connection().BaudList().GetWindowText(), QString::fromUtf8(c.baudText));
}

INSTANTIATE_TEST_SUITE_P(Cases, RememberedPortTest, ::testing::ValuesIn(kPortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowSettingsTest, APositionOffEveryScreenIsNotUsed)
{
    const QPoint firstStart = Dlg().pos();
    WindowSettings settings;
    settings.position = QPoint(-30000, -30000);
    SaveWindowSettings(settings);
    NextStart next;
    EXPECT_EQ(next->pos(), firstStart);
}

// The real file dialogs: each kind opens in its remembered folder and remembers the folder of
// the file accepted; a remembered folder that has gone is skipped.
TEST_F(WindowSettingsTest, FileDialogsOpenInTheirFolderAndRememberTheNextOne)
{
    QTemporaryDir root;
    for (const char* sub : {"templates", "images", "other"})
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(sub)));
    const QString templates = root.filePath(QStringLiteral("templates"));
    const QString images = root.filePath(QStringLiteral("images"));
    const QString other = root.filePath(QStringLiteral("other"));
    const QString templateFilter = QStringLiteral("Template File(*.fpt)|*.fpt|");
    const QString imageFilter = QStringLiteral("Bitmap File(*.bmp)|*.bmp|PNG Image(*.png)|*.png|");
    SetRememberedFolder(FileFolder::Templates, templates);
    SetRememberedFolder(FileFolder::Images, images);

    // An image saved into another folder: the image dialogs go there next, the template ones not.
    QString saved;
    EXPECT_EQ(FolderDialogOpensIn([&] { saved = UserInterface().GetSaveFileName(imageFilter); },
                                  [&](QFileDialog& d) { TypeAndAccept(d, other + QStringLiteral("/finger.bmp")); }),
              images);
    EXPECT_EQ(saved, other + QStringLiteral("/finger.bmp"));
    EXPECT_EQ(RememberedFolder(FileFolder::Images), other);
    EXPECT_EQ(RememberedFolder(FileFolder::Templates), templates);

    // A template file opened from its folder; the folder of Upload All is a template folder too.
    QFile file(templates + QStringLiteral("/0001.fpt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList opened;
    EXPECT_EQ(FolderDialogOpensIn([&] { opened = UserInterface().GetOpenFileNames(templateFilter, false); },
                                  [&](QFileDialog& d) { TypeAndAccept(d, file.fileName()); }),
              templates);
    EXPECT_EQ(opened, QStringList{file.fileName()});
    EXPECT_EQ(FolderDialogOpensIn([&] { UserInterface().GetSaveFileName(imageFilter); },
                                  [](QFileDialog& d) { d.reject(); }),
              other);

    // A remembered folder that has gone: the dialog opens where it does with none.
    SetRememberedFolder(FileFolder::Templates, QString());
    const QString usual = FolderDialogOpensIn(
        [&] { UserInterface().GetSaveFileName(templateFilter); }, [](QFileDialog& d) { d.reject(); });
    SetRememberedFolder(FileFolder::Templates, root.filePath(QStringLiteral("gone")));
    EXPECT_EQ(FolderDialogOpensIn([&] { UserInterface().GetSaveFileName(templateFilter); },
                                  [](QFileDialog& d) { d.reject(); }),
              usual);
}

} // namespace

// One running copy at a time: a second copy is refused with its warning and exit code 1, and
// the lock of a copy that crashed does not block the next start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/GuiTestApp.h"
#include "support/RecordingUserInterface.h"
#include "app/KelvaneApp.h"
#include "platform/SingleInstance.h"
#include "protocol/Report.h"

namespace {

// Points the runtime folder (where the lock lives) at a folder of the test's own.
class RuntimeFolder
{
public:
    RuntimeFolder()
    {
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        m_wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
    }
    ~RuntimeFolder()
    {
        if (m_wasSet)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QString Path() const { return m_dir.path(); }
    QString LockFile() const { return m_dir.filePath(QStringLiteral("KelvaneProgram.lock")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_wasSet = false;
};

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

TEST(SingleInstanceTest, OneHolderAtATime)
{
    GuiTestApp();
    RuntimeFolder folder;
    CSingleInstance first(QStringLiteral("KelvaneProgram"));
    CSingleInstance second(QStringLiteral("KelvaneProgram"));
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(second.Acquire());
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

TEST(SingleInstanceTest, ASecondCopyIsRefusedAndACrashedCopyDoesNotBlock)
{
    GuiTestApp();
    UseLanguage(QStringLiteral("en"));
    RuntimeFolder folder;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../kelvane");
    ASSERT_TRUE(QFileInfo::exists(program)) << "build the kelvane program first: "
                                            << program.toStdString();

    // The first copy: the real program, on no display.
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.Path());
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(folder.LockFile()); }, 15000))
        << "the first copy never took the lock";

    {
        RecordingUserInterface ui;
        CKelvaneApp second;
        EXPECT_FALSE(second.InitInstance());
        EXPECT_EQ(second.ExitInstance(), 1);
        const auto messages = ui.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QStringLiteral("Program already is running."));
        EXPECT_EQ(messages[0].caption, QStringLiteral("Tarnwick Demo Program"));
        EXPECT_EQ(messages[0].flags, MB_ICONWARNING);
        EXPECT_TRUE(ui.ModalDialogTitles().isEmpty()) << "no dialog for the second copy";
    }
    EXPECT_EQ(first.state(), QProcess::Running) << "the first copy goes on";

    // The first copy crashes, leaving its lock file behind.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(folder.LockFile()));

    RecordingUserInterface ui;
    CKelvaneApp next;
    EXPECT_FALSE(next.InitInstance()); // runs the dialog; the recording interface ends it at once
    EXPECT_EQ(next.ExitInstance(), 1);
    EXPECT_TRUE(ui.MessageTexts().isEmpty());
    EXPECT_EQ(ui.ModalDialogTitles(), QStringList{QStringLiteral("Tarnwick ")});
}

TEST(CommandLineTest, ReadsThePortAndTheSimulatedModel)
{
    KelvaneOptions options;
    QString error;
    ASSERT_TRUE(ParseCommandLine({QStringLiteral("--port"), QStringLiteral("/dev/ttyUSB3"),
                                  QStringLiteral("--sim-model"), QStringLiteral("KT41")},
                                 &options, &error));
    EXPECT_EQ(options.strPort, QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(options.strSimModel, QStringLiteral("KT41"));

    KelvaneOptions defaults;
    ASSERT_TRUE(ParseCommandLine({}, &defaults, &error));
    EXPECT_EQ(defaults.strSimModel, QStringLiteral("KT06"));
    EXPECT_TRUE(defaults.strPort.isEmpty());

    EXPECT_FALSE(ParseCommandLine({QStringLiteral("--port")}, &options, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ParseCommandLine({QStringLiteral("--bogus")}, &options, &error));
}

} // namespace

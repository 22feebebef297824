// One running copy at a time: a second copy is refused with its warning and exit code 1 (a copy
// that ran and closed ends with 0), and the lock of a copy that crashed does not block the next
// start. The lock lives only where no
// other user can write; where it cannot be made the program ends with the system's reason.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/GuiTestApp.h"
#include "support/RecordingUserInterface.h"
#include "app/KelvaneApp.h"
#include "platform/SingleInstance.h"
#include "platform/StringTable.h"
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

// Sets (or with nullopt removes) one environment variable for the test's scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<QString> value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_saved;
};

bool MakeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

TEST(SingleInstanceTest, OneHolderAtATime)
{
    GuiTestApp();
    RuntimeFolder folder;
    CSingleInstance first(QStringLiteral("KelvaneProgram"));
    CSingleInstance second(QStringLiteral("KelvaneProgram"));
    ASSERT_EQ(first.Acquire(), CSingleInstance::Acquired);
    EXPECT_EQ(second.Acquire(), CSingleInstance::HeldByAnother);
    first.Release();
    EXPECT_EQ(second.Acquire(), CSingleInstance::Acquired);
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
    // Taken means written: the file exists a moment before its owner is in it.
    const auto heldByFirst = [&] {
        qint64 pid = 0;
        QString host, app;
        return QLockFile(folder.LockFile()).getLockInfo(&pid, &host, &app)
               && pid == first.processId();
    };
    ASSERT_TRUE(WaitFor(heldByFirst, 15000)) << "the first copy never took the lock";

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
    EXPECT_EQ(next.ExitInstance(), 0) << "a normal close";
    EXPECT_TRUE(ui.MessageTexts().isEmpty());
    EXPECT_EQ(ui.ModalDialogTitles(), QStringList{QStringLiteral("Tarnwick ")});
}

// The program as a process, closed the normal way (here by itself, after --screenshot): exit
// code 0, and the lock is free again.
TEST(SingleInstanceTest, TheProgramEndsWithZeroAfterANormalClose)
{
    GuiTestApp();
    RuntimeFolder folder;
    QTemporaryDir config;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../kelvane");
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    const QString picture = config.filePath(QStringLiteral("window.png"));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.Path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path()); // the settings saved at close
    process.setProcessEnvironment(env);
    process.start(program, {QStringLiteral("--screenshot"), picture});
    ASSERT_TRUE(process.waitForFinished(30000)) << "the window did not close";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(picture)) << "it ran its dialog";

    CSingleInstance next(QStringLiteral("KelvaneProgram"));
    EXPECT_EQ(next.Acquire(), CSingleInstance::Acquired);
}

TEST(SingleInstanceTest, WithNoRuntimeFolderTheLockIsInAPrivateFolderUnderTheCache)
{
    GuiTestApp();
    QTemporaryDir home;
    const QString cache = home.filePath(QStringLiteral("cache")); // missing: made on the way
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv cacheHome("XDG_CACHE_HOME", cache);
    const QString folder = cache + QStringLiteral("/kelvane");

    CSingleInstance first(QStringLiteral("KelvaneProgram"));
    ASSERT_EQ(first.Acquire(), CSingleInstance::Acquired) << first.ErrorString().toStdString();
    EXPECT_EQ(first.FileName(), folder + QStringLiteral("/KelvaneProgram.lock"));
    EXPECT_TRUE(QFileInfo(first.FileName()).isFile());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    CSingleInstance second(QStringLiteral("KelvaneProgram"));
    EXPECT_EQ(second.Acquire(), CSingleInstance::HeldByAnother);

    // No cache setting either: the default cache folder under the home folder.
    ScopedEnv noCache("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv homeEnv("HOME", home.path());
    CSingleInstance third(QStringLiteral("KelvaneProgram"));
    ASSERT_EQ(third.Acquire(), CSingleInstance::Acquired) << third.ErrorString().toStdString();
    EXPECT_EQ(third.FileName(), home.filePath(QStringLiteral(".cache/kelvane/KelvaneProgram.lock")));
}

// Where the lock cannot be made, the program says why and ends; it is never mistaken for a
// running copy.
TEST(SingleInstanceTest, ALockThatCannotBeMadeIsReportedWithItsReason)
{
    GuiTestApp();
    UseLanguage(QStringLiteral("en"));
    struct Row
    {
        const char* what;
        std::function<bool(const QString& root)> arrange; // false: cannot be arranged here
        const char* runtime;                              // XDG_RUNTIME_DIR under root, or null
        const char* lockFile;                             // the lock's path under root
        std::function<QString()> reason;
        bool needsRoot = false;
    };
    const auto notADirectory = [] { return qt_error_string(ENOTDIR); };
    const std::vector<Row> rows = {
        {"runtime folder is a regular file",
         [](const QString& root) { return MakeFile(root + QStringLiteral("/run")); }, "run",
         "run/KelvaneProgram.lock", notADirectory},
        {"a regular file where the cache's program folder must be",
         [](const QString& root) {
             return QDir().mkpath(root + QStringLiteral("/cache"))
                    && MakeFile(root + QStringLiteral("/cache/kelvane"));
         },
         nullptr, "cache/kelvane/KelvaneProgram.lock", notADirectory},
        {"cache folder is a regular file",
         [](const QString& root) { return MakeFile(root + QStringLiteral("/cache")); }, nullptr,
         "cache/kelvane/KelvaneProgram.lock", notADirectory},
        {"runtime folder others can write",
         [](const QString& root) {
             const QByteArray run = QFile::encodeName(root + QStringLiteral("/run"));
             return ::mkdir(run.constData(), 0700) == 0 && ::chmod(run.constData(), 0777) == 0;
         },
         "run", "run/KelvaneProgram.lock", [] { return LoadQString(952); }},
        {"program folder under the cache that its group can write",
         [](const QString& root) {
             const QByteArray folder = QFile::encodeName(root + QStringLiteral("/cache/kelvane"));
             return QDir().mkpath(QFile::decodeName(folder))
                    && ::chmod(folder.constData(), 0770) == 0;
         },
         nullptr, "cache/kelvane/KelvaneProgram.lock", [] { return LoadQString(952); }},
        {"runtime folder of another user",
         [](const QString& root) {
             const QByteArray run = QFile::encodeName(root + QStringLiteral("/run"));
             return ::mkdir(run.constData(), 0700) == 0
                    && ::chown(run.constData(), ::geteuid() + 1, ::getegid()) == 0;
         },
         "run", "run/KelvaneProgram.lock", [] { return LoadQString(951); }, true},
        // A folder of root's that passes every check, where no file can be made: the lock
        // file's own failure, with the system's reason.
        {"runtime folder where no file can be made",
         [](const QString&) { return true; }, "/proc", "/proc/KelvaneProgram.lock",
         [] { return qt_error_string(ENOENT); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && ::geteuid() != 0) {
            std::printf("[ SKIPPED  ] %s: needs root\n", row.what);
            continue;
        }
        QTemporaryDir dir;
        const QString root = dir.path();
        ASSERT_TRUE(row.arrange(root));
        const auto under = [&](const char* path) {
            return path[0] == '/' ? QString::fromUtf8(path)
                                  : root + QLatin1Char('/') + QString::fromUtf8(path);
        };
        ScopedEnv runtime("XDG_RUNTIME_DIR",
                          row.runtime ? std::optional<QString>(under(row.runtime)) : std::nullopt);
        ScopedEnv cacheHome("XDG_CACHE_HOME", root + QStringLiteral("/cache"));
        const QString lockFile = under(row.lockFile);

        CSingleInstance lock(QStringLiteral("KelvaneProgram"));
        EXPECT_EQ(lock.Acquire(), CSingleInstance::Failed);
        EXPECT_EQ(lock.ErrorString(), row.reason());
        EXPECT_FALSE(QFileInfo::exists(lockFile));

        RecordingUserInterface ui;
        CKelvaneApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.ExitInstance(), 2) << "not the code of a refused second copy";
        const auto messages = ui.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QStringLiteral("Cannot create the lock file %1 that keeps this "
                                                   "program to one running copy: %2")
                                        .arg(lockFile, row.reason()));
        EXPECT_EQ(messages[0].caption, QStringLiteral("Tarnwick Demo Program"));
        EXPECT_EQ(messages[0].flags, MB_ICONERROR);
        EXPECT_TRUE(ui.ModalDialogTitles().isEmpty()) << "the program ends without its dialog";
    }
}

// A lock file with no owner in it was left by a copy that died while making it (or by a power
// loss before its content reached the disk): it does not block for ever. A fresh one may be a
// copy that is starting right now.
TEST(SingleInstanceTest, AnEmptyLockFileLeftBehindDoesNotBlock)
{
    GuiTestApp();
    RuntimeFolder folder;
    ASSERT_TRUE(MakeFile(folder.LockFile()));
    CSingleInstance starting(QStringLiteral("KelvaneProgram"));
    EXPECT_EQ(starting.Acquire(), CSingleInstance::HeldByAnother);

    QFile file(folder.LockFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                 QFileDevice::FileModificationTime));
    file.close();
    CSingleInstance next(QStringLiteral("KelvaneProgram"));
    EXPECT_EQ(next.Acquire(), CSingleInstance::Acquired) << next.ErrorString().toStdString();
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

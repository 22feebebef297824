// CKelvaneApp: the application object. Guards against a second running copy, runs the main
// dialog to its end, and gives the process its exit code.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class CSingleInstance;

// What the command line asks for.
struct KelvaneOptions
{
    QString strPort;              // --port NAME|PATH: the port to preselect
    QString strSimModel = "KT06"; // --sim-model NAME: the device name of the simulated module
    QString strScreenshot;        // --screenshot FILE: save a picture of the dialog and quit
    QString strLogFile;           // --log FILE: write the packet log to FILE as well
    bool bHelp = false;           // --help
};

// Reads the arguments (without the program name); false with the reason for a wrong one.
bool ParseCommandLine(const QStringList& args, KelvaneOptions* options, QString* error);
QString CommandLineHelp();
// --log FILE: the window's packet log is written to path as well, from now on. False with the
// message to show when path cannot be opened or is no regular file (nothing is written to it).
bool OpenPacketLogFile(const QString& path, QString* message);

class CKelvaneApp
{
public:
    CKelvaneApp();
    ~CKelvaneApp();

    // The single-instance check, then the main dialog until it closes. A second copy is
    // refused with "Program already is running."; a lock that cannot be made at all ends the
    // program with the system's reason. With --log, the log file is opened after the lock (a
    // refused copy leaves the first copy's log alone); one that cannot be opened, or is no
    // regular file, ends the program with a message that says why. Always false: there is no
    // message loop to run afterwards. Needs a QApplication.
    bool InitInstance();
    // Releases the single-instance lock; the result is the process exit code: kExitClosed after
    // the dialog has closed, kExitRefused for a second copy, kExitCannotStart when the lock
    // cannot be made or the --log file cannot be used.
    int ExitInstance();

    static constexpr int kExitClosed = 0;
    static constexpr int kExitRefused = 1;
    static constexpr int kExitCannotStart = 2;

    // The single-instance lock named "KelvaneProgram", held while the first copy runs.
    std::unique_ptr<CSingleInstance> m_hMutex;
    KelvaneOptions m_options;

private:
    int m_nExitCode = kExitCannotStart; // set by InitInstance as it ends
};

extern CKelvaneApp theApp;

// Everything a person must answer, and every beep, goes through one replaceable interface,
// so that tests can answer it, record it and never block.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6; // the answers of an MB_YESNO question
constexpr int IDNO = 7;

class IUserInterface
{
public:
    virtual ~IUserInterface() = default;
    // Always called on the dialog thread.
    virtual int MessageBox(const QString& text, const QString& caption, unsigned flags) = 0;
    virtual void MessageBeep(unsigned flags) = 0;
    // filter in the "Name(*.x)|*.x|" form; empty string on cancel.
    virtual QString GetSaveFileName(const QString& filter) = 0;
    virtual QStringList GetOpenFileNames(const QString& filter, bool allowMultiSelect) = 0;
    virtual QString GetExistingFolder() = 0;
    virtual int RunModal(QDialog& dialog) = 0;
};

// The interface in force; a real one (Qt message boxes and file dialogs) until replaced.
IUserInterface& UserInterface();
// Replaces the interface (nullptr restores the real one). The caller keeps ownership.
void SetUserInterface(IUserInterface* ui);

// Shows a message box with no owner window. From the dialog thread it calls the interface
// directly; from any other thread it is shown on the dialog thread while the caller waits,
// unless prompts are aborted (below), in which case it returns IDCANCEL at once.
int MessageBoxA(const QString& text, const QString& caption, unsigned flags);
// The same with the program's caption "Tarnwick Demo Program".
int AfxMessageBox(const QString& text, unsigned flags);
// Beeps; callable from any thread.
void MessageBeep(unsigned flags);

// Before the dialog thread joins a worker: answers every prompt a worker waits for with
// IDCANCEL and makes later prompts from other threads return at once, until ResumePrompts.
void AbortPendingPrompts();
void ResumePrompts();

// Routes the protocol layer's ReportMessage to MessageBoxA.
void InstallProtocolReporter();

QString ProgramCaption(); // "Tarnwick Demo Program"

// The folders the real file and folder dialogs open in, one per kind of file: the template
// dialogs (template files, and the folder of Upload All / Download All) and the image save
// dialogs. Each accepted dialog sets its kind's folder; one that no longer exists is ignored and
// the dialog opens where it would without one. Dialog thread only.
enum class FileFolder
{
    Templates,
    Images,
};
QString RememberedFolder(FileFolder kind);
void SetRememberedFolder(FileFolder kind, const QString& folder);

// A file-dialog filter as the dialog code writes it ("Template File(*.fpt)|*.fpt|") in Qt's
// form, one entry per type ("Template File (*.fpt)"); "*.*" becomes "*" (every file).
QStringList QtNameFilters(const QString& filter);

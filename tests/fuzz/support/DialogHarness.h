// The main dialog, offscreen, talking to a FuzzPort instead of a module: shared by the fuzz
// targets that drive the dialog. One dialog for the whole run (creating one per input would
// cost more than the input); each input starts from the connected, idle panel.
//
// Everything runs on the fuzzer's thread, which is the dialog thread. Workers started by the
// dialog read from the same FuzzPort; their messages are handled while RunUntilSettled waits.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/UserInterface.h"
#include "support/FuzzPort.h"

class CKelvaneDlg;

namespace fuzzdlg {

// Stands in for the person at the screen: answers every message box with OK, and every file
// or folder dialog with what the input chose for it (empty: cancel). Modal dialogs (the image
// viewer) are painted once and closed. Counts the messages.
class FuzzUserInterface : public IUserInterface
{
public:
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override;
    void MessageBeep(unsigned flags) override;
    QString GetSaveFileName(const QString& filter) override;
    QStringList GetOpenFileNames(const QString& filter, bool allowMultiSelect) override;
    QString GetExistingFolder() override;
    int RunModal(QDialog& dialog) override;

    // Dialog thread only, between inputs.
    QString savePath;
    QString openPath;
    QString folder;
    std::atomic<int> messages{0};
};

// Creates the application, the string table, the user interface and the dialog.
void Init();

CKelvaneDlg& Dlg();
FuzzPort& Port();
FuzzUserInterface& Ui();

// A folder on a memory file system for files the dialog writes ("" when none can be made).
const std::string& ScratchDir();

// Puts the dialog into the state right after a successful connect to a module of this model,
// with this finger time-out, and no command running; every file dialog cancels.
void StartInput(const char* model, int fingerTimeOut);

// Processes the dialog's messages until the command has finished, been refused, or ended in a
// disconnect, and no worker is left running. Aborts (a hang) after a generous wall-clock limit.
void RunUntilSettled();

} // namespace fuzzdlg

// RecordingUserInterface: stands in for the person at the screen in GUI tests.
//
// Everything the program asks a person (message boxes, file and folder dialogs, modal dialogs)
// and every beep goes through IUserInterface. This implementation never shows a window and
// never blocks: it records each call and answers from queues the test fills beforehand.
//
//   RecordingUserInterface ui;              // installed at once, the real one restored at the end
//   ui.QueueSavePath("/tmp/x/a.fpt");       // the next save dialog "chooses" this file
//   ... drive the dialog ...
//   EXPECT_EQ(ui.MessageTexts(), QStringList{"Success to save template file"});
//   EXPECT_EQ(ui.Beeps(), std::vector<unsigned>{MB_ICONWARNING});
//
// Threads: the interface is called on the dialog thread only (MessageBoxA carries a worker's
// prompt over to it, MessageBeep a worker's beep), so a prompt asked for by a worker is recorded
// once the test lets the dialog thread process events (DialogFixture::WaitUntil). The queueing
// and reading members may be called from any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "QtPrinters.h"
#include "platform/UserInterface.h"

class RecordingUserInterface : public IUserInterface
{
public:
    struct MessageRecord
    {
        QString text;
        QString caption;
        unsigned flags = 0; // MB_ icon and button bits as passed
    };

    struct FileDialogRecord
    {
        enum Kind { Save, Open, Folder };
        Kind kind = Save;
        QString filter;           // as the program passed it: "Name(*.x)|*.x|"; empty for Folder
        bool allowMultiSelect = false;
    };

    RecordingUserInterface();           // installs itself with SetUserInterface
    ~RecordingUserInterface() override; // restores the real interface

    // --- IUserInterface ---
    // Records; answers with the next queued answer, IDOK when none is queued.
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override;
    void MessageBeep(unsigned flags) override; // records the flags
    // Record; answer with the next queued path (or paths, or folder); "" / {} (cancel) when none.
    QString GetSaveFileName(const QString& filter) override;
    QStringList GetOpenFileNames(const QString& filter, bool allowMultiSelect) override;
    QString GetExistingFolder() override;
    // Records the dialog's window title; runs the modal hook if one is set (the dialog is
    // already initialised, not shown), else returns IDOK at once.
    int RunModal(QDialog& dialog) override;

    // --- Answers, used in order ---
    void QueueMessageBoxAnswer(int answer);
    void QueueSavePath(const QString& path);
    void QueueOpenPaths(const QStringList& paths);
    void QueueFolder(const QString& folder);
    // Called for each modal dialog instead of running it; its result is RunModal's result.
    void SetModalHook(std::function<int(QDialog&)> hook);

    // --- What happened ---
    std::vector<MessageRecord> Messages() const;
    QStringList MessageTexts() const;
    std::vector<unsigned> Beeps() const;
    std::vector<FileDialogRecord> FileDialogs() const;
    QStringList ModalDialogTitles() const;
    // Forgets what was recorded (queued answers stay).
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<MessageRecord> m_messages;
    std::vector<unsigned> m_beeps;
    std::vector<FileDialogRecord> m_fileDialogs;
    QStringList m_modalTitles;
    std::deque<int> m_messageAnswers;
    std::deque<QString> m_savePaths;
    std::deque<QStringList> m_openPaths;
    std::deque<QString> m_folders;
    std::function<int(QDialog&)> m_modalHook;
};

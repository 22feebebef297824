/*
 * Stands in for the program's user interface. The constructor registers the object and the
 * destructor unregisters it. Each prompt records what was asked under one mutex, then answers from
 * a first-in-first-out queue that the test filled beforehand. An empty queue gives the default
 * answer: IDOK, an empty string or an empty list. The accessors return copies taken under the
 * lock.
 */
#include "RecordingUserInterface.h"

#include <QDialog>

RecordingUserInterface::RecordingUserInterface()
{
    SetUserInterface(this);
}

RecordingUserInterface::~RecordingUserInterface()
{
    SetUserInterface(nullptr);
}

int RecordingUserInterface::MessageBox(const QString& text, const QString& caption,
                                       unsigned flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back({text, caption, flags});
    // Only answers other than OK need queueing: with IDNO queued and two boxes shown, the first
    // gets IDNO and the second IDOK.
    if (m_messageAnswers.empty())
        return IDOK;
    const int answer = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return answer;
}

void RecordingUserInterface::MessageBeep(unsigned flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_beeps.push_back(flags);
}

QString RecordingUserInterface::GetSaveFileName(const QString& filter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileDialogs.push_back({FileDialogRecord::Save, filter, false});
    // Each save dialog takes one queued path; with none queued, an empty string is returned.
    if (m_savePaths.empty())
        return QString();
    const QString path = m_savePaths.front();
    m_savePaths.pop_front();
    return path;
}

QStringList RecordingUserInterface::GetOpenFileNames(const QString& filter, bool allowMultiSelect)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileDialogs.push_back({FileDialogRecord::Open, filter, allowMultiSelect});
    if (m_openPaths.empty())
        return QStringList();
    // One queued list answers one open dialog as a whole, however many paths it holds.
    const QStringList paths = m_openPaths.front();
    m_openPaths.pop_front();
    return paths;
}

QString RecordingUserInterface::GetExistingFolder()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileDialogs.push_back({FileDialogRecord::Folder, QString(), false});
    if (m_folders.empty())
        return QString();
    const QString folder = m_folders.front();
    m_folders.pop_front();
    return folder;
}

int RecordingUserInterface::RunModal(QDialog& dialog)
{
    std::function<int(QDialog&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The title is recorded whether or not a hook is set. The hook is copied so that it can be
        // called after the lock is released.
        m_modalTitles << dialog.windowTitle();
        hook = m_modalHook;
    }
    // The hook runs outside the lock: it may drive the dialog, which may record more.
    return hook ? hook(dialog) : IDOK;
}

void RecordingUserInterface::QueueMessageBoxAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messageAnswers.push_back(answer);
}

void RecordingUserInterface::QueueSavePath(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_savePaths.push_back(path);
}

void RecordingUserInterface::QueueOpenPaths(const QStringList& paths)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openPaths.push_back(paths);
}

void RecordingUserInterface::QueueFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folders.push_back(folder);
}

void RecordingUserInterface::SetModalHook(std::function<int(QDialog&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_modalHook = std::move(hook);
}

std::vector<RecordingUserInterface::MessageRecord> RecordingUserInterface::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

QStringList RecordingUserInterface::MessageTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList texts;
    for (const MessageRecord& message : m_messages)
        texts << message.text;
    return texts;
}

std::vector<unsigned> RecordingUserInterface::Beeps() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_beeps;
}

std::vector<RecordingUserInterface::FileDialogRecord> RecordingUserInterface::FileDialogs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileDialogs;
}

QStringList RecordingUserInterface::ModalDialogTitles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modalTitles;
}

// Only what was shown is forgotten; queued answers, paths, folders and the modal hook stay for the
// calls still to come.
void RecordingUserInterface::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
    m_beeps.clear();
    m_fileDialogs.clear();
    m_modalTitles.clear();
}

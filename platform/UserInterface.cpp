/*
 * Turns Windows-style message box and file dialog calls into Qt dialogs. An IUserInterface shows
 * them: the Qt one, or one set through SetUserInterface. MessageBoxA called from a thread other
 * than the application's queues a PromptRequest to that thread and blocks on a condition variable
 * until the box answers or AbortPendingPrompts cancels every waiting request. File dialogs start
 * in a folder remembered for each FileFolder kind, and each accepted choice updates that folder.
 */
#include "platform/UserInterface.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/WidgetText.h"
#include "protocol/Report.h"

// Filters as the dialog code writes them, "Name(*.x)|*.x|Other|*.y;*.z||", as Qt wants them:
// "Name (*.x);;Other (*.y *.z)". "*.*" means every file here, also those without a dot.
QStringList QtNameFilters(const QString& filter)
{
    // "Name(*.x)|*.x|Other|*.y;*.z||" splits into six parts; the two empty trailing ones are
    // dropped, which leaves two name/pattern pairs.
    QStringList parts = filter.split(QLatin1Char('|'));
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QStringList filters;
    // Parts are taken in name/pattern pairs; an odd last name with no pattern after it is skipped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const int paren = name.indexOf(QLatin1Char('('));
        // paren > 0 keeps a name that starts with '(' whole; "Name(*.x)" becomes "Name".
        if (paren > 0 && name.endsWith(QLatin1Char(')')))
            name = name.left(paren).trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // For example, "Other" with "*.y;*.z" gives "Other (*.y *.z)".
        filters << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

namespace {

// The extension of the first filter ("fpt" for "*.fpt"), appended to a name typed without one.
QString DefaultSuffix(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return QString();
    // Only the first pattern of the first filter counts: "*.fpt;*.x" gives "fpt", while "*.*" has
    // a second '*' and gives no suffix.
    const QString pattern = parts[1].split(QLatin1Char(';')).value(0).trimmed();
    if (pattern.startsWith(QLatin1String("*.")) && pattern.indexOf(QLatin1Char('*'), 1) < 0)
        return pattern.mid(2);
    return QString();
}

// Indexed by the FileFolder value cast to int, so only the values 0 and 1 fit.
QString g_rememberedFolders[2];

// Template dialogs are told apart from image dialogs by their filter.
FileFolder FolderKindOf(const QString& filter)
{
    // Any filter that mentions "*.fpt" anywhere counts as a template dialog.
    return filter.contains(QLatin1String("*.fpt")) ? FileFolder::Templates : FileFolder::Images;
}

// The remembered folder of kind if it is still there, else empty (the dialog's own start).
QString StartFolder(FileFolder kind)
{
    const QString folder = RememberedFolder(kind);
    // Checked at each use, so a folder removed since then falls back to the dialog's own default.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void RememberFolderOf(FileFolder kind, const QString& path)
{
    // The folder that holds the chosen file is stored, not the file itself.
    if (!path.isEmpty())
        SetRememberedFolder(kind, QFileInfo(path).absolutePath());
}

class QtUserInterface : public IUserInterface
{
public:
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The high nibble of the flags picks the icon; any other value there gives no icon.
        switch (flags & 0xF0) {
        case MB_ICONERROR: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONWARNING: icon = QMessageBox::Warning; break;
        case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
        default: break;
        }
        // The low nibble picks the buttons; any value other than OK/Cancel or Yes/No, MB_OK for
        // example, gives a lone Ok.
        const bool okCancel = (flags & 0x0F) == 1; // MB_OKCANCEL
        const bool yesNo = (flags & 0x0F) == MB_YESNO;
        QMessageBox box(icon, caption, kelvane::DisplayText(text),
                        yesNo      ? QMessageBox::Yes | QMessageBox::No
                        : okCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                   : QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        const int button = box.exec();
        // Closing a Yes/No box any other way than Yes counts as IDNO; in the other sets, anything
        // but Cancel counts as IDOK.
        if (yesNo)
            return button == QMessageBox::Yes ? IDYES : IDNO;
        return button == QMessageBox::Cancel ? IDCANCEL : IDOK;
    }

    void MessageBeep(unsigned) override { QApplication::beep(); }

    QString GetSaveFileName(const QString& filter) override
    {
        QFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Saving replaces an existing file without asking.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(QtNameFilters(filter));
        dialog.setDefaultSuffix(DefaultSuffix(filter));
        const FileFolder kind = FolderKindOf(filter);
        if (const QString start = StartFolder(kind); !start.isEmpty())
            dialog.setDirectory(start);
        dialog.setWindowModality(Qt::ApplicationModal);
        // An accepted dialog with no selection is treated like a cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        RememberFolderOf(kind, dialog.selectedFiles().first());
        return dialog.selectedFiles().first();
    }

    QStringList GetOpenFileNames(const QString& filter, bool allowMultiSelect) override
    {
        QFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(allowMultiSelect ? QFileDialog::ExistingFiles
                                            : QFileDialog::ExistingFile);
        dialog.setNameFilters(QtNameFilters(filter));
        const FileFolder kind = FolderKindOf(filter);
        if (const QString start = StartFolder(kind); !start.isEmpty())
            dialog.setDirectory(start);
        dialog.setWindowModality(Qt::ApplicationModal);
        if (dialog.exec() != QDialog::Accepted)
            return QStringList();
        if (!dialog.selectedFiles().isEmpty())
            RememberFolderOf(kind, dialog.selectedFiles().first());
        return dialog.selectedFiles();
    }

    QString GetExistingFolder() override
    {
        // An empty start folder lets Qt choose where to begin; a cancel returns an empty string
        // and leaves the remembered folder as it was.
        const QString folder =
            QFileDialog::getExistingDirectory(nullptr, QString(), StartFolder(FileFolder::Templates));
        // The folder chosen is where the next one is looked for.
        if (!folder.isEmpty())
            SetRememberedFolder(FileFolder::Templates, folder);
        return folder;
    }

    int RunModal(QDialog& dialog) override
    {
        dialog.setWindowModality(Qt::ApplicationModal);
        return dialog.exec();
    }
};

// Atomic so that threads calling UserInterface see the latest pointer; the object it points to is
// not owned here.
std::atomic<IUserInterface*> g_replacedInterface{nullptr};

IUserInterface& RealInterface()
{
    // Built on first use and kept until the program exits.
    static QtUserInterface real;
    return real;
}

bool OnDialogThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no event loop to hand work to, so the call runs on the
    // calling thread.
    return !app || QThread::currentThread() == app->thread();
}

// A message box asked for by another thread, shown on the dialog thread.
struct PromptRequest
{
    QString text;
    QString caption;
    unsigned flags = 0;
    // answered and result are read and written only under g_promptMutex; the shared_ptr keeps the
    // request alive for both the waiting thread and the queued call.
    bool answered = false;
    int result = IDCANCEL;
};

std::mutex g_promptMutex;
std::condition_variable g_promptAnswered;
std::vector<std::shared_ptr<PromptRequest>> g_pendingPrompts;
// Set by AbortPendingPrompts and cleared by ResumePrompts; while it is set, new requests get
// IDCANCEL at once.
bool g_promptsAborted = false;

void AnswerLocked(const std::shared_ptr<PromptRequest>& request, int result)
{
    // The first answer wins, so a box closed after an abort cannot overwrite IDCANCEL.
    if (request->answered)
        return;
    request->answered = true;
    request->result = result;
    std::erase(g_pendingPrompts, request);
}

void ShowRequestedPrompt(const std::shared_ptr<PromptRequest>& request)
{
    {
        std::lock_guard<std::mutex> lock(g_promptMutex);
        // The lock is released before the box is shown, because MessageBox runs an event loop and
        // other threads must be able to queue or abort requests in the meantime.
        if (request->answered) // answered by AbortPendingPrompts meanwhile
            return;
    }
    const int result = UserInterface().MessageBox(request->text, request->caption, request->flags);
    {
        std::lock_guard<std::mutex> lock(g_promptMutex);
        AnswerLocked(request, result);
    }
    // notify_all because several threads may be waiting, each on its own request.
    g_promptAnswered.notify_all();
}

} // namespace

QString RememberedFolder(FileFolder kind)
{
    return g_rememberedFolders[static_cast<int>(kind)];
}

void SetRememberedFolder(FileFolder kind, const QString& folder)
{
    g_rememberedFolders[static_cast<int>(kind)] = folder;
}

IUserInterface& UserInterface()
{
    IUserInterface* replaced = g_replacedInterface.load();
    return replaced ? *replaced : RealInterface();
}

void SetUserInterface(IUserInterface* ui)
{
    g_replacedInterface.store(ui);
}

int MessageBoxA(const QString& text, const QString& caption, unsigned flags)
{
    // Run directly here: waiting on this thread would block the event loop that the queued call
    // needs.
    if (OnDialogThread())
        return UserInterface().MessageBox(text, caption, flags);

    auto request = std::make_shared<PromptRequest>();
    request->text = text;
    request->caption = caption;
    request->flags = flags;
    {
        std::lock_guard<std::mutex> lock(g_promptMutex);
        // Checked under the same lock as the push, so an abort either rejects the request or finds
        // it in the list and answers it.
        if (g_promptsAborted)
            return IDCANCEL;
        g_pendingPrompts.push_back(request);
    }
    // Queued on the application object, so the box is shown by the event loop of the application's
    // thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [request] { ShowRequestedPrompt(request); },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(g_promptMutex);
    // The predicate skips spurious wakeups and notifications meant for other requests.
    g_promptAnswered.wait(lock, [&] { return request->answered; });
    return request->result;
}

int AfxMessageBox(const QString& text, unsigned flags)
{
    return MessageBoxA(text, ProgramCaption(), flags);
}

void MessageBeep(unsigned flags)
{
    if (OnDialogThread()) {
        UserInterface().MessageBeep(flags);
        return;
    }
    // A beep from another thread is only queued; this call does not wait for it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [flags] { UserInterface().MessageBeep(flags); },
        Qt::QueuedConnection);
}

void AbortPendingPrompts()
{
    {
        std::lock_guard<std::mutex> lock(g_promptMutex);
        g_promptsAborted = true;
        for (const std::shared_ptr<PromptRequest>& request : g_pendingPrompts) {
            // Each waiter wakes with IDCANCEL; a queued call for the same request then finds it
            // answered and shows nothing.
            request->answered = true;
            request->result = IDCANCEL;
        }
        g_pendingPrompts.clear();
    }
    g_promptAnswered.notify_all();
}

void ResumePrompts()
{
    std::lock_guard<std::mutex> lock(g_promptMutex);
    g_promptsAborted = false;
}

void InstallProtocolReporter()
{
    SetMessageReporter([](const std::string& text, const std::string& caption, unsigned flags) {
        // The reporter ignores the button pressed, so protocol messages can only inform the user.
        MessageBoxA(QString::fromStdString(text), QString::fromStdString(caption), flags);
    });
}

QString ProgramCaption()
{
    // The caption AfxMessageBox gives every box.
    return QStringLiteral("Tarnwick Demo Program");
}

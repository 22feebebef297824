// backup DIR: Upload All with a manifest, on one port or several in parallel.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/Commands.h"
#include "cli/Database.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "cli/Texts.h"
#include "ops/Backup.h"
#include "ops/Bulk.h"
#include "ops/Manifest.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

constexpr mode_t kFolderMode = 0700; // templates are biometric data

// The parents of folder, readable by the owner only when made here. folder itself is made by
// the backup when it is whole.
Failure MakeParents(const std::string& folder)
{
    std::size_t end = folder.size();
    while (end > 1 && folder[end - 1] == '/')
        --end;
    const std::size_t last = folder.rfind('/', end - 1);
    if (last == std::string::npos || last == 0)
        return {};
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, std::min(slash, last));
        if (!part.empty() && ::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return Fail(EXIT_FILE, Format(IDS_CREATE_FOLDER_FAILED, part, std::strerror(errno)));
        if (slash == std::string::npos || slash >= last)
            break;
    }
    return {};
}

} // namespace

Failure NotMovedFailure(const ops::BulkResult& result, const std::vector<int>& refused, int textId)
{
    int code = EXIT_REFUSED;
    for (const int n : result.notMoved)
        if (std::find(refused.begin(), refused.end(), n) == refused.end())
            code = EXIT_FILE;
    return Fail(code, Format(textId, result.notMoved[0], result.notMovedReason[0]));
}

std::string PortFolder(const std::string& dir, const PortChoice& choice, bool several)
{
    return several ? dir + "/" + choice.folder : dir;
}

Failure PrepareBackupFolder(const std::string& folder)
{
    if (Failure failure = MakeParents(folder))
        return failure;
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return {};
        return Fail(EXIT_FILE, Format(IDS_CREATE_FOLDER_FAILED, folder, std::strerror(errno)));
    }
    if (!S_ISDIR(st.st_mode))
        return Fail(EXIT_FILE, Format(IDS_CREATE_FOLDER_FAILED, folder, std::strerror(ENOTDIR)));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return Fail(EXIT_FILE, Format(IDS_CREATE_FOLDER_FAILED, folder, std::strerror(errno)));
    // A second backup into the same folder would mix with the first one's files.
    bool taken = false;
    while (const dirent* entry = ::readdir(dir))
        taken = taken || ops::IsNumberedFileName(entry->d_name) ||
                std::strcmp(entry->d_name, ops::MANIFEST_NAME) == 0;
    ::closedir(dir);
    if (taken)
        return Fail(EXIT_FILE, Format(IDS_FOLDER_HOLDS_BACKUP, folder));
    return {};
}

void BackupModule(ModulePort& port, const std::string& folder, bool summary,
                  ProgressBar& bar, int part, PortReport& report)
{
    ModuleSession& session = port.Session();
    std::vector<int> refused;
    ops::BulkHooks hooks;
    hooks.onRefused = [&refused](const ops::Answer&, int n) { refused.push_back(n); };
    ops::BackupOptions options;
    options.deviceName = port.Info().reportedName;
    // A second Ctrl-C ends the program at once: the gathered files go with it.
    options.onStage = [stage = std::string()](const std::string& path) mutable {
        if (!stage.empty())
            interrupt::KeepOnExit(stage);
        stage = path;
        if (!stage.empty())
            interrupt::RemoveOnExit(stage);
    };
    ops::BackupResult backup;
    {
        interrupt::Activity activity(session, false);
        backup = ops::BackupToFolder(
            session, folder, options,
            [&](const ops::BulkStep& step) { bar.Update(part, ProgressLabel::Reading, step.nDone, step.nTotal, step.nBytes); },
            interrupt::StopFlag(), hooks);
    }
    const ops::BulkResult& result = backup.read;
    nlohmann::ordered_json& json = report.json;
    json["folder"] = folder;
    json["device_name"] = port.Info().reportedName;
    json["model"] = session.strDeviceName;
    json["template_size"] = session.nTemplateSize;
    json["complete"] = backup.published && backup.manifest.complete;
    json["saved"] = backup.published ? result.moved.size() : 0;
    json["read"] = result.moved.size();
    json["not_saved"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < result.notMoved.size(); ++i) {
        json["not_saved"].push_back({{"slot", result.notMoved[i]}, {"reason", result.notMovedReason[i]}});
        report.lines.push_back(Format(IDS_TEMPLATE_NOT_SAVED, result.notMoved[i], result.notMovedReason[i]));
    }
    if (result.outcome == ops::Outcome::Done)
        json["enrolled"] = result.answer.wDat;
    if (!backup.published) {
        // Whole or not at all: say how far it got, and that the folder was not written.
        Failure why = result.outcome == ops::Outcome::Done
                          ? Fail(EXIT_FILE, backup.folderError)
                          : AnswerFailure(session, result.answer);
        if (result.outcome == ops::Outcome::Stopped || interrupt::Requested())
            why = Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED));
        else if (result.outcome == ops::Outcome::Refused && !backup.folderError.empty())
            why = Fail(EXIT_FILE, backup.folderError); // the private folder could not be made
        why.message = result.nEnrolled < 0
                          ? Format(IDS_BACKUP_NOT_COUNTED, folder, OneLine(why.message))
                          : Format(IDS_BACKUP_INCOMPLETE, int(result.moved.size()),
                                   result.nEnrolled, folder, OneLine(why.message));
        report.Failed(why);
        report.saysWhereItStopped = true;
        return;
    }
    json["manifest"] = ops::ManifestPath(folder);
    if (summary)
        report.lines.push_back(Format(IDS_BACKUP_DONE, int(result.moved.size()), folder));
    if (!result.notMoved.empty())
        report.Failed(NotMovedFailure(result, refused, IDS_TEMPLATE_NOT_SAVED), true);
}

int RunBackup(Context& context)
{
    std::vector<PortChoice> choices;
    if (Failure failure = ChoosePorts(context, &choices))
        return Refuse(context.out, failure);
    const bool several = choices.size() > 1;
    ProgressBar bar(context.out, PortNames(choices));
    std::vector<PortReport> reports =
        ForEachPort(choices, [&](const PortChoice& choice, int part, PortReport& report) {
            const std::string folder = PortFolder(context.options.path, choice, several);
            if (Failure failure = PrepareBackupFolder(folder)) {
                report.Failed(failure);
                return;
            }
            ModulePort port(choice);
            if (Failure failure = port.Connect(context)) {
                report.Failed(failure);
                return;
            }
            BackupModule(port, folder, true, bar, part, report);
        });
    bar.Clear();
    return Publish(context.out, reports);
}

} // namespace cli

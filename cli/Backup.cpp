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
#include "cli/Manifest.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "cli/Texts.h"
#include "ops/Bulk.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

constexpr mode_t kFolderMode = 0700; // templates are biometric data

Failure MakeFolder(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return Fail(EXIT_FILE, Format(IDS_CREATE_FOLDER_FAILED, part, std::strerror(errno)));
        if (slash == std::string::npos)
            break;
    }
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0)
        return Fail(EXIT_FILE, Format(IDS_CREATE_FOLDER_FAILED, folder, std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return Fail(EXIT_FILE, Format(IDS_CREATE_FOLDER_FAILED, folder, std::strerror(ENOTDIR)));
    return {};
}

// "0001.fpt": four or more digits, then ".fpt".
bool IsTemplateFileName(const std::string& name)
{
    const std::size_t dot = name.size() >= 4 ? name.size() - 4 : 0;
    if (dot < 4 || name.compare(dot, 4, ".fpt") != 0)
        return false;
    return std::all_of(name.begin(), name.begin() + long(dot),
                       [](char c) { return c >= '0' && c <= '9'; });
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
    if (Failure failure = MakeFolder(folder))
        return failure;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return Fail(EXIT_FILE, Format(IDS_CREATE_FOLDER_FAILED, folder, std::strerror(errno)));
    // A second backup into the same folder would mix with the first one's files.
    bool taken = false;
    while (const dirent* entry = ::readdir(dir))
        taken = taken || IsTemplateFileName(entry->d_name) ||
                std::strcmp(entry->d_name, MANIFEST_NAME) == 0;
    ::closedir(dir);
    if (taken)
        return Fail(EXIT_FILE, Format(IDS_FOLDER_HOLDS_BACKUP, folder));
    return {};
}

void BackupModule(ModulePort& port, const std::string& folder, bool summary,
                  ProgressBar& bar, int part, PortReport& report)
{
    ModuleSession& session = port.Session();
    ops::BulkResult result;
    std::vector<int> refused;
    ops::BulkHooks hooks;
    hooks.onRefused = [&refused](const ops::Answer&, int n) { refused.push_back(n); };
    {
        interrupt::Activity activity(session, false);
        result = ops::UploadAll(
            session, folder,
            [&](const ops::BulkStep& step) { bar.Update(part, step.nDone, step.nTotal, step.nBytes); },
            interrupt::StopFlag(), hooks);
    }
    nlohmann::ordered_json& json = report.json;
    json["folder"] = folder;
    json["device_name"] = port.Info().reportedName;
    json["model"] = session.strDeviceName;
    json["template_size"] = session.nTemplateSize;
    json["saved"] = result.moved.size();
    json["not_saved"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < result.notMoved.size(); ++i) {
        json["not_saved"].push_back({{"slot", result.notMoved[i]}, {"reason", result.notMovedReason[i]}});
        report.lines.push_back(Format(IDS_TEMPLATE_NOT_SAVED, result.notMoved[i], result.notMovedReason[i]));
    }
    if (result.outcome == ops::Outcome::Stopped || interrupt::Requested()) {
        report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));
        return;
    }
    if (result.outcome != ops::Outcome::Done) {
        report.Failed(AnswerFailure(session, result.answer));
        return;
    }
    json["enrolled"] = result.answer.wDat;

    Manifest header;
    header.deviceName = port.Info().reportedName;
    header.model = session.strDeviceName;
    header.templateSize = session.nTemplateSize;
    if (Failure failure = WriteManifest(folder, header, result.moved)) {
        report.Failed(failure);
        return;
    }
    json["manifest"] = ManifestPath(folder);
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
    ProgressBar bar(static_cast<int>(choices.size()));
    std::vector<PortReport> reports =
        ForEachPort(choices, [&](const PortChoice& choice, int part, PortReport& report) {
            const std::string folder = PortFolder(context.options.path, choice, several);
            if (Failure failure = PrepareBackupFolder(folder)) {
                report.Failed(failure);
                return;
            }
            ModulePort port(choice);
            if (Failure failure = port.Connect(context.options.baud, context.log)) {
                report.Failed(failure);
                return;
            }
            BackupModule(port, folder, true, bar, part, report);
        });
    bar.Clear();
    return Publish(context.out, reports);
}

} // namespace cli

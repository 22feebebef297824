// restore DIR: every check before anything is cleared, Download All, and the read-back
// comparison with --verify.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "cli/Commands.h"
#include "cli/Database.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Manifest.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "cli/Texts.h"
#include "data/TemplateFile.h"
#include "ops/Bulk.h"
#include "ops/Describe.h"
#include "ops/Templates.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

Failure FolderProblem(const ops::FileProblem& problem)
{
    switch (problem.kind) {
    case ops::FileProblemKind::FolderUnreadable:
        return Fail(EXIT_FILE, Format(IDS_FOLDER_UNREADABLE, problem.path, problem.reason));
    case ops::FileProblemKind::NotRegularFile:
        return Fail(EXIT_FILE, Format(IDS_FOLDER_FILE_UNREADABLE, problem.path, Text(IDS_NOT_REGULAR_FILE)));
    case ops::FileProblemKind::Unreadable:
        return Fail(EXIT_FILE, Format(IDS_FOLDER_FILE_UNREADABLE, problem.path, problem.reason));
    case ops::FileProblemKind::WrongSize:
        return Fail(EXIT_FILE, Format(IDS_FOLDER_FILE_WRONG_SIZE, problem.path, int(problem.length),
                                      int(problem.shortest), int(problem.longest)));
    case ops::FileProblemKind::None:
        break;
    }
    return {};
}

Failure NotAsManifest(const std::string& path, const std::string& why)
{
    return Fail(EXIT_FILE, Format(IDS_FILE_NOT_AS_MANIFEST, path, why));
}

// Every file the manifest names is there, whole and unchanged, and no other file is.
Failure CheckManifest(const ModuleSession& session, const std::string& folder,
                      const std::vector<int>& numbers, const RestoreChecks& checks, bool* found)
{
    const std::string path = ManifestPath(folder);
    struct stat st{};
    *found = ::lstat(path.c_str(), &st) == 0;
    if (!*found) {
        if (errno == ENOENT)
            return {}; // a folder of the window's Upload All has none
        return Fail(EXIT_FILE, Format(IDS_MANIFEST_UNUSABLE, path, std::strerror(errno)));
    }
    Manifest manifest;
    if (Failure failure = ReadManifest(path, &manifest))
        return failure;
    if (manifest.templateSize != session.nTemplateSize && !checks.force)
        return Fail(EXIT_FILE, Format(IDS_BACKUP_TEMPLATE_SIZE, manifest.templateSize,
                                      session.nTemplateSize));
    std::set<int> listed;
    for (const ManifestFile& expected : manifest.files) {
        const std::string file = folder + "/" + expected.name;
        listed.insert(expected.slot);
        if (!std::binary_search(numbers.begin(), numbers.end(), expected.slot))
            return NotAsManifest(file, Text(IDS_MANIFEST_FILE_MISSING));
        ManifestFile actual;
        std::string error;
        if (!HashTemplateFile(file, &actual, &error))
            return Fail(EXIT_FILE, Format(IDS_FOLDER_FILE_UNREADABLE, file, error));
        if (actual.size != expected.size)
            return NotAsManifest(file, Format(IDS_MANIFEST_SIZE_DIFFERS,
                                              static_cast<unsigned long long>(actual.size),
                                              static_cast<unsigned long long>(expected.size)));
        if (actual.sha256 != expected.sha256)
            return NotAsManifest(file, Text(IDS_MANIFEST_HASH_DIFFERS));
    }
    for (const int n : numbers)
        if (!listed.count(n))
            return NotAsManifest(BulkTemplateFileName(folder, n), Text(IDS_MANIFEST_FILE_UNLISTED));
    return {};
}

// Everything Download All would write, checked before it clears the module.
Failure CheckFolder(const ModuleSession& session, const std::string& folder,
                    const RestoreChecks& checks, std::vector<int>* numbers)
{
    std::string problem;
    ops::FileProblem detail;
    if (!ops::CheckTemplateFolder(session, folder, numbers, &problem, &detail))
        return FolderProblem(detail);
    bool manifest = false;
    if (Failure failure = CheckManifest(session, folder, *numbers, checks, &manifest))
        return failure;
    // A mistyped folder would leave the module cleared and nothing written; only the manifest
    // of an empty database says that this is meant.
    if (numbers->empty() && !manifest)
        return Fail(EXIT_FILE, Format(IDS_NO_TEMPLATE_FILE, folder));
    if (checks.force)
        return {};
    // A file of another model would go out cut to this module's record.
    const std::size_t record = ops::RecordSize(session);
    for (const int n : *numbers) {
        const std::string path = BulkTemplateFileName(folder, n);
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0)
            return Fail(EXIT_FILE, Format(IDS_FOLDER_FILE_UNREADABLE, path, std::strerror(errno)));
        if (static_cast<std::size_t>(st.st_size) != record)
            return Fail(EXIT_FILE, Format(IDS_FILE_TEMPLATE_SIZE, path, int(st.st_size), int(record)));
    }
    return {};
}

// Reads every slot written back and compares it with the bytes of its file that went out.
void VerifySlots(ModuleSession& session, const std::string& folder, const std::vector<int>& written,
                 ProgressBar& bar, int part, PortReport& report)
{
    nlohmann::ordered_json mismatched = nlohmann::ordered_json::array();
    std::vector<std::uint8_t> file(TEMPLATE_BUF_SIZE);
    ops::TemplateRecord record;
    int equal = 0;
    std::uint64_t bytes = 0;
    std::string firstMismatch;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (interrupt::Requested())
            return;
        const int n = written[i];
        const std::string path = BulkTemplateFileName(folder, n);
        ops::Answer answer;
        {
            interrupt::Activity activity(session, false);
            answer = ops::ReadTemplate(session, n, &record);
        }
        if (answer.outcome == ops::Outcome::Communication || answer.outcome == ops::Outcome::Stopped) {
            report.Failed(AnswerFailure(session, answer));
            return;
        }
        std::size_t length = 0;
        const bool read = ReadTemplateFile(path, file.data(), file.size(), &length) ==
                          TemplateReadStatus::Ok;
        std::string mismatch;
        if (!answer.Ok())
            mismatch = Format(IDS_READ_BACK_FAILED, n, OneLine(ops::DescribeAnswer(answer)));
        else if (!read || length < record.size() ||
                 !std::equal(record.begin(), record.end(), file.begin()))
            mismatch = Format(IDS_READ_BACK_DIFFERS, n, path);
        if (mismatch.empty()) {
            ++equal;
        } else {
            report.lines.push_back(mismatch);
            mismatched.push_back(n);
            if (firstMismatch.empty())
                firstMismatch = mismatch;
        }
        bytes += record.size();
        bar.Update(part, i + 1, written.size(), bytes);
    }
    report.json["verified"] = equal;
    report.json["mismatched"] = mismatched;
    report.lines.push_back(Format(IDS_READ_BACK_EQUAL, equal));
    if (!mismatched.empty())
        report.Failed(Fail(EXIT_REFUSED, firstMismatch), true);
}

} // namespace

void RestoreModule(ModulePort& port, const std::string& folder,
                   const RestoreChecks& checks, int doneTextId, const std::string& source,
                   ProgressBar& bar, int part, PortReport& report)
{
    ModuleSession& session = port.Session();
    report.json["folder"] = folder;
    std::vector<int> numbers;
    if (Failure failure = CheckFolder(session, folder, checks, &numbers)) {
        report.Failed(failure);
        return;
    }
    if (interrupt::Requested()) {
        report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));
        return;
    }

    ops::BulkResult result;
    std::vector<int> refused;
    ops::BulkHooks hooks;
    hooks.onRefused = [&refused](const ops::Answer&, int n) { refused.push_back(n); };
    {
        interrupt::Activity activity(session, false);
        result = ops::DownloadAll(
            session, folder, true,
            [&](const ops::BulkStep& step) { bar.Update(part, step.nDone, step.nTotal, step.nBytes); },
            interrupt::StopFlag(), hooks);
    }
    nlohmann::ordered_json& json = report.json;
    json["written"] = result.moved.size();
    json["not_written"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < result.notMoved.size(); ++i) {
        json["not_written"].push_back({{"slot", result.notMoved[i]}, {"reason", result.notMovedReason[i]}});
        report.lines.push_back(Format(IDS_TEMPLATE_NOT_WRITTEN, result.notMoved[i], result.notMovedReason[i]));
    }
    if (result.problem.kind != ops::FileProblemKind::None) {
        report.Failed(FolderProblem(result.problem)); // changed since it was checked
        return;
    }
    if (result.outcome == ops::Outcome::Stopped || interrupt::Requested()) {
        report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));
        return;
    }
    if (result.outcome != ops::Outcome::Done) {
        report.Failed(AnswerFailure(session, result.answer));
        return;
    }
    report.lines.push_back(Format(doneTextId, int(result.moved.size()), source));
    if (checks.verify)
        VerifySlots(session, folder, result.moved, bar, part, report);
    if (!result.notMoved.empty() && report.code == EXIT_OK)
        report.Failed(NotMovedFailure(result, refused, IDS_TEMPLATE_NOT_WRITTEN), true);
}

int RunRestore(Context& context)
{
    std::vector<PortChoice> choices;
    if (Failure failure = ChoosePorts(context, &choices))
        return Refuse(context.out, failure);
    const bool several = choices.size() > 1;
    RestoreChecks checks;
    checks.force = context.options.force;
    checks.verify = context.options.verify;
    ProgressBar bar(static_cast<int>(choices.size()));
    std::vector<PortReport> reports =
        ForEachPort(choices, [&](const PortChoice& choice, int part, PortReport& report) {
            const std::string folder = PortFolder(context.options.path, choice, several);
            ModulePort port(choice);
            if (Failure failure = port.Connect(context.options.baud, context.log)) {
                report.Failed(failure);
                return;
            }
            RestoreModule(port, folder, checks, IDS_RESTORE_DONE, folder, bar, part, report);
        });
    bar.Clear();
    return Publish(context.out, reports);
}

} // namespace cli

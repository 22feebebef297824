// copy --from PORT --to PORT...: the source's database into a private folder, then onto every
// target in parallel, with the restore's checks and a read-back comparison per target.
#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <memory>
#include <thread>

#include "cli/Commands.h"
#include "cli/Database.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "cli/Texts.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// A folder only this run uses (mkdtemp: mode 0700), removed with its files at the end, an
// interrupted run included.
class PrivateFolder
{
public:
    PrivateFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvane-copy-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        else
            m_error = std::strerror(errno);
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }

private:
    std::string m_path;
    std::string m_error;
};

template <class Job> void InParallel(std::size_t count, const Job& job)
{
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < count; ++i)
        threads.emplace_back([&job, i] { job(i); });
    for (std::thread& thread : threads)
        thread.join();
}

// Two texts naming the same module: the same device, or the same text.
bool SamePort(const PortChoice& a, const PortChoice& b)
{
    if (a.simulated || b.simulated)
        return a.simulated && b.simulated && !a.stateFile.empty() && a.stateFile == b.stateFile;
    return a.devicePath == b.devicePath;
}

} // namespace

int RunCopy(Context& context)
{
    const Options& o = context.options;
    if (!NamedPorts(o).empty())
        return Refuse(context.out, Fail(EXIT_USAGE, Text(IDS_COPY_PORTS)));
    std::vector<std::string> texts{o.from};
    texts.insert(texts.end(), o.to.begin(), o.to.end());
    std::vector<PortChoice> choices;
    if (Failure failure = ResolvePorts(texts, o.simStates, &choices))
        return Refuse(context.out, failure);
    for (std::size_t i = 1; i < choices.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (SamePort(choices[i], choices[j]))
                return Refuse(context.out, Fail(EXIT_USAGE, Format(IDS_SOURCE_IS_TARGET, choices[i].text)));

    // Every module connected first, in parallel: a target that cannot take the source's
    // templates is refused before the source is read.
    std::vector<std::unique_ptr<ModulePort>> ports;
    std::vector<PortReport> reports(choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
        ports.push_back(std::make_unique<ModulePort>(choices[i]));
        reports[i].port = choices[i].name;
        reports[i].json["port"] = choices[i].name;
    }
    InParallel(choices.size(), [&](std::size_t i) {
        if (Failure failure = ports[i]->Connect(o.baud, context.log))
            reports[i].Failed(failure);
    });
    PortReport& source = reports[0];
    const int sourceSize = ports[0]->Session().nTemplateSize;
    std::vector<std::size_t> targets;
    for (std::size_t i = 1; source.code == EXIT_OK && i < choices.size(); ++i) {
        const int size = ports[i]->Session().nTemplateSize;
        if (reports[i].code != EXIT_OK)
            continue;
        if (size != sourceSize)
            reports[i].Failed(Fail(EXIT_REFUSED, Format(IDS_COPY_SIZE_DIFFERS, size, sourceSize)));
        else
            targets.push_back(i);
    }

    ProgressBar bar(static_cast<int>(choices.size()));
    PrivateFolder folder;
    if (!targets.empty()) {
        if (folder.Path().empty())
            source.Failed(Fail(EXIT_FILE, Format(IDS_CREATE_FOLDER_FAILED, "TMPDIR", folder.Error())));
        else
            BackupModule(*ports[0], folder.Path(), false, bar, 0, source);
        source.json.erase("folder");
        source.json.erase("manifest");
    }
    if (source.code == EXIT_OK && !interrupt::Requested()) {
        RestoreChecks checks;
        checks.verify = true;
        InParallel(targets.size(), [&](std::size_t k) {
            const std::size_t i = targets[k];
            RestoreModule(*ports[i], folder.Path(), checks, IDS_COPY_DONE, choices[0].name,
                          bar, static_cast<int>(i), reports[i]);
            reports[i].json.erase("folder");
        });
    }
    bar.Clear();
    for (PortReport& report : reports)
        if (interrupt::Requested() && report.code != EXIT_OK)
            report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));

    const int code = PrintReports(context.out, reports);
    nlohmann::ordered_json doc;
    doc["source"] = std::move(reports[0].json);
    doc["targets"] = nlohmann::ordered_json::array();
    for (std::size_t i = 1; i < reports.size(); ++i)
        doc["targets"].push_back(std::move(reports[i].json));
    doc["exit_code"] = code;
    context.out.Document(doc);
    return code;
}

} // namespace cli

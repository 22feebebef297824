#include "cli/PortChoice.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Output.h"
#include "cli/PacketLog.h"
#include "cli/SystemPorts.h"
#include "cli/Texts.h"
#include "ops/BaudFinder.h"
#include "ops/Describe.h"
#include "serial/PortPath.h"
#include "serial/Serial.h"
#include "sim/Model.h"
#include "sim/SimulatedModule.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

constexpr const char* kSimPrefix = "sim:";
constexpr const char* kDefaultSimModel = "KT06";

// A file name made of the port's name: letters, digits, '.', '_' and '-'.
std::string FolderNameOf(const PortChoice& choice)
{
    std::string name;
    if (choice.simulated) {
        name = "sim-" + (choice.simModel.empty() ? std::string("module") : choice.simModel);
    } else {
        const std::string& path = choice.devicePath;
        name = path.substr(path.find_last_of('/') + 1);
    }
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "port";
    return name;
}

// What makes two choices one port: the same device (a device and a link to it, or its path
// written two ways), or the same state file of a simulated module. "" for a simulated module
// without one, which is a module of its own.
std::string IdentityOf(const PortChoice& choice)
{
    const std::string& path = choice.simulated ? choice.stateFile : choice.devicePath;
    if (path.empty())
        return {};
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode))
            return "device " + std::to_string(st.st_rdev);
        return "file " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
    }
    // Not there (yet): the path made absolute and plain, with its folder's links resolved.
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path plain = fs::absolute(path, ignored).lexically_normal();
    return "path " + (fs::weakly_canonical(plain.parent_path(), ignored) / plain.filename()).string();
}

// A state file is a regular file or none yet: anything else (a FIFO would be waited on, a
// link would be replaced by the saved state) is refused before any module starts.
Failure CheckStateFile(const std::string& path)
{
    struct stat st{};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return Fail(EXIT_FILE, Format(IDS_STATE_FILE_UNUSABLE, path, Text(IDS_NOT_REGULAR_FILE)));
}

} // namespace

Failure ResolvePorts(const std::vector<std::string>& texts,
                     const std::vector<std::string>& stateFiles, std::vector<PortChoice>* choices)
{
    choices->clear();
    std::size_t nextState = 0;
    std::set<std::string> folders, names;
    for (const std::string& text : texts) {
        PortChoice choice;
        choice.text = text;
        choice.name = text;
        for (int n = 2; !names.insert(choice.name).second; ++n)
            choice.name = text + "#" + std::to_string(n);
        if (text == "sim" || text.rfind(kSimPrefix, 0) == 0) {
            choice.simulated = true;
            choice.simModel = text == "sim" ? std::string() : text.substr(4);
            if (!choice.simModel.empty()) {
                const std::optional<sim::NamedModel> model = sim::FindNamedModel(choice.simModel);
                if (!model)
                    return Fail(EXIT_USAGE, Format(IDS_NO_SUCH_SIM_MODEL, choice.simModel, sim::ModelNames()));
                choice.simModel = model->deviceName;
            }
            if (nextState < stateFiles.size())
                choice.stateFile = stateFiles[nextState++];
            if (choice.simModel.empty() && choice.stateFile.empty())
                choice.simModel = kDefaultSimModel;
        } else {
            choice.devicePath = PortDevicePath(text);
        }
        const std::string base = FolderNameOf(choice);
        choice.folder = base;
        for (int n = 2; !folders.insert(choice.folder).second; ++n)
            choice.folder = base + "-" + std::to_string(n);
        choices->push_back(std::move(choice));
    }
    if (nextState < stateFiles.size()) {
        const auto sims = std::count_if(choices->begin(), choices->end(),
                                        [](const PortChoice& s) { return s.simulated; });
        return Fail(EXIT_USAGE, Format(IDS_TOO_MANY_STATE_FILES, int(stateFiles.size()), int(sims)));
    }
    // One port twice would be opened twice (or one state file kept by two modules): refused
    // before anything is opened or made.
    std::map<std::string, const PortChoice*> seen;
    for (const PortChoice& choice : *choices) {
        const std::string identity = IdentityOf(choice);
        if (identity.empty())
            continue;
        const auto [at, added] = seen.emplace(identity, &choice);
        if (!added)
            return Fail(EXIT_USAGE, Format(IDS_PORT_NAMED_TWICE, choice.text, at->second->text));
    }
    for (const PortChoice& choice : *choices)
        if (Failure failure = CheckStateFile(choice.stateFile))
            return failure;
    return {};
}

Failure DefaultPortText(std::string* text)
{
    std::vector<SystemPort> ports;
    if (Failure failure = ListSystemPorts(&ports))
        return failure;
    const int row = PreferredPortIndex(ports);
    if (row < 0)
        return Fail(EXIT_USAGE, Text(IDS_NO_PORT_CHOSEN));
    *text = ports[row].name;
    return {};
}

Failure AnswerFailure(ModuleSession& session, const ops::Answer& answer)
{
    std::string message = OneLine(ops::DescribeAnswer(answer));
    if (answer.outcome == ops::Outcome::Communication) {
        const std::string reason = session.Port().LastErrorText();
        if (!reason.empty())
            message += " (" + reason + ")";
    }
    return Fail(interrupt::Requested() ? EXIT_INTERRUPTED : ExitCodeOf(answer.outcome), message);
}

ModulePort::ModulePort(PortChoice choice) : m_choice(std::move(choice))
{
    // The exchange's messages stay in the session (strLastMessage); the caller words them.
    m_session.reporter = [](const std::string&, const std::string&, unsigned) {};
    // A value of its own, which identification replaces with the module's finger time-out.
    m_session.nFingerTimeOut = 0;
}

ModulePort::~ModulePort()
{
    ops::ClosePort(m_session);
    if (m_sim)
        m_sim->Stop();
}

void ModulePort::ObservePackets(const Context& context)
{
    PacketObserver logged = context.log.ObserverFor(m_choice.name);
    if (!context.out.Verbose()) {
        m_session.observer = std::move(logged);
        return;
    }
    Output* out = &context.out;
    m_session.observer = [logged, out, name = m_choice.name](bool sent, const std::uint8_t* bytes,
                                                             std::size_t count) {
        if (logged)
            logged(sent, bytes, count);
        out->Packet(name, sent, bytes, count);
    };
}

// --baud auto: each of the module's rates until one answers; the port is closed after it.
Failure ModulePort::SearchBaud(const Context& context, const std::string& path)
{
    ops::BaudSearch search;
    search.stop = interrupt::StopFlag();
    ops::BaudSearchResult result;
    {
        interrupt::Activity activity(m_session, false);
        result = ops::FindBaudRate(m_session, path, search);
    }
    if (!result.openError.empty())
        return Fail(EXIT_PORT, Format(IDS_OPEN_PORT_FAILED, m_choice.name) + " " + result.openError);
    if (result.stopped || interrupt::Requested())
        return Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED));
    if (result.rate == 0)
        return Fail(EXIT_PORT, Text(IDS_NO_BAUD_RATE_ANSWERED));
    m_baud = result.rate;
    context.out.Note(Format(IDS_BAUD_FOUND, m_choice.name, int(m_baud)));
    context.out.Event("baud", {{"port", m_choice.name}, {"rate", m_baud}});
    return {};
}

Failure ModulePort::Connect(const Context& context)
{
    const Options& options = context.options;
    m_baud = options.baud;
    std::string path = m_choice.devicePath;
    if (m_choice.simulated) {
        sim::ModuleOptions simOptions;
        simOptions.deviceName = m_choice.simModel;
        simOptions.stateFile = m_choice.stateFile;
        simOptions.baudRate = options.baud;
        m_sim = std::make_unique<sim::SimulatedModule>(simOptions);
        m_sim->SetLogSink([](const std::string&) {});
        std::string error;
        if (!m_sim->Start(&error))
            return Fail(EXIT_PORT, Format(IDS_SIM_START_FAILED, error));
        path = m_sim->SlavePath();
    }
    ObservePackets(context);
    if (options.baudAuto)
        if (Failure failure = SearchBaud(context, path))
            return failure;

    std::string error;
    if (!ops::OpenPort(m_session, path, m_baud, &error))
        return Fail(EXIT_PORT, Format(IDS_OPEN_PORT_FAILED, m_choice.name) + " " + error);
    if (interrupt::Requested())
        return Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED));

    int failTextId = 0;
    ops::Answer answer;
    {
        interrupt::Activity activity(m_session, false);
        answer = ops::Identify(m_session, &m_info, &failTextId);
    }
    if (answer.Ok())
        return {};
    Failure failure = AnswerFailure(m_session, answer);
    if (failTextId != 0 && failure.code == EXIT_REFUSED)
        failure.message = OneLine(Text(failTextId));
    // A module set to another rate stays silent at this one, the default rate included.
    if (answer.outcome == ops::Outcome::Communication && !options.baudAuto &&
        failure.code == EXIT_PORT)
        failure.message = Format(IDS_NO_ANSWER_AT_BAUD, failure.message, int(m_baud));
    return failure;
}

} // namespace cli

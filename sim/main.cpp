// kelvane-sim: a simulated fingerprint module on a pseudo-terminal, driven from standard input.
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "protocol/Commands.h"
#include "sim/Model.h"
#include "sim/SimulatedModule.h"
#include "sim/Template.h"

namespace {

// A self-pipe: OnSignal writes a byte to the write end and ServeControlCommands polls the read
// end. SIGINT or SIGTERM therefore ends the command loop and main still reaches Stop.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    // write is among the calls POSIX permits in a signal handler; its result is ignored because
    // the handler has nothing useful to do on failure.
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &c, 1);
}

// The options, with the models of the model table.
std::string Usage()
{
    // The model and rate lists come from sim::ModelNames and ModuleBaudRateList, so this text
    // follows those tables.
    return "Usage: kelvane-sim [OPTION]...\n"
           "A simulated fingerprint module on a pseudo-terminal. The first line on standard output is\n"
           "the port's path; control commands (below) are read on standard input, one a line.\n"
           "\n"
           "Options:\n"
           "  --model MODEL       the module's model, in any case (default KT06):\n"
           "                      " + sim::ModelNames() + "\n"
           "  --device-name NAME  the device name the module reports, as given (the model follows\n"
           "                      it as a host reads it)\n"
           "  --link PATH         place a symbolic link to the pseudo-terminal at PATH\n"
           "  --pace              each byte takes its wire time at the module's baud rate\n"
           "  --baud RATE         the module's baud rate (default 115200), one of\n"
           "                      " + ModuleBaudRateList(" or ") + "\n" +
           "  --state FILE        keep templates and settings in FILE between runs\n"
           "  --finger-delay MS   a finger arrives by itself MS ms after a finger command starts;\n"
           "                      'off' waits for 'finger N' (default 300)\n"
           "  --quiet             do not log packets on standard error\n"
           "  -h, --help          show this text and quit\n"
           "  --version           show the version and quit\n";
}

// What is wrong with a rate that is none of the module's.
std::string NoModuleRate(const std::string& text)
{
    return "'" + text + "' is no baud rate of the module; the rates are " + ModuleBaudRateList(" and ");
}

// Printed by 'help' and, after Usage, by --help; its syntax has to match what Execute parses.
const char* HELP =
    "Control commands:\n"
    "  finger N            place finger N (1..59999) on the sensor\n"
    "  unknown             place a finger the module has never seen\n"
    "  lift                lift the finger\n"
    "  auto MS [N] | auto off   finger N arrives by itself MS ms after a capture starts\n"
    "  bad N               the next N captures give bad-quality images\n"
    "  fault KIND [any|response|data] [CODE] [persist]   inject a fault into the next packet;\n"
    "                      KIND: badcks short biglen wrongrcm unsupported silence close\n"
    "  fault none          clear the fault\n"
    "  enroll SLOT N       store finger N's template in SLOT\n"
    "  clear [SLOT]        clear one slot, or all\n"
    "  list                occupied slots and their fingers\n"
    "  name NAME           change the device name (and so the model)\n"
    "  pace on|off         pacing at the baud rate\n"
    "  baud RATE           the module's baud rate, at once\n"
    "  restart             stop and start the module (a rate set by Set BaudRate takes effect;\n"
    "                      the port is a new pseudo-terminal, the --link follows it)\n"
    "  image W H           size of the image Up Image sends\n"
    "  status              settings and counters\n"
    "  help                this text\n"
    "  quit                stop the module and leave\n";

// Base 0 lets strtol take decimal, 0x hex and leading-zero octal, so "fault badcks any 0x130"
// gives code 304. Empty text or trailing characters fail.
bool ToInt(const std::string& text, long* value)
{
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && end && *end == '\0';
}

void PrintStatus(const sim::SimulatedModule& module)
{
    const sim::ModuleSettings s = module.Settings();
    std::printf("device %s: template %d bytes, %d slots, %d enrolled\n", s.deviceName.c_str(),
                module.TemplateSize(), module.MaxTemplateNo(), module.EnrolledCount());
    std::printf("port %s\n", module.SlavePath().c_str());
    std::printf("security %d, finger time-out %d s, device id %d, duplication check %s, mode %d\n",
                s.securityLevel, s.fingerTimeOut, s.deviceId, s.duplicationCheck ? "on" : "off",
                s.operationMode);
    // baudRate is the rate in force now; pendingBaudRate is the one the next restart applies.
    std::printf("baud %u (after restart %u), pacing %s, image %dx%d\n", s.baudRate, s.pendingBaudRate,
                s.pacing ? "on" : "off", s.imageWidth, s.imageHeight);
    std::printf("finger %s, fault %s, commands served %d\n", module.FingerPresent() ? "placed" : "none",
                sim::FaultKindName(module.Fault().kind), module.CommandsServed());
}

// Runs one control command; false for quit.
bool Execute(sim::SimulatedModule& module, const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    // A blank line does nothing and keeps the loop going.
    if (!(in >> word))
        return true;
    // Up to four arguments are read; missing ones stay empty, and the ToInt checks below reject an
    // empty one.
    std::string a, b, c, d;
    in >> a >> b >> c >> d;
    long n = 0, m = 0;
    // Branches are tried in order, and a command whose arguments fail its checks falls through to
    // "not understood". For example, "finger 60000" is outside 1..59999 and gets that answer.
    if (word == "quit" || word == "exit") {
        return false;
    } else if (word == "help" || word == "?") {
        std::fputs(HELP, stdout);
    } else if (word == "finger" && ToInt(a, &n) && n >= 1 && n < 60000) {
        module.PlaceFinger(static_cast<int>(n));
        std::printf("finger %ld placed\n", n);
    } else if (word == "unknown") {
        module.PlaceUnknownFinger();
        std::printf("unknown finger placed\n");
    } else if (word == "lift") {
        module.LiftFinger();
        std::printf("finger lifted\n");
    } else if (word == "auto" && a == "off") {
        module.SetAutoFinger(-1);
        std::printf("no finger arrives by itself\n");
    } else if (word == "auto" && ToInt(a, &n) && n >= 0) {
        // "auto 500" gives finger 1 after 500 ms and "auto 500 7" gives finger 7; a second word
        // that is not a number also falls back to finger 1.
        if (!ToInt(b, &m))
            m = 1;
        module.SetAutoFinger(static_cast<int>(n), static_cast<int>(m));
        std::printf("finger %ld arrives %ld ms after a capture starts\n", m, n);
    } else if (word == "bad" && ToInt(a, &n)) {
        module.InjectBadQuality(static_cast<int>(n));
        std::printf("next %ld captures are bad\n", n);
    } else if (word == "fault") {
        // armed starts as AnyPacket, any code, no skip and one-shot. The words after the kind may
        // come in any order, a later phase word overrides an earlier one, and a word matching no
        // option is ignored.
        sim::FaultSpec armed;
        if (!sim::ParseFaultKind(a, &armed.kind)) {
            std::printf("unknown fault '%s' (help lists them)\n", a.c_str());
            return true;
        }
        for (const std::string& opt : {b, c, d}) {
            long code = 0;
            if (opt == "response")
                armed.phase = sim::FaultPhase::Response;
            else if (opt == "data")
                armed.phase = sim::FaultPhase::DataPacket;
            else if (opt == "any")
                armed.phase = sim::FaultPhase::AnyPacket;
            else if (opt == "persist")
                armed.persistent = true;
            else if (ToInt(opt, &code))
                armed.code = static_cast<std::uint16_t>(code);
        }
        module.SetFault(armed);
        // A kind of None, which is what 'fault none' gives according to the help text, is passed
        // to SetFault like any other kind and reported as cleared.
        if (armed.kind == sim::FaultKind::None)
            std::printf("fault cleared\n");
        else
            std::printf("fault %s armed\n", sim::FaultKindName(armed.kind));
    } else if (word == "enroll" && ToInt(a, &n) && ToInt(b, &m)) {
        // Both formats take the slot and then the finger, so whichever one EnrollFinger's result
        // picks prints with the same arguments.
        std::printf(module.EnrollFinger(static_cast<int>(n), static_cast<int>(m)) ? "slot %ld holds finger %ld\n"
                                                                               : "slot %ld: out of range (finger %ld)\n",
                    n, m);
    } else if (word == "clear") {
        // A numeric argument clears that slot; anything else, including no argument at all, clears
        // every slot.
        if (ToInt(a, &n)) {
            const bool had = module.ClearTemplate(static_cast<int>(n));
            std::printf(had ? "slot %ld cleared\n" : "slot %ld was empty\n", n);
        } else {
            module.ClearAll();
            std::printf("all slots cleared\n");
        }
    } else if (word == "list") {
        const auto slots = module.OccupiedSlots();
        if (slots.empty())
            std::printf("no templates\n");
        for (int slot : slots) {
            // TemplateFinger returns 0 for a record whose markers, size word or sum disagree, and
            // such a slot is listed as broken.
            const int finger = sim::TemplateFinger(module.TemplateAt(slot));
            if (finger)
                std::printf("slot %d: finger %d\n", slot, finger);
            else
                std::printf("slot %d: broken template\n", slot);
        }
    } else if (word == "name" && !a.empty()) {
        // The rest of the line after the command word: a name may hold blanks, and may repeat
        // letters of the word itself.
        const std::size_t wordAt = line.find_first_not_of(" \t");
        // For "  name Kt 06", wordAt is 2 and nameAt is 7, so the name is "Kt 06". a being
        // non-empty ensures nameAt is found, and trailing blanks stay part of the name.
        const std::size_t nameAt = line.find_first_not_of(" \t", wordAt + word.size());
        std::string name = line.substr(nameAt);
        module.SetDeviceName(name);
        std::printf("device %s: template %d bytes, %d slots\n", name.c_str(), module.TemplateSize(),
                    module.MaxTemplateNo());
    } else if (word == "pace" && (a == "on" || a == "off")) {
        module.SetPacing(a == "on");
        std::printf("pacing %s\n", a.c_str());
    } else if (word == "baud" && ToInt(a, &n) && n > 0) {
        // A rate outside the module's table is refused here and the current rate stays.
        if (!IsModuleBaudRate(static_cast<std::uint32_t>(n))) {
            std::printf("%s\n", NoModuleRate(a).c_str());
            return true;
        }
        module.SetBaudRate(static_cast<std::uint32_t>(n));
        std::printf("baud %ld\n", n);
    } else if (word == "restart") {
        // Stop saves the state file, and Start opens a new pseudo-terminal and applies any rate
        // set by Set BaudRate; the rate printed afterwards is the one now in force.
        module.Stop();
        std::string error;
        if (module.Start(&error))
            std::printf("restarted at %u baud on %s\n", module.Settings().baudRate,
                        module.SlavePath().c_str());
        else
            std::printf("cannot start the module: %s\n", error.c_str());
    } else if (word == "image" && ToInt(a, &n) && ToInt(b, &m) && n > 0 && m > 0) {
        module.SetImageSize(static_cast<int>(n), static_cast<int>(m));
        std::printf("image %ldx%ld\n", n, m);
    } else if (word == "status") {
        PrintStatus(module);
    } else {
        std::printf("not understood: %s (help lists the commands)\n", line.c_str());
    }
    return true;
}

// The rates the module can start at: the ones Set BaudRate can choose.
bool TakeBaudRate(const std::string& text, std::uint32_t* rate)
{
    long n = 0;
    // n <= 0 is refused before the cast, so a negative rate cannot wrap into a large unsigned
    // value.
    if (!ToInt(text, &n) || n <= 0 || !IsModuleBaudRate(static_cast<std::uint32_t>(n))) {
        std::fprintf(stderr, "kelvane-sim: %s\n", NoModuleRate(text).c_str());
        return false;
    }
    *rate = static_cast<std::uint32_t>(n);
    return true;
}

// A model's name, in any case, into the device name it reports.
bool TakeModel(const std::string& text, std::string* deviceName)
{
    // FindNamedModel matches the model name in any case and yields the device name the module
    // reports, which is what ModuleOptions carries.
    const std::optional<sim::NamedModel> model = sim::FindNamedModel(text);
    if (!model) {
        std::fprintf(stderr,
                     "kelvane-sim: '%s' is no model of the simulated module; the models are %s (in any "
                     "case), and --device-name NAME reports a name of one's own\n",
                     text.c_str(), sim::ModelNames().c_str());
        return false;
    }
    *deviceName = model->deviceName;
    return true;
}

// The command line into options; false with *exitCode when the program ends here (help,
// version, or a bad option, already reported).
bool ParseOptions(int argc, char** argv, sim::ModuleOptions* options, int* exitCode)
{
    // An empty name makes the module use the name kept in the state file, or else KT06, unless
    // --model or --device-name sets one. Packet logging is on unless --quiet turns it off.
    options->deviceName.clear(); // the state file's name, else KT06
    options->logPackets = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A missing value ends the program at once with status 2, after printing the usage text.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kelvane-sim: %s needs a value\n%s", arg.c_str(), Usage().c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        long n = 0;
        *exitCode = 2;
        // Later options win: --model and --device-name both write deviceName, so the last one
        // given counts.
        if (arg == "--model") {
            if (!TakeModel(value(), &options->deviceName))
                return false;
        } else if (arg == "--device-name") {
            options->deviceName = value();
        } else if (arg == "--link") {
            options->symlinkPath = value();
        } else if (arg == "--pace") {
            options->pacing = true;
        } else if (arg == "--baud") {
            if (!TakeBaudRate(value(), &options->baudRate))
                return false;
        } else if (arg == "--state") {
            options->stateFile = value();
        } else if (arg == "--finger-delay") {
            const std::string v = value();
            if (v == "off")
                options->fingerDelayMs = -1;
            else if (ToInt(v, &n) && n >= 0)
                options->fingerDelayMs = static_cast<int>(n);
            else {
                std::fprintf(stderr, "kelvane-sim: bad finger delay '%s' (milliseconds or 'off')\n",
                             v.c_str());
                return false;
            }
        } else if (arg == "--quiet") {
            options->logPackets = false;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("%s\n%s", Usage().c_str(), HELP);
            *exitCode = 0;
            return false;
        } else if (arg == "--version") {
            std::printf("kelvane-sim %s\n", KELVANE_VERSION);
            *exitCode = 0;
            return false;
        } else {
            std::fprintf(stderr, "kelvane-sim: unknown option '%s'\n%s", arg.c_str(), Usage().c_str());
            return false;
        }
    }
    return true;
}

// True when the link asked for points at the module's port; a module that could not place it
// has said why on standard error.
bool LinkPlaced(const sim::SimulatedModule& module, const std::string& path)
{
    if (path.empty())
        return true;
    // readlink does not terminate the text, so the string is built from the length it returns. The
    // comparison is textual, so the link must hold exactly the text of SlavePath().
    char target[PATH_MAX] = {};
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 && module.SlavePath() == std::string(target, static_cast<std::size_t>(n));
}

// Control commands from standard input, one a line, until "quit" or a signal.
void ServeControlCommands(sim::SimulatedModule& module)
{
    bool stdinOpen = true;
    std::string pending;
    for (;;) {
        // stdin is polled only while it is open. The signal pipe is checked first, so a pending
        // signal ends the loop before any more input is read.
        pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const int n = poll(fds, stdinOpen ? 2 : 1, -1);
        // poll fails with EINTR when a signal arrives; the next round sees the byte OnSignal
        // wrote.
        if (n < 0)
            continue;
        if (fds[0].revents & POLLIN)
            return;
        // POLLHUP is included so that end of input on a pipe wakes the loop; the read then returns
        // 0.
        if (!stdinOpen || !(fds[1].revents & (POLLIN | POLLHUP)))
            continue;
        char buf[512];
        const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
        if (got <= 0) {
            stdinOpen = false; // keep serving until a signal ends the program
            continue;
        }
        // Input arrives in chunks of any size, and pending keeps a partial line until its newline
        // arrives.
        pending.append(buf, static_cast<std::size_t>(got));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            // Drops a carriage return so that CRLF input parses like LF input.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const bool goOn = Execute(module, line);
            // stdout is fully buffered when it is a pipe, so each answer is flushed for the
            // program driving the simulator.
            std::fflush(stdout);
            if (!goOn)
                return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    sim::ModuleOptions options;
    int exitCode = 0;
    if (!ParseOptions(argc, argv, &options, &exitCode))
        return exitCode;

    // The pipe has to exist before the handlers are installed, because OnSignal writes to it.
    if (pipe(g_signalPipe) != 0) {
        std::perror("pipe");
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // With SIGPIPE ignored, a write to a closed pipe or pseudo-terminal returns an error instead
    // of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    sim::SimulatedModule module(options);
    std::string error;
    if (!module.Start(&error)) {
        std::fprintf(stderr, "kelvane-sim: %s\n", error.c_str());
        return 1;
    }
    // Start succeeded, but the requested link does not point at the port; the module is stopped
    // and the program exits with status 1.
    if (!LinkPlaced(module, options.symlinkPath)) {
        std::fprintf(stderr, "kelvane-sim: not started: the link %s could not be placed\n",
                     options.symlinkPath.c_str());
        module.Stop();
        return 1;
    }
    // The port path is the first line on standard output and is flushed at once, so a parent
    // process reading it can connect.
    std::printf("%s\n", module.SlavePath().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "kelvane-sim: %s module on %s%s%s; type 'help' for the commands\n",
                 module.DeviceName().c_str(), module.SlavePath().c_str(),
                 options.symlinkPath.empty() ? "" : ", linked at ", options.symlinkPath.c_str());
    // Returns on quit or on a signal; the Stop that follows saves the state file when one was
    // given.
    ServeControlCommands(module);
    module.Stop();
    return 0;
}

// kelvane-cli as engineers expect a command-line tool to behave: argument conventions and
// mistakes (usage, suggestions, the error prefix, the environment, values checked before any
// port), named JSON fields in every locale, prompts and a progress bar on a terminal only, help
// in 80 columns, and the baud search.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "protocol/Commands.h"
#include "support/Processes.h"

using namespace clitest;

namespace {

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Expand(std::string text, const std::string& dir)
{
    for (std::size_t at = text.find("{DIR}"); at != std::string::npos; at = text.find("{DIR}"))
        text.replace(at, 5, dir);
    return text;
}

// ---- arguments

struct ArgumentRow
{
    const char* name;
    std::vector<std::string> args; // {DIR}: a scratch folder
    std::vector<std::string> env;
    int code;
    const char* expected; // in standard output (code 0) or standard error
};

std::ostream& operator<<(std::ostream& out, const ArgumentRow& row)
{
    return out << row.name;
}

class ArgumentTest : public ::testing::TestWithParam<ArgumentRow>
{
};

// {DIR}/ttyNONE does not exist: a run that opened it would end with 3, not with the usage
// failure, so the rows that name it show that the words were checked before any port.
TEST_P(ArgumentTest, ExitCodeTextAndPrefix)
{
    const ArgumentRow& row = GetParam();
    TempFolder dir;
    std::vector<std::string> args, env;
    for (const std::string& arg : row.args)
        args.push_back(Expand(arg, dir.Path()));
    for (const std::string& entry : row.env)
        env.push_back(Expand(entry, dir.Path()));
    const CliResult result = RunCli(args, env);
    EXPECT_EQ(result.code, row.code) << "out: " << result.out << "\nerr: " << result.err;
    EXPECT_NE((row.code ? result.err : result.out).find(row.expected), std::string::npos)
        << "out: " << result.out << "\nerr: " << result.err;
    if (row.code != 0 && !args.empty()) {
        if (args[0] != "--json") {
            EXPECT_EQ(result.out, "");
        }
        for (const std::string& line : LinesOf(result.err))
            EXPECT_EQ(line.rfind("kelvane-cli: ", 0), 0u) << line;
    }
}

const ArgumentRow kArgumentRows[] = {
    {"bare_run", {}, {}, 2, "Usage: kelvane-cli [OPTIONS] COMMAND [ARGS]...\nRun 'kelvane-cli --help' for more.\n"},
    {"typo_after_port", {"--port", "{DIR}/ttyNONE", "snd", "get-enroll-count"}, {}, 2, "unknown command 'snd'; did you mean 'send'?"},
    {"typo_after_short_port", {"-p", "sim", "-v", "inof"}, {}, 2, "did you mean 'info'?"},
    {"module_command_alone", {"--sim", "get-enroll-count"}, {}, 2, "did you mean 'send get-enroll-count'?"},
    {"nothing_near", {"--sim", "xyzzy"}, {}, 2, "unknown command 'xyzzy'. Run 'kelvane-cli --help' for more."},
    {"no_command", {"--sim"}, {}, 2, "kelvane-cli: A subcommand is required. Run 'kelvane-cli --help'"},
    {"short_port_and_baud", {"-p", "sim", "-b", "57600", "send", "get-enroll-count"}, {}, 0, "Enroll Count : 0"},
    {"one_port_a_flag", {"-p", "sim", "-p", "sim:KT41", "info"}, {}, 0, "sim:KT41: Device name KT41"},
    {"port_from_env", {"info"}, {"KELVANE_PORT=sim:PLX340T"}, 0, "model PLX340T"},
    {"flag_wins_over_env", {"-p", "sim", "info"}, {"KELVANE_PORT={DIR}/ttyNONE"}, 0, "model KT06"},
    {"baud_from_env", {"--sim", "info"}, {"KELVANE_BAUD=1234"}, 2, "KELVANE_BAUD 1234: not a rate of the module"},
    {"baud_not_a_rate", {"-b", "fast", "--sim", "info"}, {}, 2, "--baud fast: not a rate of the module; use 9600"},
    {"level_before_port", {"-p", "{DIR}/ttyNONE", "send", "set-security-level", "9"}, {}, 2, "security level 9 is out of range 1-5"},
    {"time_out_before_port", {"-p", "{DIR}/ttyNONE", "send", "set-finger-timeout", "61"}, {}, 2, "finger time-out 61 is out of range 0-60"},
    {"device_id_before_port", {"-p", "{DIR}/ttyNONE", "send", "set-device-id", "0x100"}, {}, 2, "device ID 0x100 is out of range 1-254"},
    {"slot_before_port", {"-p", "{DIR}/ttyNONE", "enroll", "3001"}, {}, 2, "slot 3001 is out of range 1-3000"},
    {"slot_of_the_simulated_model", {"-p", "sim:PLX340T", "verify", "101"}, {}, 2, "slot 101 is out of range 1-100"},
    {"value_missing_before_port", {"-p", "{DIR}/ttyNONE", "send", "set-security-level"}, {}, 2, "set-security-level needs 1-5."},
    {"file_before_port", {"-p", "{DIR}/ttyNONE", "send", "write-template", "3", "{DIR}/none.fpt"}, {}, 4, "none.fpt"},
    {"readable_name", {"--sim", "send", "get-fw-version"}, {}, 0, "1.5"},
    {"earlier_name_still_taken", {"--sim", "send", "get-f-w-version"}, {}, 0, "1.5"},
    {"both_json_forms", {"--json", "--json-lines", "--sim", "info"}, {}, 2, "exclude each other"},
};

INSTANTIATE_TEST_SUITE_P(Cli, ArgumentTest, ::testing::ValuesIn(kArgumentRows),
                         [](const auto& info) { return std::string(info.param.name); });

// `send --list`: one command a line, its name first (completion scripts read the names).
TEST(CliList, OneCommandALineNameFirst)
{
    const CliResult result = RunCli({"send", "--list"});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<std::string> lines = LinesOf(result.out);
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[0].substr(0, lines[0].find(' ')), "verify");
    for (const char* name : {"get-fw-version ", "enter-standby-mode ", "set-baud-rate RATE"})
        EXPECT_NE(result.out.find(std::string("\n") + name), std::string::npos) << name;
    EXPECT_EQ(result.out.find("get-f-w-version"), std::string::npos);
}

// ---- JSON with named fields

// The facts by name, the same in every locale, with the localised text beside them.
TEST(CliJson, NamedFieldsAreTheSameInEveryLocale)
{
    struct Run
    {
        std::vector<std::string> args;
        nlohmann::json fields; // expected
    };
    const std::vector<Run> runs = {
        {{"enroll", "5"}, {{"template_no", 5}}},
        {{"verify", "5"}, {{"matched", true}, {"template_no", 5}}},
        {{"verify", "6"}, {{"matched", false}, {"result_code", 0x13}}},
        {{"identify"}, {{"matched", true}, {"template_no", 5}}},
        {{"send", "get-enroll-count"}, {{"enroll_count", 1}}},
        {{"send", "get-device-name"}, {{"device_name", "KT06"}}},
        {{"send", "get-security-level"}, {{"security_level", 3}}},
        {{"send", "get-fw-version"}, {{"fw_version", "1.5"}}},
        {{"send", "get-duplication-check"}, {{"duplication_check", false}}},
        {{"send", "get-operation-mode"}, {{"operation_mode", "command"}}},
        {{"info"}, {{"device_name", "KT06"}, {"model", "KT06"}, {"fw_version", "1.5"}, {"security_level", 3},
                    {"finger_timeout", 5}, {"enroll_count", 1}, {"duplication_check", false}, {"device_id", 1},
                    {"template_size", 496}, {"slot_count", 3000}, {"max_template_no", 3000}}},
    };
    std::map<std::string, std::vector<std::string>> texts;
    for (const char* locale : {"C", "zh_CN.UTF-8"}) {
        TempFolder dir;
        for (const Run& run : runs) {
            std::vector<std::string> args{"--json", "--sim", "--sim-state", dir / "module.state"};
            args.insert(args.end(), run.args.begin(), run.args.end());
            const CliResult result = RunCli(args, {std::string("LANG=") + locale, std::string("LC_ALL=") + locale});
            const nlohmann::json doc = result.Json();
            ASSERT_TRUE(doc.is_object()) << run.args[0] << ": " << result.out << result.err;
            for (const auto& [key, value] : run.fields.items())
                EXPECT_EQ(doc[key], value) << locale << " " << run.args[0] << " " << key << ": " << result.out;
            if (doc.contains("text"))
                texts[run.args[0] + (run.args.size() > 1 ? run.args[1] : "")].push_back(doc["text"]);
        }
    }
    EXPECT_NE(texts["sendget-enroll-count"][0], texts["sendget-enroll-count"][1]);
    EXPECT_NE(texts["sendget-enroll-count"][1].find("1"), std::string::npos);
}

// A module that lacks Get F/W Version: info says what it got, the firmware null with a note,
// and succeeds.
TEST(CliInfo, AModuleLackingAQueryReportsTheRest)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM");
    sim.Say("enroll 2 4");
    sim.Say("fault unsupported any 0x112");
    const CliResult json = sim.Run({"--json", "-p", sim.Link(), "info"});
    EXPECT_EQ(json.code, 0) << json.out << json.err;
    const nlohmann::json doc = json.Json();
    EXPECT_TRUE(doc["fw_version"].is_null()) << json.out;
    EXPECT_EQ(doc["not_supported"], nlohmann::json::array({"fw_version"}));
    EXPECT_EQ(doc["enroll_count"], 1);
    EXPECT_EQ(doc["device_id"], 1);

    sim.Say("fault unsupported any 0x112");
    const CliResult text = sim.Run({"-p", sim.Link(), "info"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("Device name KT06, model KT06, security level 3, finger time-out 5 s, device ID 1, "
                            "duplication check off, enrolled templates 1\nGet F/W Version: not supported by this module\n"),
              std::string::npos) << text.out;
}

// ---- prompts and progress

// A pseudo-terminal for a child's standard error, of a given width.
class Terminal
{
public:
    explicit Terminal(int columns)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            throw std::runtime_error("posix_openpt");
        m_slave = ptsname(m_master);
        SetColumns(columns);
        fcntl(m_master, F_SETFL, O_NONBLOCK);
    }
    bool SetColumns(int columns)
    {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        return ioctl(m_master, TIOCSWINSZ, &size) == 0;
    }
    ~Terminal() { close(m_master); }
    const std::string& Path() const { return m_slave; }
    // What the child wrote (its output processing turns "\n" into "\r\n").
    std::string Screen()
    {
        char buffer[4096];
        for (ssize_t n; (n = read(m_master, buffer, sizeof buffer)) > 0;)
            m_screen.append(buffer, static_cast<std::size_t>(n));
        return m_screen;
    }

private:
    int m_master = -1;
    std::string m_slave, m_screen;
};

struct TerminalRun
{
    int code;
    std::string out, screen;
};

// kelvane-cli with standard error on a terminal of `columns` (0: a pipe, screen is then
// standard error); the terminal is read while the run goes on.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, int columns)
{
    const std::vector<std::string> env{"LANG=C", "LC_ALL=", "LANGUAGE=", "NO_COLOR=1", "KELVANE_PORT=", "KELVANE_BAUD="};
    if (columns == 0) {
        const CliResult result = RunCli(args);
        return {result.code, result.out, result.err};
    }
    Terminal terminal(columns);
    Process cli(BuildProgram("kelvane-cli"), args, env, terminal.Path());
    int code = -1;
    for (int waited = 0; waited < 120000 && code < 0; waited += 50) {
        code = cli.Wait(50);
        terminal.Screen();
    }
    return {code, cli.Out(), terminal.Screen()};
}

// The pieces of a terminal's output between carriage returns and line breaks, without the
// erase-line sequence.
std::vector<std::string> Segments(const std::string& screen)
{
    std::vector<std::string> segments;
    std::string current;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (screen.compare(i, 3, "\x1b[K") == 0) {
            i += 2;
        } else if (screen[i] == '\r' || screen[i] == '\n') {
            if (!current.empty())
                segments.push_back(current);
            current.clear();
        } else {
            current += screen[i];
        }
    }
    if (!current.empty())
        segments.push_back(current);
    return segments;
}

// The progress bar fills the terminal's width less one column, in place (no line breaks),
// with what it does; nothing of it on a pipe or with -q.
TEST(CliProgressBar, SizedToTheTerminalWithALabelAndOnlyThere)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM");
    for (int slot = 1; slot <= 30; ++slot)
        ASSERT_FALSE(sim.Say("enroll " + std::to_string(slot) + " " + std::to_string(slot)).empty());
    int run = 0;
    for (const int columns : {40, 100}) {
        const TerminalRun backup = RunOnTerminal({"-p", sim.Link(), "backup", dir / ("b" + std::to_string(++run))}, columns);
        ASSERT_EQ(backup.code, 0) << backup.screen;
        EXPECT_EQ(backup.screen.find('\n'), std::string::npos) << "the bar broke a line: " << backup.screen;
        const std::vector<std::string> segments = Segments(backup.screen);
        ASSERT_FALSE(segments.empty());
        for (const std::string& segment : segments)
            EXPECT_LE(segment.size(), static_cast<std::size_t>(columns - 1)) << segment;
        EXPECT_EQ(segments.back().size(), static_cast<std::size_t>(columns - 1)) << segments.back();
        EXPECT_EQ(segments.back().rfind("reading [", 0), 0u) << segments.back();
        EXPECT_NE(segments.back().find("] 30/30"), std::string::npos) << segments.back();
    }
    const TerminalRun restore = RunOnTerminal({"-p", sim.Link(), "--yes", "restore", dir / "b1", "--verify"}, 80);
    ASSERT_EQ(restore.code, 0) << restore.screen;
    EXPECT_NE(restore.screen.find("writing ["), std::string::npos);
    EXPECT_NE(restore.screen.find("verifying ["), std::string::npos);

    const TerminalRun quiet = RunOnTerminal({"-q", "-p", sim.Link(), "backup", dir / "b3"}, 80);
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.screen, "");
    const TerminalRun piped = RunOnTerminal({"-p", sim.Link(), "backup", dir / "b4"}, 0);
    EXPECT_EQ(piped.code, 0);
    EXPECT_EQ(piped.screen, "");
}

// A terminal resized during a transfer (SIGWINCH) gets a bar of its new width; the transfer
// goes on undisturbed. The module paces its bytes, so the image takes seconds.
TEST(CliProgressBar, FollowsAResizedTerminal)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--pace", "--finger-delay", "5"});
    Terminal terminal(40);
    Process cli(BuildProgram("kelvane-cli"), {"-p", sim.Link(), "image", dir / "f.png"},
                {"LANG=C", "LC_ALL=", "NO_COLOR=1", "KELVANE_PORT=", "KELVANE_BAUD="}, terminal.Path());
    int code = -1;
    for (int waited = 0; waited < 60000 && terminal.Screen().find("reading [") == std::string::npos; waited += 20)
        code = cli.Wait(20);
    ASSERT_EQ(code, -1) << "the image was done before the terminal was resized";
    ASSERT_TRUE(terminal.SetColumns(70));
    cli.Signal(SIGWINCH);
    for (int waited = 0; waited < 120000 && code < 0; waited += 50) {
        code = cli.Wait(50);
        terminal.Screen();
    }
    EXPECT_EQ(code, 0) << terminal.Screen();
    std::vector<std::string> bars;
    for (const std::string& segment : Segments(terminal.Screen()))
        if (segment.rfind("reading [", 0) == 0)
            bars.push_back(segment);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.front().size(), 39u) << bars.front();
    EXPECT_EQ(bars.back().size(), 69u) << bars.back();
}

// While the module waits for a finger the terminal says so; a pipe gets nothing, and
// --json-lines gets the prompts as events before the result.
TEST(CliPrompt, OnTheTerminalOnlyAndAsEvents)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "5"});
    ASSERT_FALSE(sim.Say("enroll 3 1").empty());
    const TerminalRun shown = RunOnTerminal({"-p", sim.Link(), "verify", "3"}, 80);
    EXPECT_EQ(shown.code, 0) << shown.screen;
    EXPECT_NE(shown.screen.find("Input your finger"), std::string::npos) << shown.screen;
    EXPECT_NE(shown.screen.find("Release your finger"), std::string::npos) << shown.screen;
    const TerminalRun quiet = RunOnTerminal({"-q", "-p", sim.Link(), "verify", "3"}, 80);
    EXPECT_EQ(quiet.screen, "");
    const TerminalRun piped = RunOnTerminal({"-p", sim.Link(), "verify", "3"}, 0);
    EXPECT_EQ(piped.screen, "");

    const CliResult events = sim.Run({"--json-lines", "-p", sim.Link(), "verify", "3"});
    ASSERT_EQ(events.code, 0) << events.err;
    std::vector<nlohmann::json> lines;
    for (const std::string& line : LinesOf(events.out))
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u) << events.out;
    EXPECT_EQ(lines[0]["event"], "prompt");
    EXPECT_EQ(lines[0]["prompt"], "place_finger");
    EXPECT_EQ(lines[1]["prompt"], "lift_finger");
    EXPECT_EQ(lines[2]["event"], "result");
    EXPECT_EQ(lines[2]["matched"], true);
}

// --json-lines enroll: one event per prompt, though the command line says "Input your finger"
// before the module does; each with its kind (the library's names) and the earlier place/lift.
TEST(CliPrompt, OneEventPerPromptWithItsKind)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "5"});
    const CliResult events = sim.Run({"--json-lines", "-p", sim.Link(), "enroll", "5"});
    ASSERT_EQ(events.code, 0) << events.err;
    std::vector<std::string> kinds, prompts;
    nlohmann::json result;
    for (const std::string& line : LinesOf(events.out)) {
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event["event"] == "prompt") {
            kinds.push_back(event.value("kind", ""));
            prompts.push_back(event["prompt"]);
        } else if (event["event"] == "result") {
            result = event;
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"input_finger", "two_more", "one_more", "release_finger"}))
        << events.out;
    EXPECT_EQ(prompts, (std::vector<std::string>{"place_finger", "place_finger", "place_finger", "lift_finger"}))
        << events.out;
    // The result keeps every answer the module gave, its own "Input your finger" included.
    ASSERT_EQ(result["progress"].size(), 4u) << result;
    EXPECT_EQ(result["progress"][0]["kind"], "input_finger");
    EXPECT_EQ(result["progress"][3]["prompt"], "lift_finger");
}

// --json-lines: progress events with their label, each transfer to its end, the result last.
TEST(CliProgressEvents, JsonLinesCountToTheEnd)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM");
    for (int slot = 1; slot <= 5; ++slot)
        sim.Say("enroll " + std::to_string(slot) + " 1");
    const CliResult result = sim.Run({"--json-lines", "-p", sim.Link(), "backup", dir / "b"});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<std::string> lines = LinesOf(result.out);
    ASSERT_GE(lines.size(), 2u);
    const nlohmann::json last = nlohmann::json::parse(lines.back());
    EXPECT_EQ(last["event"], "result");
    EXPECT_EQ(last["saved"], 5);
    EXPECT_EQ(last["enroll_count"], 5);
    EXPECT_EQ(last["enrolled"], 5); // the earlier name
    const nlohmann::json end = nlohmann::json::parse(lines[lines.size() - 2]);
    EXPECT_EQ(end["event"], "progress");
    EXPECT_EQ(end["phase"], "reading");
    EXPECT_EQ(end["label"], "reading"); // the earlier name
    EXPECT_EQ(end["done"], 5);
    EXPECT_EQ(end["total"], 5);
    const CliResult quiet = sim.Run({"-q", "--json-lines", "-p", sim.Link(), "backup", dir / "c"});
    EXPECT_EQ(LinesOf(quiet.out).size(), 1u) << quiet.out;
}

// -v: every packet of every command on standard error, with --json too.
TEST(CliVerbose, PacketsOnStandardErrorBothWays)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-v", "--sim", "info"}, std::vector<std::string>{"-v", "--json", "--sim", "clear", "3"}}) {
        const CliResult result = RunCli(args);
        const std::regex packet("[<>] (?:[0-9a-f]{2})+");
        int sent = 0, received = 0;
        for (const std::string& line : LinesOf(result.err))
            if (std::regex_match(line, packet))
                (line[0] == '>' ? sent : received)++;
        EXPECT_GE(sent, 5) << result.err;
        EXPECT_EQ(sent, received) << result.err;
        EXPECT_EQ(result.out.find("55aa"), args[1] == "--json" ? result.out.find("55aa") : std::string::npos);
    }
}

// ---- help

TEST(CliHelp, FitsEightyColumnsWithExamplesAndOneEpilogue)
{
    const CliResult main = RunCli({"--help"});
    ASSERT_EQ(main.code, 0);
    EXPECT_NE(main.out.find("Exit codes:"), std::string::npos);
    EXPECT_NE(main.out.find("KELVANE_PORT"), std::string::npos);
    for (const std::string& line : LinesOf(main.out))
        EXPECT_LE(line.size(), 80u) << line;
    for (const char* command : {"ports", "info", "send", "enroll", "verify", "identify", "clear", "backup",
                                "restore", "copy", "image", "watch"}) {
        const CliResult help = RunCli({command, "--help"});
        ASSERT_EQ(help.code, 0) << command;
        EXPECT_NE(help.out.find("Examples:\n  kelvane-cli"), std::string::npos) << command;
        EXPECT_EQ(help.out.find("Exit codes:"), std::string::npos) << command;
        bool positionals = false;
        for (const std::string& line : LinesOf(help.out)) {
            EXPECT_LE(line.size(), 80u) << command << ": " << line;
            if (line == "Positionals:" || line.empty()) {
                positionals = line == "Positionals:";
            } else if (positionals && line.rfind("   ", 0) != 0) { // a positional's own line
                EXPECT_TRUE(std::regex_match(line, std::regex("  [A-Z]+ +[a-z].*"))) << command << ": " << line;
            }
        }
    }
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.out.rfind("kelvane-cli ", 0), 0u);
}

// ---- the baud search

TEST(CliBaud, AutoFindsTheModulesRateAndAGivenRateHintsAtIt)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--baud", "57600"});
    const CliResult wrong = sim.Run({"-b", "115200", "-p", sim.Link(), "info"});
    EXPECT_EQ(wrong.code, 3);
    EXPECT_NE(wrong.err.find("no answer at 115200 baud"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("--baud auto"), std::string::npos) << wrong.err;

    const CliResult found = sim.Run({"-b", "auto", "-p", sim.Link(), "info"});
    EXPECT_EQ(found.code, 0) << found.err;
    EXPECT_EQ(found.err, sim.Link() + ": the module answers at 57600 baud\n");
    EXPECT_NE(found.out.find("Device name KT06"), std::string::npos);

    // The default rate gets the same hint.
    const CliResult json = sim.Run({"--json", "-p", sim.Link(), "info"}); // KELVANE_BAUD below
    EXPECT_EQ(json.code, 3);
    const std::string message = json.Json()["error"].value("message", "");
    EXPECT_NE(message.find("no answer at 115200 baud"), std::string::npos) << json.out;
    EXPECT_NE(message.find("--baud auto"), std::string::npos) << json.out;
    CliResult env = RunCli({"--json", "-p", sim.Link(), "info"}, {"KELVANE_BAUD=auto"});
    sim.WaitForLog("host closed the port", sim.CountInLog("host opened the port"));
    EXPECT_EQ(env.code, 0) << env.err;
    EXPECT_EQ(env.Json()["baud"], 57600);
}

// One list of rates, the module's own: the rates Set BaudRate can choose are the ones the
// command line opens a port at, sends with set-baud-rate and the simulator starts at; any
// other is refused by all three, each naming the same rates.
TEST(CliBaud, TheProgramsTakeTheModulesRatesAndNoOther)
{
    std::vector<std::uint32_t> rates(std::begin(g_BaudRateTable), std::end(g_BaudRateTable));
    rates.push_back(12345);
    for (const std::uint32_t rate : rates) {
        const std::string text = std::to_string(rate);
        SCOPED_TRACE(text);
        const bool module = IsModuleBaudRate(rate);
        const CliResult opened = RunCli({"-b", text, "--sim", "info"});
        EXPECT_EQ(opened.code, module ? 0 : 2) << opened.err;
        const CliResult sent = RunCli({"--sim", "send", "set-baud-rate", text});
        EXPECT_EQ(sent.code, module ? 0 : 2) << sent.err;

        Process sim(BuildProgram("kelvane-sim"), {"--quiet", "--baud", text}, {}, "", true);
        const std::string port = sim.ReadLine(module ? 30000 : 2000);
        if (module) {
            EXPECT_EQ(port.rfind("/dev/", 0), 0u) << sim.Err();
            sim.Write("quit\n");
        }
        EXPECT_EQ(sim.Wait(30000), module ? 0 : 2) << sim.Err();
        if (!module) {
            EXPECT_EQ(port, "");
            EXPECT_NE(opened.err.find(ModuleBaudRateList(", ")), std::string::npos) << opened.err;
            EXPECT_NE(sim.Err().find(ModuleBaudRateList(" and ")), std::string::npos) << sim.Err();
        }
    }
}

// ---- a port the user may not use

// kelvane-cli as a user outside the device's group: the system's reason and how to be let in.
// Run as root, the program runs as nobody (setpriv), which root's rights would otherwise hide.
TEST(CliPort, PermissionDeniedSaysHowToBeAllowed)
{
    TempFolder dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string device = dir / "ttyLOCKED";
    WriteBytes(device, {});
    ASSERT_EQ(chmod(device.c_str(), 0060), 0); // its group's members only, as a serial device
    const group* owner = getgrgid(getegid());
    ASSERT_NE(owner, nullptr);
    const std::string groupName = owner->gr_name;

    std::vector<std::string> args{"--json", "-p", device, "info"};
    std::string program = BuildProgram("kelvane-cli");
    if (geteuid() == 0) {
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
        program = "/usr/bin/setpriv";
    }
    Process cli(program, args, {"LANG=C", "LC_ALL=", "LANGUAGE=", "KELVANE_PORT=", "KELVANE_BAUD="});
    ASSERT_EQ(cli.Wait(60000), 3) << cli.Out() << cli.Err();
    const std::string message = nlohmann::json::parse(cli.Out())["error"]["message"];
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    EXPECT_NE(message.find("sudo usermod -aG " + groupName + " $USER"), std::string::npos) << message;
    EXPECT_NE(message.find("log in again"), std::string::npos) << message;
    EXPECT_EQ(LinesOf(cli.Err()).size(), 1u) << cli.Err(); // one line, as every failure
}

} // namespace

// kelvane-cli where the system or the user gets in its way: a packet log that cannot be written,
// paths that are no regular files, a reader that closes standard output, a second Ctrl-C,
// template files of a size the module does not take, clearing every template, control bytes in
// the module's texts, values and ports given wrongly, and --json in every form the parser takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "support/Processes.h"

using namespace clitest;

namespace {

const std::vector<std::string> kEnglish{"LANG=C", "LC_ALL=", "LANGUAGE="};

std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::string Replace(std::string text, const std::string& key, const std::string& value)
{
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

std::vector<std::string> Expand(const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<std::string> expanded;
    for (const std::string& arg : args)
        expanded.push_back(Replace(arg, "{DIR}", dir));
    return expanded;
}

// Every line of a packet log whole: time, port, direction, packet.
void ExpectWholeLogLines(const std::string& log)
{
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n') << "the log ends in the middle of a line";
    std::istringstream lines(log);
    const std::regex line("[0-9]+ sim [<>] (?:[0-9a-f]{2})+");
    for (std::string text; std::getline(lines, text);)
        EXPECT_TRUE(std::regex_match(text, line)) << text;
}

// ---- the packet log cannot be written

struct LogLimitRow
{
    const char* name;
    bool xfszIgnored; // the file system answers EFBIG, as a full one answers ENOSPC
    bool json;
};

std::ostream& operator<<(std::ostream& out, const LogLimitRow& row)
{
    return out << row.name;
}

class PacketLogLimitTest : public ::testing::TestWithParam<LogLimitRow>
{
};

// The log meets a file size limit of one block part way through the run: the run is not
// killed, says once that the log stops, finishes its work, and ends with the file failure; the
// log holds whole lines only.
TEST_P(PacketLogLimitTest, RunGoesOnAndEndsWithFileFailure)
{
    const LogLimitRow& row = GetParam();
    TempFolder dir;
    const std::string log = dir / "packets.log";
    const std::string script =
        std::string(row.xfszIgnored ? "trap '' XFSZ; " : "") + "ulimit -f 1 && exec \"$0\" \"$@\"";
    std::vector<std::string> args{"-c", script, BuildProgram("kelvane-cli"), "--sim", "--log", log, "info"};
    if (row.json)
        args.push_back("--json");
    Process cli("/bin/sh", args, kEnglish);
    ASSERT_EQ(cli.Wait(60000), 4) << cli.Out() << cli.Err();
    EXPECT_EQ(Count(cli.Err(), "Cannot write the packet log " + log + ": File too large"), 1) << cli.Err();
    if (row.json) {
        const nlohmann::json doc = nlohmann::json::parse(cli.Out(), nullptr, false);
        EXPECT_EQ(doc["exit_code"], 4) << cli.Out();
        EXPECT_EQ(doc["device_name"], "KT06") << cli.Out();
    } else {
        EXPECT_NE(cli.Out().find("Device name KT06, model KT06"), std::string::npos) << cli.Out();
    }
    const std::string written = Text(ReadBytes(log));
    EXPECT_LE(written.size(), 1024u); // 512 bytes are dash's block, 1024 bash's
    ExpectWholeLogLines(written);
}

const LogLimitRow kLogLimitRows[] = {
    {"size_limit_signal", false, false},
    {"write_fails_json", true, true},
};

INSTANTIATE_TEST_SUITE_P(Cli, PacketLogLimitTest, ::testing::ValuesIn(kLogLimitRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- --log and --sim-state take regular files only

struct NotRegularRow
{
    const char* name;
    const char* option; // --log or --sim-state
    const char* path;   // in the scratch folder: fifo, link (to "target") or folder
    bool reader;        // a reader holds the FIFO open
};

std::ostream& operator<<(std::ostream& out, const NotRegularRow& row)
{
    return out << row.name;
}

class NotRegularTest : public ::testing::TestWithParam<NotRegularRow>
{
};

// Refused at once with the path and why; nothing written through a link, nothing waited for.
TEST_P(NotRegularTest, RefusedWithoutWaitOrWrite)
{
    const NotRegularRow& row = GetParam();
    TempFolder dir;
    const std::string target = dir / "target";
    WriteBytes(target, {'k', 'e', 'e', 'p', '\n'});
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(target.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    const int reader = row.reader ? open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK) : -1;

    const std::string path = dir / row.path;
    Process cli(BuildProgram("kelvane-cli"), {"--sim", row.option, path, "info"}, kEnglish);
    EXPECT_EQ(cli.Wait(20000), 4) << cli.Out() << cli.Err();
    EXPECT_NE(cli.Err().find(path), std::string::npos) << cli.Err();
    EXPECT_NE(cli.Err().find("not a regular file"), std::string::npos) << cli.Err();
    EXPECT_EQ(cli.Out(), "");
    EXPECT_EQ(Text(ReadBytes(target)), "keep\n");
    EXPECT_EQ(ModeOf(target) & 0777, 0644u);
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "link")));
    if (reader >= 0) {
        char byte;
        EXPECT_LE(read(reader, &byte, 1), 0) << "the FIFO was written";
        close(reader);
    }
}

const NotRegularRow kNotRegularRows[] = {
    {"log_fifo", "--log", "fifo", false},
    {"log_fifo_with_reader", "--log", "fifo", true},
    {"log_link", "--log", "link", false},
    {"log_folder", "--log", "folder", false},
    {"state_fifo", "--sim-state", "fifo", false},
    {"state_link", "--sim-state", "link", false},
};

INSTANTIATE_TEST_SUITE_P(Cli, NotRegularTest, ::testing::ValuesIn(kNotRegularRows),
                         [](const auto& info) { return std::string(info.param.name); });

// An existing log file is replaced, and readable by its owner only from then on.
TEST(CliPacketLog, ExistingFileIsReplacedOwnerOnly)
{
    TempFolder dir;
    const std::string log = dir / "packets.log";
    WriteBytes(log, std::vector<std::uint8_t>(4000, 'x'));
    ASSERT_EQ(chmod(log.c_str(), 0644), 0);
    const CliResult result = RunCli({"--sim", "--log", log, "send", "get-enroll-count"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(ModeOf(log) & 0777, 0600u);
    ExpectWholeLogLines(Text(ReadBytes(log)));
}

// ---- standard output closed by its reader

// `enroll 5 | head -1`: the reader is gone after the first line; the next line cannot be
// written, so the run stops as Ctrl-C stops it (the module is told to stop waiting for the
// finger), says why once, and ends with the file failure instead of dying of SIGPIPE.
TEST(CliStdout, ClosedByReaderStopsTheRun)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    Process cli(BuildProgram("kelvane-cli"), {"--port", sim.Link(), "enroll", "5"}, kEnglish);
    ASSERT_EQ(cli.ReadLine(10000), "Input your finger");
    cli.CloseOutput();
    ASSERT_EQ(sim.Say("finger 7"), "finger 7 placed");
    EXPECT_EQ(cli.Wait(20000), 4) << cli.Err();
    EXPECT_TRUE(sim.WaitForLog("host> 55 AA 30 01")) << "no FP CANCEL\n" << sim.Log();
    EXPECT_EQ(Count(cli.Err(), "Cannot write the standard output"), 1) << cli.Err();
    EXPECT_EQ(sim.Slots().count(5), 0u);
}

// ---- a second Ctrl-C

// The module does not answer FP CANCEL, so the first Ctrl-C leaves the run in its grace time;
// the second one ends the program there and then, not when the grace is over (two seconds).
TEST(CliInterrupt, SecondSignalEndsAtOnceDuringGrace)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    sim.Say("fault silence any 0x130 persist");
    Process cli(BuildProgram("kelvane-cli"), {"--port", sim.Link(), "enroll", "3"}, kEnglish);
    ASSERT_TRUE(sim.WaitForLog("host> 55 AA 03 01")) << sim.Log();
    cli.Signal(SIGINT);
    ASSERT_TRUE(sim.WaitForLog("host> 55 AA 30 01")) << sim.Log();
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(1500), 130) << "still running after the second Ctrl-C\n" << cli.Err();
}

// ---- template files of a size the module does not take

struct FileSizeRow
{
    const char* name;
    const char* model;
    std::vector<std::string> args;   // {F1}, {F2}: template files of the sizes below
    std::vector<std::size_t> sizes;
    int code;
    const char* expected;            // in the output ({F1}, {F2} replaced)
};

std::ostream& operator<<(std::ostream& out, const FileSizeRow& row)
{
    return out << row.name;
}

class TemplateFileSizeTest : public ::testing::TestWithParam<FileSizeRow>
{
};

// Refused before anything of the command is sent (file failure, 4): the packet log holds the
// identification only.
TEST_P(TemplateFileSizeTest, RefusedBeforeSending)
{
    const FileSizeRow& row = GetParam();
    TempFolder dir;
    std::vector<std::string> args{"--port", std::string("sim:") + row.model, "--log", dir / "log"};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < row.sizes.size(); ++i) {
        names.push_back(dir / ("t" + std::to_string(i + 1) + ".fpt"));
        WriteBytes(names.back(), std::vector<std::uint8_t>(row.sizes[i], 0x5A));
    }
    auto files = [&](std::string text) {
        for (std::size_t i = 0; i < names.size(); ++i)
            text = Replace(text, "{F" + std::to_string(i + 1) + "}", names[i]);
        return text;
    };
    for (const std::string& arg : row.args)
        args.push_back(files(arg));
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.code, row.code) << result.out << result.err;
    EXPECT_NE((result.out + result.err).find(files(row.expected)), std::string::npos) << result.err;
    if (row.code == 4) {
        const std::string log = Text(ReadBytes(dir / "log"));
        EXPECT_EQ(Count(log, " > "), 4) << "more than the identification was sent\n" << log;
    }
}

const FileSizeRow kFileSizeRows[] = {
    {"write_longer", "KT06", {"send", "write-template", "6", "{F1}"}, {499}, 4,
     "{F1}: The template file is 499 bytes long; this module takes 498 bytes."},
    {"write_shorter", "KT06", {"send", "write-template", "6", "{F1}"}, {300}, 4, "{F1}"},
    {"verify_longer", "KT06", {"send", "verify-downloaded-feature-with-captured-fp", "{F1}"}, {600}, 4,
     "{F1}: The template file is 600 bytes long; this module takes 498 bytes."},
    {"identify_second_longer", "KT06",
     {"send", "identify-downloaded-feature-with-captured-fp", "{F1}", "{F2}"}, {498, 499}, 4,
     "{F2}: The template file is 499 bytes long; this module takes 498 bytes."},
    // On a PLX model the file decides the template size: it goes out, and the module judges.
    {"plx_file_decides", "PLX340T", {"send", "write-template", "6", "{F1}"}, {1000}, 1, "Invalid Parameter"},
};

INSTANTIATE_TEST_SUITE_P(Cli, TemplateFileSizeTest, ::testing::ValuesIn(kFileSizeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- clearing every template asks first

struct ClearAllRow
{
    const char* name;
    bool enrolled;            // the module holds two templates (else none)
    bool terminal;            // standard input is a terminal
    const char* typed;        // what the user types there
    std::vector<std::string> args;
    int code;
    bool cleared;
    const char* expected;     // in standard error ("" for nothing there)
};

std::ostream& operator<<(std::ostream& out, const ClearAllRow& row)
{
    return out << row.name;
}

class ClearAllTest : public ::testing::TestWithParam<ClearAllRow>
{
};

TEST_P(ClearAllTest, AsksOrNeedsYes)
{
    const ClearAllRow& row = GetParam();
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM");
    if (row.enrolled) {
        sim.Say("enroll 2 5");
        sim.Say("enroll 9 6");
    }
    std::vector<std::string> args{"--port", sim.Link()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    Process cli(BuildProgram("kelvane-cli"), args, kEnglish, "", row.terminal, row.terminal);
    if (row.terminal)
        cli.Write(row.typed);
    EXPECT_EQ(cli.Wait(20000), row.code) << cli.Out() << cli.Err();
    if (*row.expected) {
        EXPECT_NE(cli.Err().find(row.expected), std::string::npos) << cli.Err();
    } else {
        EXPECT_EQ(cli.Err(), "");
    }
    sim.WaitForLog("host closed the port", sim.CountInLog("host opened the port"));
    EXPECT_EQ(sim.CountInLog("host> 55 AA 06 01"), row.cleared ? 1 : 0) << sim.Log();
    EXPECT_EQ(sim.Slots().empty(), row.cleared || !row.enrolled);
}

const ClearAllRow kClearAllRows[] = {
    {"terminal_yes", true, true, "y\n", {"clear", "--all"}, 0, true,
     "The module holds 2 templates. Clear them all? [y/N] "},
    {"terminal_no", true, true, "n\n", {"clear", "--all"}, 2, false,
     "The module holds 2 templates. Clear them all? [y/N] "},
    {"terminal_send_row", true, true, "yes\n", {"send", "clear-all-template"}, 0, true,
     "Clear them all? [y/N] "},
    {"no_terminal", true, false, "", {"clear", "--all"}, 2, false,
     "Clear them all? Standard input is not a terminal to answer on: use --yes to go ahead without asking."},
    {"no_terminal_send_row", true, false, "", {"send", "clear-all-template"}, 2, false, "--yes"},
    {"yes", true, false, "", {"--yes", "clear", "--all"}, 0, true, ""},
    {"y_after_command", true, false, "", {"clear", "--all", "-y"}, 0, true, ""},
    {"empty_module", false, false, "", {"clear", "--all"}, 0, true, ""},
};

INSTANTIATE_TEST_SUITE_P(Cli, ClearAllTest, ::testing::ValuesIn(kClearAllRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- control bytes in the module's texts

// A device name with an escape sequence, a bell, a carriage return and a stray byte: text output
// shows them as \xNN, JSON keeps the name as it is (escaped by JSON itself).
TEST(CliModuleText, ControlBytesAreEscaped)
{
    TempFolder dir;
    const std::string name = "KT06\x1b[2J\x07\r\x9b";
    const std::string state = dir / "module.state";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"info"}, std::vector<std::string>{"send", "get-device-name"}}) {
        WriteBytes(state, [&] {
            const std::string text = "kelvane-sim-state 1\nname=" + name + "\n";
            return std::vector<std::uint8_t>(text.begin(), text.end());
        }());
        std::vector<std::string> args{"--sim", "--sim-state", state};
        args.insert(args.end(), command.begin(), command.end());
        const CliResult result = RunCli(args);
        ASSERT_EQ(result.code, 0) << result.err;
        // The stray byte is \x9b as it came, or \xc2\x9b where a text took it for Latin-1.
        EXPECT_NE(result.out.find("KT06\\x1b[2J\\x07\\x0d\\x"), std::string::npos) << result.out;
        for (const char c : result.out) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte < 0x7F)) << "raw byte " << int(byte);
        }
    }
    const CliResult json = RunCli({"--json", "--sim", "--sim-state", state, "info"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.Json()["device_name"].get<std::string>().substr(0, 9), name.substr(0, 9)) << json.out;
}

// ---- wrong words on the command line

struct UsageRow
{
    const char* name;
    std::vector<std::string> args; // {DIR}: a scratch folder
    int code;
    const char* expected; // in standard error, or standard output for 0
};

std::ostream& operator<<(std::ostream& out, const UsageRow& row)
{
    return out << row.name;
}

class UsageTest : public ::testing::TestWithParam<UsageRow>
{
};

TEST_P(UsageTest, RefusedBeforeAnyPortOrFolder)
{
    const UsageRow& row = GetParam();
    TempFolder dir;
    const CliResult result = RunCli(Expand(row.args, dir.Path()));
    EXPECT_EQ(result.code, row.code) << result.out << result.err;
    EXPECT_NE((row.code ? result.err : result.out).find(row.expected), std::string::npos)
        << result.out << result.err;
    if (row.code != 0) {
        EXPECT_TRUE(FolderContent(dir.Path()).empty()) << "something was made in the folder";
    }
}

const UsageRow kUsageRows[] = {
    {"baud_with_tail", {"--sim", "send", "set-baudrate", "115200x"}, 2, "115200x is not a number"},
    {"slot_with_tail", {"--sim", "enroll", "3x"}, 2, "3x is not a number"},
    {"level_with_point", {"--sim", "send", "set-security-level", "4.0"}, 2, "4.0 is not a number"},
    {"level_in_hex", {"--sim", "send", "set-security-level", "0x4"}, 0, "Security Level : 4"},
    {"same_sim_state_twice",
     {"--port", "sim", "--port", "sim", "--sim-state", "{DIR}/s", "--sim-state", "{DIR}/s", "backup", "{DIR}/b"},
     2, "The port sim is named twice"},
    {"same_device_twice", {"--port", "/dev/null", "--port", "/dev/./null", "info"}, 2,
     "The port /dev/./null is named twice"},
    // An unset variable in a script ($DEST): no port is opened (this one does not exist).
    {"empty_backup_folder", {"--port", "{DIR}/no-port", "backup", ""}, 2, "DIR: The folder name is empty."},
    {"empty_restore_folder", {"--port", "{DIR}/no-port", "restore", ""}, 2, "DIR: The folder name is empty."},
};

INSTANTIATE_TEST_SUITE_P(Cli, UsageTest, ::testing::ValuesIn(kUsageRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A device and a link to it are the same port: refused before either is opened.
TEST(CliPorts, DeviceAndLinkToItAreOnePort)
{
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM");
    const std::string device = std::filesystem::canonical(sim.Link()).string();
    const CliResult result = RunCli({"--port", device, "--port", sim.Link(), "info"});
    EXPECT_EQ(result.code, 2) << result.out << result.err;
    EXPECT_NE(result.err.find("The port " + sim.Link() + " is named twice"), std::string::npos) << result.err;
    EXPECT_EQ(sim.CountInLog("host opened the port"), 0) << sim.Log();
}

// --json in each form the parser takes it, also when the command line is wrong.
TEST(CliOutput, JsonInEveryFormOnUsageError)
{
    for (const char* form : {"--json", "--json=true", "--json=1"}) {
        const CliResult result = RunCli({form, "--sim", "enroll"});
        EXPECT_EQ(result.code, 2) << form;
        EXPECT_EQ(result.Json()["error"]["kind"], "usage") << form << ": " << result.out;
    }
    const CliResult off = RunCli({"--json=false", "--sim", "enroll"});
    EXPECT_EQ(off.code, 2);
    EXPECT_EQ(off.out, "");
}

} // namespace

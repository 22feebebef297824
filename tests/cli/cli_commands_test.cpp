// Every sub-command of kelvane-cli as a user runs it: its main path, the module refusing, the
// port vanishing under it (kelvane-sim in its own process), and wrong usage (--sim).
#include <gtest/gtest.h>

#include <QImage>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "files/BmpFile.h"
#include "sim/SimulatedModule.h"
#include "support/Processes.h"

using namespace clitest;

namespace {

// One case of a parameterized test: the setup, the command line, the exit code the run must give
// and a piece of text it must print.
struct Row
{
    const char* name;
    std::vector<std::string> setup; // kelvane-sim commands before the run
    std::vector<std::string> args;  // {PORT}: the module's link, {DIR}: a scratch folder
    // Exit status that kelvane-cli must return for this case.
    int code;
    const char* expected; // in standard output or error
};

// gtest prints a parameter in failure messages, and printing only the name keeps them readable.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.name;
}

// Replaces every {PORT} and {DIR} inside each argument, so {DIR}/4.fpt with a folder /tmp/x
// becomes /tmp/x/4.fpt. Each arg is a copy, which leaves the row itself unchanged.
std::vector<std::string> Expand(const std::vector<std::string>& args, const std::string& port,
                                const std::string& dir)
{
    std::vector<std::string> expanded;
    for (std::string arg : args) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{PORT}", port}, {"{DIR}", dir}})
            for (std::size_t at = arg.find(key); at != std::string::npos; at = arg.find(key))
                arg.replace(at, key.size(), value);
        expanded.push_back(arg);
    }
    return expanded;
}

// Counts newline characters, so one message line ending in '\n' counts 1, and text without a
// trailing newline counts 0.
int Lines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A folder of two template files of the KT06 record size and no manifest, as restore --force
// reads them.
void WriteTemplateFolder(const std::string& folder)
{
    std::filesystem::create_directory(folder);
    for (int n : {1, 2}) {
        // Each byte depends on its index and on n, so the two files differ from each other and
        // from an all-zero record.
        std::vector<std::uint8_t> record(498);
        for (std::size_t i = 0; i < record.size(); ++i)
            record[i] = static_cast<std::uint8_t>(i * 7 + n);
        // The files come out as 0001.fpt and 0002.fpt.
        WriteBytes(folder + "/000" + std::to_string(n) + ".fpt", record);
    }
}

class SubcommandTest : public ::testing::TestWithParam<Row>
{
};

// The module in its own process; the finger arrives 5 ms after a capture starts.
TEST_P(SubcommandTest, ExitCodeAndText)
{
    const Row& row = GetParam();
    // Each case gets its own scratch folder, so paths like {DIR}/b never collide between rows.
    TempFolder dir;
    WriteTemplateFolder(dir / "in");
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "5"});
    // Setup commands reach the running simulator before the CLI starts. An empty reply stops the
    // case at once, since the later checks would then test the wrong state.
    for (const std::string& command : row.setup)
        ASSERT_FALSE(sim.Say(command).empty()) << command;

    // The simulator's link goes in front of the row's own arguments for every command except copy.
    std::vector<std::string> args{"--port", sim.Link()};
    if (row.args[0] == "copy")
        args.clear(); // copy names its ports itself
    const std::vector<std::string> rest = Expand(row.args, sim.Link(), dir.Path());
    args.insert(args.end(), rest.begin(), rest.end());
    const CliResult result = RunCli(args);

    // The simulator's log is attached so that a wrong exit code also shows what the module
    // received.
    EXPECT_EQ(result.code, row.code) << "out: " << result.out << "\nerr: " << result.err
                                     << "\nmodule's log:\n" << sim.Log();
    // The expected text may sit in either stream, so the two are searched as one string.
    EXPECT_NE((result.out + result.err).find(row.expected), std::string::npos)
        << "out: " << result.out << "\nerr: " << result.err;
    // A run that succeeds must write nothing to standard error.
    if (row.code == 0) {
        EXPECT_EQ(result.err, "");
    }
    if (row.code >= 2) { // a failure says what failed and why on one line (copy: one per port)
        // Among these rows this covers the vanished or missing port (3). Refusals (1) are held to
        // their text only.
        EXPECT_EQ(Lines(result.err), row.args[0] == "copy" ? 2 : 1) << result.err;
    }
}

// Rows fall into three groups by exit code: 0 for the main paths, 1 when the module refuses and 3
// when the port vanishes or is missing. Setup lines such as "fault close any ..." arm the
// simulator before kelvane-cli runs.
const Row kRows[] = {
    // Main paths.
    {"info", {"enroll 4 7"}, {"info"}, 0, "model KT06, F/W version 1.5, device ID 1, security level 3, finger time-out 5 s, duplication check off, enrolled templates 1"},
    {"send", {"enroll 4 7"}, {"send", "get-enroll-count"}, 0, "Result : Success\nEnroll Count : 1"},
    {"send_by_code", {}, {"send", "0x10C", "4"}, 0, "Security Level : 4"},
    {"send_read_template", {"enroll 4 7"}, {"send", "read-template", "4", "{DIR}/4.fpt"}, 0, "Template No : 4"},
    {"enroll", {}, {"enroll", "3"}, 0, "Input your finger\nTwo More\nOne More\nRelease your finger\nResult : Success\nTemplate No : 3"},
    {"verify", {"enroll 3 1"}, {"verify", "3"}, 0, "Release your finger\nResult : Success\nTemplate No : 3"},
    {"identify", {"enroll 8 1"}, {"identify"}, 0, "Template No : 8"},
    {"clear", {"enroll 2 5"}, {"clear", "2"}, 0, "Template No : 2"},
    {"clear_all", {"enroll 2 5", "enroll 3 6"}, {"clear", "--all", "--yes"}, 0, "Cleared Template Count : 2"},
    {"backup", {"enroll 1 11", "enroll 2 12"}, {"backup", "{DIR}/b"}, 0, "2 templates saved in"},
    {"restore", {}, {"restore", "--force", "{DIR}/in", "--verify"}, 0, "2 templates read back, equal to their files"},
    {"copy", {"enroll 1 11"}, {"copy", "--from", "{PORT}", "--to", "sim"}, 0, "sim: 1 template copied from"},
    {"image", {}, {"image", "{DIR}/f.png"}, 0, "Image 256 x 288 saved in"},
    // The module refuses (or lacks the command).
    {"info_refused", {"fault unsupported any 0x121"}, {"info"}, 1, "Unsupported Command!"},
    {"send_refused", {}, {"send", "clear-template", "7"}, 1, "Result : Fail\nThis Template is Already Empty"},
    {"enroll_refused", {"enroll 3 2"}, {"enroll", "3"}, 1, "Template of this ID Already Exist"},
    {"verify_refused", {}, {"verify", "3"}, 1, "This Template is Already Empty"},
    {"identify_refused", {}, {"identify"}, 1, "All Templates are Empty"},
    {"clear_refused", {}, {"clear", "2"}, 1, "This Template is Already Empty"},
    {"backup_refused", {"fault unsupported any 0x128"}, {"backup", "{DIR}/b"}, 1, "Unsupported Command!"},
    {"restore_refused", {"fault unsupported any 0x128"}, {"restore", "--force", "{DIR}/in"}, 1, "Unsupported Command!"},
    {"copy_refused", {}, {"copy", "--from", "{PORT}", "--to", "sim:PLX340T"}, 1, "The template size 19968 bytes differs from the source's 496 bytes"},
    {"image_refused", {"bad 1"}, {"image", "{DIR}/f.bmp"}, 1, "Bad Quality Image"},
    // The port vanishes in the middle of the command's answer.
    {"info_vanishes", {"fault close any 0x150"}, {"info"}, 3, "connection"},
    {"send_vanishes", {"fault close any 0x128"}, {"send", "get-enroll-count"}, 3, "connection"},
    {"enroll_vanishes", {"fault close any 0x103"}, {"enroll", "3"}, 3, "connection"},
    {"verify_vanishes", {"enroll 3 1", "fault close any 0x101"}, {"verify", "3"}, 3, "connection"},
    {"identify_vanishes", {"enroll 3 1", "fault close any 0x102"}, {"identify"}, 3, "connection"},
    {"clear_vanishes", {"fault close any 0x105"}, {"clear", "1"}, 3, "connection"},
    {"backup_vanishes", {"enroll 1 11", "enroll 2 12", "fault close data 0x10A"}, {"backup", "{DIR}/b"}, 3, "connection"},
    {"restore_vanishes", {"fault close any 0x10B"}, {"restore", "--force", "{DIR}/in"}, 3, "connection"},
    {"copy_vanishes", {"enroll 1 11", "fault close data 0x10A"}, {"copy", "--from", "{PORT}", "--to", "sim"}, 3, "connection"},
    {"image_vanishes", {"fault close data 0x12C"}, {"image", "{DIR}/f.png"}, 3, "connection"},
    {"port_missing", {}, {"--port", "{DIR}/ttyNONE", "info"}, 3, "ttyNONE port! No such file or directory"},
};

// The lambda turns each row's name into the test's name, as in
// Cli/SubcommandTest.ExitCodeAndText/info_refused. gtest needs these names to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cli, SubcommandTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Wrong usage, and the optional model of --sim, with the simulated module in kelvane-cli.
class InProcessTest : public ::testing::TestWithParam<Row>
{
};

TEST_P(InProcessTest, ExitCodeAndText)
{
    const Row& row = GetParam();
    TempFolder dir;
    // No simulator process runs here. {PORT} expands to nothing, row.setup is ignored, and the
    // rows rely on --sim or sim:MODEL so that kelvane-cli hosts the module itself.
    const CliResult result = RunCli(Expand(row.args, "", dir.Path()));
    EXPECT_EQ(result.code, row.code) << "out: " << result.out << "\nerr: " << result.err;
    EXPECT_NE((result.out + result.err).find(row.expected), std::string::npos)
        << "out: " << result.out << "\nerr: " << result.err;
    // A usage error prints nothing on standard output and exactly one line on standard error. Rows
    // with code 0 or 4 are checked by their text only.
    if (row.code == 2) {
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Lines(result.err), 1) << result.err;
    }
}

// Rows end in 0, 2 or 4. Every code-2 row goes through the one-line usage check above, and the
// single code-4 row fails on opening the template file.
const Row kInProcessRows[] = {
    {"sim_model", {}, {"--sim", "PLX340T", "info"}, 0, "model PLX340T"},
    {"sim_after_command", {}, {"info", "--sim"}, 0, "model KT06"},
    {"sim_before_send_name", {}, {"send", "--sim", "get-enroll-count"}, 0, "Enroll Count : 0"},
    {"sim_port_choice", {}, {"--port", "sim:KT41", "info"}, 0, "model KT41"},
    {"sim_model_in_any_case", {}, {"-p", "sim:kt41", "info"}, 0, "model KT41"},
    {"sim_model_unknown", {}, {"--sim=NOPE", "info"}, 2, "'NOPE' is no model of the simulated module; the models are KT06, "},
    {"sim_port_model_unknown", {}, {"-p", "sim:KT4", "info"}, 2, "'KT4' is no model of the simulated module; the models are KT06, "},
    {"unknown_command", {}, {"--sim", "send", "frobnicate"}, 2, "Unknown command frobnicate"},
    {"value_out_of_range", {}, {"--sim", "send", "set-security-level", "9"}, 2, "security level 9 is out of range 1-5"},
    {"slot_out_of_range", {}, {"--sim", "enroll", "3001"}, 2, "slot 3001 is out of range 1-3000"},
    {"slot_missing", {}, {"--sim", "enroll"}, 2, "SLOT is required"},
    {"baud_not_in_list", {}, {"--sim", "send", "set-baudrate", "1234"}, 2, "Invalid baud rate 1234"},
    {"value_not_taken", {}, {"--sim", "send", "get-enroll-count", "5"}, 2, "get-enroll-count takes no value."},
    {"file_missing", {}, {"--sim", "send", "write-template", "3"}, 2, "write-template needs SLOT FILE."},
    {"image_row", {}, {"--sim", "send", "up-image"}, 2, "use kelvane-cli image FILE.png|FILE.bmp"},
    {"folder_row", {}, {"--sim", "send", "download-all-templates"}, 2, "use kelvane-cli restore DIR"},
    {"backup_row", {}, {"--sim", "send", "upload-all-templates"}, 2, "use kelvane-cli backup DIR"},
    {"clear_what", {}, {"--sim", "clear"}, 2, "clear needs SLOT | --all."},
    {"image_type", {}, {"--sim", "image", "{DIR}/f.jpg"}, 2, "The image file must end in .png or .bmp"},
    {"one_port_only", {}, {"--sim", "--port", "sim", "enroll", "3"}, 2, "enroll works on one port; 2 were given."},
    {"copy_with_port", {}, {"--sim", "copy", "--from", "sim", "--to", "sim"}, 2, "copy takes its ports from --from and --to only."},
    {"copy_onto_itself", {}, {"copy", "--from", "/dev/ttyS9", "--to", "ttyS9"}, 2, "ttyS9 is named twice"},
    {"state_files", {}, {"--sim", "--sim-state", "{DIR}/a", "--sim-state", "{DIR}/b", "info"}, 2, "More state files (2) than simulated modules (1)"},
    {"baud_option", {}, {"--baud", "1234", "--sim", "info"}, 2, "--baud"},
    {"no_subcommand", {}, {"--sim"}, 2, "A subcommand is required"},
    {"template_file_missing", {}, {"--sim", "send", "write-template", "3", "{DIR}/none.fpt"}, 4, "Fail to open the template file ! "},
};

INSTANTIATE_TEST_SUITE_P(Cli, InProcessTest, ::testing::ValuesIn(kInProcessRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// --json gives one object with the answer and both packets; progress stays off standard
// output; -v shows the packets on standard error; --log has every packet with a rising time
// stamp.
TEST(CliOutput, JsonVerboseAndPacketLog)
{
    TempFolder dir;
    // With --json the answer is one object on standard output. The progress texts still reach
    // standard error, as the last check of this block requires.
    const CliResult json = RunCli({"--json", "--sim", "enroll", "7"});
    ASSERT_EQ(json.code, 0) << json.err;
    const nlohmann::json doc = json.Json();
    ASSERT_TRUE(doc.is_object()) << json.out;
    EXPECT_EQ(doc["outcome"], "done");
    EXPECT_EQ(doc["dat"], 7);
    EXPECT_EQ(doc["exit_code"], 0);
    EXPECT_EQ(doc["command_packet"], "55aa03010200070000000000000000000000000000000c01");
    // Four progress answers for one enroll, the same four lines that the standard error check
    // below looks for.
    EXPECT_EQ(doc["progress"].size(), 4u);
    EXPECT_EQ(doc["progress"][0]["text"], "Input your finger");
    EXPECT_NE(json.err.find("Input your finger\nTwo More\nOne More\nRelease your finger\n"), std::string::npos);

    // -v writes each packet to standard error in hex, with "> " for sent and "< " for received.
    // --log writes them to a file as well.
    const CliResult verbose = RunCli({"-v", "--sim", "--log", dir / "packets.log", "send", "get-enroll-count"});
    ASSERT_EQ(verbose.code, 0) << verbose.err;
    EXPECT_EQ(verbose.out, "Result : Success\nEnroll Count : 0\n");
    EXPECT_NE(verbose.err.find("> 55aa28010000000000000000000000000000000000002801\n"
                               "< aa5528010400000000000000000000000000000000002c01\n"),
              std::string::npos) << verbose.err;
    const std::vector<std::uint8_t> bytes = ReadBytes(dir / "packets.log");
    std::istringstream log(std::string(bytes.begin(), bytes.end()));
    // A log line is a number, the port name sim, a direction and the packet as pairs of lowercase
    // hex digits. regex_match requires the whole line to fit.
    const std::regex line("([0-9]+) sim ([<>]) ((?:[0-9a-f]{2})+)");
    long last = -1;
    int sent = 0, received = 0;
    for (std::string text; std::getline(log, text);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text;
        // Greater or equal, because two packets may share a time stamp.
        EXPECT_GE(std::stol(match[1]), last);
        last = std::stol(match[1]);
        (match[2] == ">" ? sent : received)++;
    }
    EXPECT_EQ(sent, 5); // the four identification commands and the one sent
    EXPECT_EQ(received, 5);
}

// A parser error with --json still gives one JSON object, and the texts follow the locale.
TEST(CliOutput, UsageErrorAsJsonAndChineseTexts)
{
    // enroll without SLOT is a usage error, and with --json it still arrives as an object whose
    // error.kind is "usage".
    const CliResult json = RunCli({"--json", "--sim", "enroll"});
    EXPECT_EQ(json.code, 2);
    EXPECT_EQ(json.Json()["error"]["kind"], "usage") << json.out;

    // The second argument adds environment settings. For the successful send only a difference
    // from the English output is checked, not the words themselves.
    const CliResult chinese = RunCli({"--sim", "send", "get-enroll-count"}, {"LANG=zh_CN.UTF-8"});
    EXPECT_EQ(chinese.code, 0);
    const CliResult english = RunCli({"--sim", "send", "get-enroll-count"});
    EXPECT_NE(chinese.out, english.out);
    // For the refused image name the exact translated text must appear on standard error.
    const CliResult refused = RunCli({"--sim", "image", "x.gif"}, {"LANG=zh_CN.UTF-8"});
    EXPECT_NE(refused.err.find("图像文件名必须以 .png 或 .bmp 结尾"), std::string::npos) << refused.err;
}

// The image as the module sent it: the BMP byte for byte as the window writes it (grey
// palette, rows bottom-up, padded to 4 bytes), the PNG 8-bit grey with the same pixels.
TEST(CliImage, BmpAndPngHoldTheModulesImage)
{
    // 250 is not a multiple of 4, so each BMP row is padded from 250 up to 252 bytes.
    constexpr int kWidth = 250, kHeight = 97; // rows need padding in the BMP
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "5"});
    sim.Say("image 250 97");
    // The test expects the simulator's 250 x 97 image to hold exactly FingerImage(1, 250, 97).
    const std::vector<std::uint8_t> pixels = sim::SimulatedModule::FingerImage(1, kWidth, kHeight);

    ASSERT_EQ(sim.Run({"--port", sim.Link(), "image", dir / "f.bmp"}).code, 0);
    std::uint8_t header[BMP_PIXEL_OFFSET];
    BuildBmpHeader(header, kWidth, kHeight);
    std::vector<std::uint8_t> expected(header, header + sizeof header);
    // Builds the expected file by appending rows from the bottom one up, each followed by zero
    // bytes up to BmpStride.
    for (int y = kHeight - 1; y >= 0; --y) {
        expected.insert(expected.end(), pixels.begin() + y * kWidth, pixels.begin() + (y + 1) * kWidth);
        expected.resize(expected.size() + static_cast<std::size_t>(BmpStride(kWidth) - kWidth), 0);
    }
    // Compared byte for byte, header included.
    EXPECT_TRUE(ReadBytes(dir / "f.bmp") == expected);

    ASSERT_EQ(sim.Run({"--port", sim.Link(), "image", dir / "f.png"}).code, 0);
    const QImage png(QString::fromStdString(dir / "f.png"));
    // An 8-bit grey image has one byte per pixel, so each scan line can be compared directly with
    // a row of pixels.
    ASSERT_EQ(png.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(png.size(), QSize(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y)
        ASSERT_EQ(std::memcmp(png.constScanLine(y), pixels.data() + y * kWidth, kWidth), 0) << "row " << y;
    struct stat st{};
    ASSERT_EQ(stat((dir / "f.png").c_str(), &st), 0);
    // The saved image must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each progress answer is printed when it comes, while the module waits for the next finger.
TEST(CliProgress, EachAnswerIsPrintedAsItComes)
{
    TempFolder dir;
    // With the finger delay off, the simulator waits until a finger is placed. Each progress line
    // must therefore arrive before the next finger, which shows that the CLI prints answers
    // without holding them back.
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    // LANG=C keeps the English texts that the reads below compare against.
    Process cli(BuildProgram("kelvane-cli"), {"--port", sim.Link(), "enroll", "3"}, {"LANG=C"});
    EXPECT_EQ(cli.ReadLine(10000), "Input your finger");
    for (const char* next : {"Two More", "One More", "Release your finger"}) {
        ASSERT_EQ(sim.Say("finger 7"), "finger 7 placed");
        EXPECT_EQ(cli.ReadLine(10000), next);
    }
    // Once the process has exited, the last two lines are already written, so they are read with
    // no wait.
    EXPECT_EQ(cli.Wait(10000), 0) << cli.Err();
    EXPECT_EQ(cli.ReadLine(0), "Result : Success");
    EXPECT_EQ(cli.ReadLine(0), "Template No : 3");
}

// Texts that count: English says "1 template" and "2 templates", Chinese has one form for every
// number, in the results, the questions and the failures of backup, restore and clear.
#include <gtest/gtest.h>

#include "support/Processes.h"

using namespace clitest;

namespace {

// Checks that backup, restore and clear --all word their counts to suit the number, in English and
// under a Chinese locale. Each row enrolls slots into a simulated module through SimProcess, may
// back it up into {DIR}/b, then sends more simulator commands. It then runs the CLI once and looks
// for every expected string in the combined output. kChinese is the environment that a row passes
// to get the Chinese wording.
const std::vector<std::string> kChinese{"LANG=zh_CN.UTF-8"};

struct CountRow
{
    const char* name;
    std::vector<int> enrolled;         // slots holding a finger (finger = slot) before anything
    bool backUp;                       // backed up into {DIR}/b first
    std::vector<std::string> then;     // said to the module after that
    std::vector<std::string> args;     // after --port LINK; {DIR} replaced
    std::vector<std::string> env;
    std::vector<std::string> expected; // each in standard output or error
};

// Lets gtest print a row by its name alone when a parameterised test fails.
std::ostream& operator<<(std::ostream& out, const CountRow& row)
{
    return out << row.name;
}

class CountTest : public ::testing::TestWithParam<CountRow>
{
};

TEST_P(CountTest, WordedForTheNumber)
{
    const CountRow& row = GetParam();
    TempFolder dir;
    SimProcess sim(dir.Path(), "ttySIM");
    // The finger number equals the slot number, so every enrolled slot holds a different finger.
    for (const int slot : row.enrolled)
        sim.Say("enroll " + std::to_string(slot) + " " + std::to_string(slot));
    // ASSERT ends the test here, because the restore and question rows read {DIR}/b and would fail
    // for an unrelated reason if no backup exists.
    if (row.backUp) {
        ASSERT_EQ(sim.Run({"--port", sim.Link(), "backup", dir / "b"}).code, 0);
    }
    for (const std::string& command : row.then)
        sim.Say(command);
    std::vector<std::string> args{"--port", sim.Link()};
    // Only the exact arguments {DIR}/b and {DIR}/c are replaced with paths in the temporary
    // folder; every other argument passes through unchanged.
    for (const std::string& arg : row.args)
        args.push_back(arg == "{DIR}/b" ? dir / "b" : arg == "{DIR}/c" ? dir / "c" : arg);
    const CliResult result = sim.Run(args, row.env);
    // Output and error are searched together, so a message passes on either stream; a failure
    // prints the missing text and both streams.
    for (const std::string& expected : row.expected)
        EXPECT_NE((result.out + result.err).find(expected), std::string::npos)
            << expected << "\n" << result.out << result.err;
}

// Example, restore_two: slots 4 and 5 are backed up, then the module is cleared and slots 9 and 10
// are enrolled. The restore writes 2 templates, reads 2 back and removes 2 as the range 9-10. In
// question_two the module holds 1 and the backup 2, so both numbers are worded separately in one
// sentence. Rows without --yes expect the question instead of a result.
const CountRow kCountRows[] = {
    {"backup_one", {4}, false, {}, {"backup", "{DIR}/c"}, {}, {"1 template saved in "}},
    {"backup_two", {4, 5}, false, {}, {"backup", "{DIR}/c"}, {}, {"2 templates saved in "}},
    {"backup_one_zh", {4}, false, {}, {"backup", "{DIR}/c"}, kChinese, {"1 个模板已保存到 "}},
    {"restore_one",
     {4},
     true,
     {"clear", "enroll 9 9"},
     {"--yes", "restore", "--verify", "{DIR}/b"},
     {},
     {"1 template written from ", "1 template read back, equal to its file\n",
      "1 template the backup does not hold was removed (slot 9)\n"}},
    {"restore_two",
     {4, 5},
     true,
     {"clear", "enroll 9 9", "enroll 10 10"},
     {"--yes", "restore", "--verify", "{DIR}/b"},
     {},
     {"2 templates written from ", "2 templates read back, equal to their files\n",
      "2 templates the backup does not hold were removed (slots 9-10)\n"}},
    {"restore_one_zh",
     {4},
     true,
     {"clear", "enroll 9 9"},
     {"--yes", "restore", "--verify", "{DIR}/b"},
     kChinese,
     {"1 个模板已写入，来自 ", "1 个模板已读回，与其文件一致", "已删除 1 个备份中没有的模板（编号 9）"}},
    {"question_one", {4}, true, {}, {"restore", "{DIR}/b"}, {},
     {"the module holds 1 template; it is replaced by the 1 template of the backup. Go on?"}},
    {"question_two", {4, 5}, true, {"clear", "enroll 9 9"}, {"restore", "{DIR}/b"}, {},
     {"the module holds 1 template; it is replaced by the 2 templates of the backup. Go on?"}},
    {"question_zh", {4}, true, {}, {"restore", "{DIR}/b"}, kChinese,
     {"模块中有 1 个模板；它们将被备份中的 1 个模板替换。是否继续？"}},
    {"clear_all_one", {4}, false, {}, {"clear", "--all"}, {}, {"The module holds 1 template. Clear it?"}},
    {"clear_all_one_zh", {4}, false, {}, {"clear", "--all"}, kChinese, {"模块中有 1 个模板。全部清除吗？"}},
};

// The row name becomes the test name, for example Cli/CountTest.backup_one_zh.
INSTANTIATE_TEST_SUITE_P(Cli, CountTest, ::testing::ValuesIn(kCountRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The names file of store import: what the parser takes, and every line it refuses, by line.
#include <gtest/gtest.h>

#include "fleet/NamesFile.h"
#include "support/FleetTest.h"

using fleet::NameRow;
using fleet::NamesProblem;
using fleet::NamesProblemKind;

namespace {

// Finger numbers the parser gives: left-thumb 0, right-index 6, right-little 9.
constexpr int kLeftThumb = 0;
constexpr int kRightIndex = 6;
constexpr int kRightLittle = 9;

// One accepted file: a label, the text, and each row expected as line, slot, name and finger.
struct Taken
{
    const char* why;
    std::string text;
    std::vector<std::tuple<int, int, std::string, int>> rows; // line, slot, name, finger
};

class NamesTaken : public testing::TestWithParam<Taken>
{
};

// On a refusal the message shows the kind as a number and the line, so a failing case can be
// placed at once.
TEST_P(NamesTaken, GivesTheRowsAsWritten)
{
    const Taken& c = GetParam();
    std::vector<NameRow> rows;
    NamesProblem problem;
    ASSERT_TRUE(fleet::ParseNames(c.text, &rows, &problem)) << c.why << ": kind " << int(problem.kind)
                                                            << " line " << problem.line;
    ASSERT_EQ(rows.size(), c.rows.size()) << c.why;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [line, slot, name, finger] = c.rows[i];
        EXPECT_EQ(rows[i].line, line) << c.why;
        EXPECT_EQ(rows[i].slot, slot) << c.why;
        EXPECT_EQ(rows[i].name, name) << c.why;
        EXPECT_EQ(rows[i].finger, finger) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, NamesTaken,
    testing::Values(
        Taken{"plain rows", "1,Ada Lovelace,right-index\n17,Grace Hopper,left-thumb\n",
              {{1, 1, "Ada Lovelace", kRightIndex}, {2, 17, "Grace Hopper", kLeftThumb}}},
        Taken{"a header, CRLF, a byte order mark, no last line break",
              "\xEF\xBB\xBFslot,name,finger\r\n0003,Ada,Right-Little\r\n4,Grace,right index",
              {{2, 3, "Ada", kRightLittle}, {3, 4, "Grace", kRightIndex}}},
        Taken{"quotes with a comma and a doubled quote, spaces around fields, blank lines",
              "\n 5 , \"Lovelace, Ada \"\"AL\"\"\" , right-index \n\n",
              {{2, 5, "Lovelace, Ada \"AL\"", kRightIndex}}},
        Taken{"a name in other scripts", "9,\xE5\xBC\xA0\xE4\xB8\x89,left-thumb\n", {{1, 9, "\xE5\xBC\xA0\xE4\xB8\x89", kLeftThumb}}}));

// One refused file: a label, the text, the kind of problem and the line it should be reported on.
struct Refused
{
    const char* why;
    std::string text;
    NamesProblemKind kind;
    int line;
};

class NamesRefused : public testing::TestWithParam<Refused>
{
};

// A refusal takes no rows at all, not even the lines before the bad one.
TEST_P(NamesRefused, NamesTheLineAndTakesNothing)
{
    const Refused& c = GetParam();
    std::vector<NameRow> rows;
    NamesProblem problem;
    EXPECT_FALSE(fleet::ParseNames(c.text, &rows, &problem)) << c.why;
    EXPECT_TRUE(rows.empty()) << c.why;
    EXPECT_EQ(problem.kind, c.kind) << c.why;
    EXPECT_EQ(problem.line, c.line) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Files, NamesRefused,
    testing::Values(
        Refused{"a bell in a name", "1,Ada,right-index\n2,Gr\aace,left-thumb\n", NamesProblemKind::ControlByte, 2},
        Refused{"a tab", "1,Ada\t,right-index\n", NamesProblemKind::ControlByte, 1},
        Refused{"a carriage return inside a line", "1,Ada\rX,right-index\n", NamesProblemKind::ControlByte, 1},
        Refused{"a NUL byte", std::string("1,Ada\0,right-index\n", 19), NamesProblemKind::ControlByte, 1},
        Refused{"DEL", "1,Ada\x7f,right-index\n", NamesProblemKind::ControlByte, 1},
        Refused{"a C1 control in UTF-8", "1,Ada\xC2\x9B,right-index\n", NamesProblemKind::ControlByte, 1},
        Refused{"Latin-1, not UTF-8", "1,Ren\xE9,right-index\n", NamesProblemKind::NotUtf8, 1},
        Refused{"an overlong form", "1,\xC0\xAF,right-index\n", NamesProblemKind::NotUtf8, 1},
        Refused{"a surrogate", "1,\xED\xA0\x80,right-index\n", NamesProblemKind::NotUtf8, 1},
        Refused{"UTF-8 cut short at the end", "1,Ada,right-index\n2,\xE5\xBC", NamesProblemKind::NotUtf8, 2},
        Refused{"two fields", "slot,name,finger\n1,Ada\n", NamesProblemKind::FieldCount, 2},
        Refused{"four fields", "1,Ada,right-index,extra\n", NamesProblemKind::FieldCount, 1},
        Refused{"a quote never closed", "1,\"Ada,right-index\n", NamesProblemKind::Quotes, 1},
        Refused{"text after a closing quote", "1,\"Ada\"x,right-index\n", NamesProblemKind::Quotes, 1},
        Refused{"a quote inside a plain field", "1,Ad\"a,right-index\n", NamesProblemKind::Quotes, 1},
        Refused{"slot 0", "0,Ada,right-index\n", NamesProblemKind::Slot, 1},
        Refused{"slot beyond 65535", "65536,Ada,right-index\n", NamesProblemKind::Slot, 1},
        Refused{"a slot with a sign", "-1,Ada,right-index\n", NamesProblemKind::Slot, 1},
        Refused{"a slot in hex", "0x10,Ada,right-index\n", NamesProblemKind::Slot, 1},
        Refused{"an empty name", "1, ,right-index\n", NamesProblemKind::EmptyName, 1},
        Refused{"no such finger", "1,Ada,right-pinky\n", NamesProblemKind::Finger, 1},
        Refused{"a finger by number", "1,Ada,6\n", NamesProblemKind::Finger, 1},
        Refused{"a slot twice", "1,Ada,right-index\n\n1,Grace,left-thumb\n", NamesProblemKind::SlotTwice, 3},
        Refused{"a person's finger twice", "1,Ada,right-index\n2,Ada,Right Index\n", NamesProblemKind::FingerTwice, 2},
        Refused{"a header alone", "slot,name,finger\n", NamesProblemKind::Empty, 1},
        Refused{"nothing", "", NamesProblemKind::Empty, 0}));

// A repeated slot is described with the file, the line of the repeat and the line where the slot
// first appeared.
TEST(NamesProblemText, NamesTheFileTheLineAndTheFirstLineOfATwice)
{
    fleettest::UseEnglishTexts();
    std::vector<NameRow> rows;
    NamesProblem problem;
    ASSERT_FALSE(fleet::ParseNames("1,Ada,right-index\n2,Grace,left-thumb\n1,Edsger,left-index\n", &rows, &problem));
    EXPECT_EQ(fleet::DescribeNamesProblem("door1.csv", problem),
              "door1.csv, line 3: slot 1 is named already on line 1");
}

// A folder and a missing path are both Unreadable, and the description includes the path given.
TEST(NamesFile, AFolderOrAMissingFileIsUnreadable)
{
    fleettest::UseEnglishTexts();
    std::vector<NameRow> rows;
    NamesProblem problem;
    EXPECT_FALSE(fleet::ReadNamesFile("/tmp", &rows, &problem));
    EXPECT_EQ(problem.kind, NamesProblemKind::Unreadable);
    EXPECT_FALSE(fleet::ReadNamesFile("/nonexistent/names.csv", &rows, &problem));
    EXPECT_EQ(problem.kind, NamesProblemKind::Unreadable);
    EXPECT_NE(fleet::DescribeNamesProblem("/nonexistent/names.csv", problem).find("/nonexistent/names.csv"),
              std::string::npos);
}

} // namespace

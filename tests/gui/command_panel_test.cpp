// The command panel: the layout per command row, the two input checks, the hexadecimal dump
// and the command-packet view.
#include <gtest/gtest.h>

#include <cstring>

#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "support/DialogFixture.h"
#include "platform/StringTable.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"

namespace {

// ---- The layout per row.

enum class Input { On, Off, Keep, BaudList, ModeList };

// One side of the panel's file controls: the path box (1039 or 1043), its button (1002 or 1004)
// and its label (1050 or 1051), all checked together.
struct PathBox
{
    int labelId;   // string id of the label, 0 for empty
    int captionId; // string id the button caption must show, 0 for "not checked"
    bool enabled;  // path box and button
};

// What selecting one command row must leave on the panel; each entry of kPanelRows becomes one
// test instance named after its row.
struct PanelRow
{
    int row;
    int paramLabelId; // 0: empty
    // On and Off give a fixed enabled state for the edit 1003; Keep means the row leaves that edit
    // as the row before left it; BaudList and ModeList hide the edit and show list 1006 or 1007
    // instead.
    Input input;
    PathBox first;
    PathBox second;
};

// Empty label, caption not checked and both controls disabled, for rows that use no file.
constexpr PathBox kNoPath{0, 0, false};

// One entry per command row from 0 to 36, in row order. Captions 123 and 125 are the ones
// ButtonCaptionStaysAsTheLastRowSetIt reads as "Save..." and "Open...". Row 30 is the only row
// that enables both path sides.
constexpr PanelRow kPanelRows[] = {
    {0, 122, Input::On, kNoPath, kNoPath},
    {1, 0, Input::Off, kNoPath, kNoPath},
    {2, 0, Input::Off, kNoPath, kNoPath},
    {3, 122, Input::On, kNoPath, kNoPath},
    {4, 122, Input::On, kNoPath, kNoPath},
    {5, 122, Input::On, kNoPath, kNoPath},
    {6, 122, Input::On, kNoPath, kNoPath},
    {7, 0, Input::Off, kNoPath, kNoPath},
    {8, 0, Input::Off, kNoPath, kNoPath},
    {9, 0, Input::Off, kNoPath, kNoPath},
    {10, 122, Input::On, kNoPath, kNoPath},
    {11, 0, Input::Off, kNoPath, kNoPath},
    {12, 122, Input::On, {124, 123, false}, kNoPath},
    {13, 122, Input::Off, {126, 125, true}, kNoPath},
    {14, 127, Input::On, kNoPath, kNoPath},
    {15, 0, Input::Off, kNoPath, kNoPath},
    {16, 128, Input::On, kNoPath, kNoPath},
    {17, 0, Input::Off, kNoPath, kNoPath},
    {18, 129, Input::On, kNoPath, kNoPath},
    {19, 0, Input::Off, kNoPath, kNoPath},
    {20, 0, Input::Off, kNoPath, kNoPath},
    {21, 0, Input::Off, kNoPath, kNoPath},
    {22, 131, Input::BaudList, kNoPath, kNoPath},
    {23, 133, Input::On, kNoPath, kNoPath},
    {24, 0, Input::Off, kNoPath, kNoPath},
    {25, 0, Input::Off, kNoPath, kNoPath},
    {26, 0, Input::Off, kNoPath, kNoPath},
    {27, 0, Input::Off, {124, 123, false}, kNoPath},
    {28, 0, Input::Off, {124, 123, false}, kNoPath},
    {29, 0, Input::Off, {126, 125, true}, kNoPath},
    {30, 0, Input::Off, {126, 125, true}, {126, 125, true}},
    {31, 0, Input::Off, kNoPath, kNoPath},
    {32, 134, Input::ModeList, kNoPath, kNoPath},
    {33, 0, Input::Off, kNoPath, kNoPath},
    {34, 0, Input::Off, kNoPath, kNoPath},
    {35, 0, Input::Keep, {124, 123, true}, kNoPath},
    {36, 0, Input::Keep, {126, 125, true}, kNoPath},
};

// Id 0 maps to an empty QString, so a field with 0 expects an empty control rather than a loaded
// string.
QString TextOf(int stringId)
{
    return stringId ? LoadQString(stringId) : QString();
}

class PanelRowTest : public DialogFixture, public ::testing::WithParamInterface<PanelRow>
{
};

// Selects each row after a row that leaves other state behind, then checks the label, buttons,
// cleared views and the inputs this row sets up.
TEST_P(PanelRowTest, ShowsTheInputsOfTheRow)
{
    const PanelRow& expected = GetParam();
    ASSERT_TRUE(ConnectSimulator());

    // A row before it that leaves everything in the other state: a path box in use, the
    // parameter input typed into, and for the rows that keep the input, a known input state.
    for (bool inputBefore : {true, false}) {
        // Only Keep rows run twice, after row 0 (edit enabled) and after row 1 (edit disabled),
        // since only their result depends on the earlier state. Every other row runs once, after
        // row 0.
        if (expected.input != Input::Keep && !inputBefore)
            continue;
        ASSERT_TRUE(SelectCommand(inputBefore ? 0 : 1));
        if (inputBefore) {
            // Typed text the selected row must clear, as the empty Text(1003) and Param() checks
            // below expect.
            ASSERT_TRUE(TypeText(1003, QStringLiteral("77")));
        }
        // A leftover result that selecting the row must clear; RefreshWindow lets the window show
        // it first.
        Dlg().Result().SetText(QStringLiteral("old result"));
        Dlg().RefreshWindow();

        ASSERT_TRUE(SelectCommand(expected.row));
        SCOPED_TRACE(testing::Message() << "row " << expected.row << " after row "
                                        << (inputBefore ? 0 : 1));
        EXPECT_EQ(Dlg().Panel().SelectedRow(), expected.row);
        EXPECT_EQ(Text(1049), TextOf(expected.paramLabelId));
        EXPECT_TRUE(IsUsable(1009)) << "SEND";
        EXPECT_FALSE(IsEnabled(1005)) << "FP CANCEL";
        EXPECT_EQ(Text(1028), QString()) << "result view cleared";
        EXPECT_EQ(Dlg().Panel().Param(), QString());

        switch (expected.input) {
        case Input::On:
        case Input::Off:
        case Input::Keep: {
            // For Keep the expected state is that of the row before: enabled after row 0, disabled
            // after row 1.
            const bool on = expected.input == Input::Keep ? inputBefore : expected.input == Input::On;
            EXPECT_TRUE(IsShown(1003));
            EXPECT_EQ(IsEnabled(1003), on);
            EXPECT_EQ(Text(1003), QString());
            EXPECT_FALSE(IsShown(1006));
            EXPECT_FALSE(IsShown(1007));
            break;
        }
        case Input::BaudList:
            EXPECT_FALSE(IsShown(1003));
            EXPECT_TRUE(IsUsable(1006));
            // The baud list is expected at 19200 whatever the row before left or the connection
            // uses.
            EXPECT_EQ(Text(1006), QStringLiteral("19200"));
            EXPECT_FALSE(IsShown(1007));
            break;
        case Input::ModeList:
            EXPECT_FALSE(IsShown(1003));
            EXPECT_FALSE(IsShown(1006));
            EXPECT_TRUE(IsUsable(1007));
            // The mode list is expected at its first entry, shown as "Access Reader".
            EXPECT_EQ(Dlg().Panel().OperationModeList().GetCurSel(), 0);
            EXPECT_EQ(Text(1007), QStringLiteral("Access Reader"));
            break;
        }

        EXPECT_EQ(Text(1050), TextOf(expected.first.labelId));
        EXPECT_EQ(IsEnabled(1039), expected.first.enabled);
        EXPECT_EQ(IsEnabled(1002), expected.first.enabled);
        // A caption id of 0 skips the caption check, because rows that set no caption leave the
        // last one shown (see ButtonCaptionStaysAsTheLastRowSetIt).
        if (expected.first.captionId) {
            EXPECT_EQ(Text(1002), LoadQString(expected.first.captionId));
        }
        EXPECT_EQ(Text(1051), TextOf(expected.second.labelId));
        EXPECT_EQ(IsEnabled(1043), expected.second.enabled);
        EXPECT_EQ(IsEnabled(1004), expected.second.enabled);
        if (expected.second.captionId) {
            EXPECT_EQ(Text(1004), LoadQString(expected.second.captionId));
        }
        // Both path boxes are expected empty after every row switch, even on rows that enable
        // them.
        EXPECT_EQ(Text(1039), QString());
        EXPECT_EQ(Text(1043), QString());
    }
}

// The test name comes from the row number, for example "Row35", so a failing row can be found in
// the output.
INSTANTIATE_TEST_SUITE_P(AllRows, PanelRowTest, ::testing::ValuesIn(kPanelRows),
                         [](const auto& info) { return "Row" + std::to_string(info.param.row); });

using CommandPanelTest = DialogFixture;

// Rows without a caption of their own keep the one the last row set. Row 13 sets "Open...", row 0
// keeps it and only disables the button. Row 30 sets "Open..." on both buttons, then row 12
// changes only the first to "Save...".
TEST_F(CommandPanelTest, ButtonCaptionStaysAsTheLastRowSetIt)
{
    ASSERT_TRUE(ConnectSimulator());
    ASSERT_TRUE(SelectCommand(13)); // Open...
    ASSERT_TRUE(SelectCommand(0));  // sets no caption
    EXPECT_EQ(Text(1002), QStringLiteral("Open..."));
    EXPECT_FALSE(IsEnabled(1002));
    ASSERT_TRUE(SelectCommand(30));
    ASSERT_TRUE(SelectCommand(12));
    EXPECT_EQ(Text(1002), QStringLiteral("Save..."));
    EXPECT_EQ(Text(1004), QStringLiteral("Open..."));
}

// Selects row 30 first so that both path boxes and buttons are enabled. Disconnect must then
// disable them, swap the two groups of connection controls, drop the command selection and clear
// every label and packet field.
TEST_F(CommandPanelTest, DisconnectReturnsToTheIdleState)
{
    ASSERT_TRUE(ConnectSimulator());
    EXPECT_TRUE(IsUsable(1042));
    EXPECT_TRUE(IsUsable(1001));
    EXPECT_TRUE(IsUsable(1008));
    // While connected, 1000, 1040 and 1041 are expected unusable; after Disconnect they become
    // usable again.
    EXPECT_FALSE(IsUsable(1000));
    EXPECT_FALSE(IsUsable(1040));
    EXPECT_FALSE(IsUsable(1041));

    ASSERT_TRUE(SelectCommand(30));
    ASSERT_TRUE(Click(1001));
    for (int id : {1039, 1043, 1002, 1004, 1009, 1005, 1008, 1042, 1001, 1003})
        EXPECT_FALSE(IsEnabled(id)) << "control " << id;
    for (int id : {1000, 1040, 1041})
        EXPECT_TRUE(IsUsable(id)) << "control " << id;
    EXPECT_EQ(Dlg().Panel().CommandList().GetCurSel(), -1);
    for (int id : {1049, 1050, 1051, 1025, 1026, 1035, 1037, 1038, 1010, 1029, 1031, 1032, 1033,
                   1017})
        EXPECT_EQ(Text(id), QString()) << "control " << id;
    EXPECT_EQ(Text(1028), QStringLiteral("Device was disconnected."));
}

// ---- The checks.

struct CheckCase
{
    const char* input;
    int maxTemplateNo;
    // The id of the one warning expected, formatted with the maximum or with 5. An id of 0 means
    // the check passes and shows no message.
    int messageId; // 0: accepted
};

class TemplateNoCheckTest : public DialogFixture, public ::testing::WithParamInterface<CheckCase>
{
};

// Sets the session's maximum template number, puts the text in the parameter edit and runs the
// check. The return value must match acceptance. A rejection must give exactly one warning box,
// with the maximum formatted into its text.
TEST_P(TemplateNoCheckTest, AcceptsOrNamesTheRange)
{
    const CheckCase& c = GetParam();
    WindowSession().nMaxTemplateNo = c.maxTemplateNo;
    Dlg().Panel().SetParam(QString::fromUtf8(c.input));
    EXPECT_EQ(Dlg().CheckParam(ops::ParamKind::TemplateNo), c.messageId == 0);
    const auto messages = Ui().Messages();
    if (c.messageId == 0) {
        EXPECT_TRUE(messages.empty());
        return;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, FormatString(c.messageId, c.maxTemplateNo));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Tarnwick Demo Program"));
    EXPECT_EQ(messages[0].flags, MB_ICONWARNING);
}

// Empty, letters and a leading blank give 109. Numbers outside 1 to the maximum give 110. A
// leading number with trailing letters ("12ab") and leading zeros ("0012") are accepted. The 100
// and 101 cases show the bound follows nMaxTemplateNo rather than a fixed 3000.
INSTANTIATE_TEST_SUITE_P(
    Inputs, TemplateNoCheckTest,
    ::testing::Values(CheckCase{"", 3000, 109}, CheckCase{"abc", 3000, 109},
                      CheckCase{" 12", 3000, 109}, CheckCase{"0", 3000, 110},
                      CheckCase{"3001", 3000, 110}, CheckCase{"12345", 3000, 110},
                      CheckCase{"99999", 3000, 110}, CheckCase{"12ab", 3000, 0},
                      CheckCase{"0012", 3000, 0}, CheckCase{"3000", 3000, 0},
                      CheckCase{"1", 3000, 0}, CheckCase{"101", 100, 110},
                      CheckCase{"100", 100, 0}));

class SecurityLevelCheckTest : public DialogFixture, public ::testing::WithParamInterface<CheckCase>
{
};

// Only texts are compared here. Each rejection must give exactly one message, formatted with 5 as
// the upper bound.
TEST_P(SecurityLevelCheckTest, AcceptsOneToFive)
{
    const CheckCase& c = GetParam();
    Dlg().Panel().SetParam(QString::fromUtf8(c.input));
    EXPECT_EQ(Dlg().CheckParam(ops::ParamKind::SecurityLevel), c.messageId == 0);
    const QStringList texts = Ui().MessageTexts();
    if (c.messageId == 0) {
        EXPECT_TRUE(texts.isEmpty());
    } else {
        EXPECT_EQ(texts, QStringList{FormatString(c.messageId, 5)});
    }
}

// Only an empty edit gives 111. Letters ("a") give 112 like out-of-range numbers, unlike the
// template check, where "abc" gives the empty-input id.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SecurityLevelCheckTest,
    ::testing::Values(CheckCase{"", 0, 111}, CheckCase{"0", 0, 112}, CheckCase{"6", 0, 112},
                      CheckCase{"a", 0, 112}, CheckCase{"12", 0, 112}, CheckCase{"1", 0, 0},
                      CheckCase{"2", 0, 0}, CheckCase{"3", 0, 0}, CheckCase{"4", 0, 0},
                      CheckCase{"5", 0, 0}));

// ---- The dump and the packet view.

TEST(HexDumpTest, TenBytesAPerLineWithSevenBlanksBeforeEachFollowingLine)
{
    // Byte i holds i*11, so bytes 10 to 23 (0x6E to 0xFD) show where each new line starts, for
    // example byte 10 as "6E".
    std::uint8_t bytes[24];
    for (int i = 0; i < 24; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 11);
    // Each byte is two upper-case hex digits and two blanks. Every tenth byte is followed by
    // "\r\n" and seven blanks, and only when more bytes follow, so 10 bytes give no line break and
    // 24 bytes give two.
    EXPECT_EQ(CPacketViews::HexDump(bytes, 0), QString());
    EXPECT_EQ(CPacketViews::HexDump(bytes, 1), QStringLiteral("00  "));
    EXPECT_EQ(CPacketViews::HexDump(bytes, 10),
              QStringLiteral("00  0B  16  21  2C  37  42  4D  58  63  "));
    EXPECT_EQ(CPacketViews::HexDump(bytes, 11),
              QStringLiteral("00  0B  16  21  2C  37  42  4D  58  63  \r\n       6E  "));
    EXPECT_EQ(CPacketViews::HexDump(bytes, 24),
              QStringLiteral("00  0B  16  21  2C  37  42  4D  58  63  \r\n"
                             "       6E  79  84  8F  9A  A5  B0  BB  C6  D1  \r\n"
                             "       DC  E7  F2  FD  "));
}

// Builds a command packet with LEN 2 and data word 1 and adds its checksum. The view must show the
// data as "01  00  " (low byte first), the checksum as four hex digits, and a 24-byte dump (three
// lines).
TEST_F(CommandPanelTest, ShowsAVerifyPacket)
{
    InitPacketIn(WindowSession().packetBuf, CMD_VERIFY, true);
    SetWord(WindowSession().packetBuf, OFF_LEN, 2);
    SetWord(WindowSession().packetBuf, OFF_DAT, 1);
    const std::uint16_t cks = AddCheckSumTo(WindowSession().packetBuf, true);
    Dlg().Packets().ShowCommandPacket();
    EXPECT_EQ(Text(1035), QStringLiteral("0101"));
    EXPECT_EQ(Text(1037), QStringLiteral("01  00  "));
    EXPECT_EQ(Text(1038), QString::asprintf("%04X", cks));
    EXPECT_EQ(Dlg().Packets().Command().packet, CPacketViews::HexDump(WindowSession().packetBuf, 24));
    EXPECT_EQ(Dlg().Packets().Command().packet.count(QStringLiteral("\r\n")), 2);
}

// A data packet is shown by its LEN: 500 data bytes give a 508-byte dump, which is 51 lines of ten
// bytes. The checksum is read from the word at 506.
TEST_F(CommandPanelTest, ShowsADataPacketByItsLength)
{
    InitPacketIn(WindowSession().packetBuf, CMD_WRITE_TEMPLATE, false);
    SetWord(WindowSession().packetBuf, OFF_LEN, 500);
    for (int i = 0; i < 500; ++i)
        WindowSession().packetBuf[OFF_DAT + i] = static_cast<std::uint8_t>(i);
    AddCheckSumTo(WindowSession().packetBuf, false);
    Dlg().Packets().ShowCommandPacket();
    EXPECT_EQ(Dlg().Packets().Command().cks, QString::asprintf("%04X", GetWord(WindowSession().packetBuf, 506)));
    EXPECT_EQ(Dlg().Packets().Command().packet, CPacketViews::HexDump(WindowSession().packetBuf, 508));
    EXPECT_EQ(Dlg().Packets().Command().packet.count(QStringLiteral("\r\n")) + 1, 51);

    // A command packet is always 24 bytes with CKS at 22, whatever LEN says.
    InitPacketIn(WindowSession().packetBuf, CMD_VERIFY, true);
    SetWord(WindowSession().packetBuf, OFF_LEN, 30);
    SetWord(WindowSession().packetBuf, OFF_CKS_FIXED, 0xBEEF);
    Dlg().Packets().ShowCommandPacket();
    EXPECT_EQ(Dlg().Packets().Command().cks, QStringLiteral("BEEF"));
    EXPECT_EQ(Dlg().Packets().Command().packet, CPacketViews::HexDump(WindowSession().packetBuf, 24));
}

// With LEN 0xFFFF the dump stops at PACKET_BUF_SIZE bytes; the expected line count is that size
// divided by ten, rounded up.
TEST_F(CommandPanelTest, ADamagedLengthCannotMakeTheViewReadPastTheBuffer)
{
    InitPacketIn(WindowSession().packetBuf, CMD_WRITE_TEMPLATE, false);
    SetWord(WindowSession().packetBuf, OFF_LEN, 0xFFFF);
    Dlg().Packets().ShowCommandPacket();
    const int lines = Dlg().Packets().Command().packet.count(QStringLiteral("\r\n")) + 1;
    EXPECT_EQ(lines, static_cast<int>((PACKET_BUF_SIZE + 9) / 10));
    // Zeroes the session's shared packet buffer so the damaged length is not left behind.
    std::memset(WindowSession().packetBuf, 0, PACKET_BUF_SIZE);
}

} // namespace

// The command table: every command the host sends has words for its answers, a wait that
// agrees with the exchange's, and a name the command line finds it by.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "ops/Answer.h"
#include "ops/AnswerFields.h"
#include "ops/Catalog.h"
#include "ops/Describe.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace {

// Collects pointers to every row of g_Catalog followed by every row of g_UnlistedCommands, so the
// per-row tests below cover both tables; the pointers refer to the tables' own rows, not copies.
std::vector<const ops::CatalogRow*> EveryRow()
{
    std::vector<const ops::CatalogRow*> rows;
    for (const ops::CatalogRow& row : ops::g_Catalog)
        rows.push_back(&row);
    for (const ops::CatalogRow& row : ops::g_UnlistedCommands)
        rows.push_back(&row);
    return rows;
}

// Builds an answer with wDat2 fixed at 1 and a response of CMD_PACKET_SIZE zero bytes, so anything
// read from the response sees zeros; the fields test overrides wDat2 and, for Get Device Name,
// fills the response itself.
ops::Answer SampleAnswer(std::uint16_t code, ops::Outcome outcome, std::uint16_t dat)
{
    ops::Answer answer;
    answer.outcome = outcome;
    answer.wCode = code;
    answer.wDat = dat;
    answer.wDat2 = 1;
    answer.response.assign(CMD_PACKET_SIZE, 0);
    return answer;
}

} // namespace

// Every text of the string table stands in as its id; no id (0) stays empty.
class OpsCatalogWords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Positive ids give "text <id>", e.g. id 12 gives "text 12"; negative ids, like 0, give an
        // empty text, so a description built from a missing id shows up as empty.
        SetStringLookup([](int id) { return id > 0 ? "text " + std::to_string(id) : std::string(); });
    }
    // Clears the lookup so tests outside this fixture do not keep these texts.
    void TearDown() override { SetStringLookup(nullptr); }
};

// For each module command (host procedure rows are skipped), Done answers with DAT 0 and 1 must
// have some text, and a Refused answer carrying RESULT_TIME_OUT must begin with the fail text
// followed by the time-out message.
TEST_F(OpsCatalogWords, EveryAnswerOfTheModuleHasWords)
{
    const std::string fail = LoadStr(IDS_RESULT_FAIL);
    for (const ops::CatalogRow* row : EveryRow()) {
        SCOPED_TRACE(row->szName);
        if (ops::IsHostProcedure(row->phase))
            continue;
        for (const std::uint16_t dat : {0, 1})
            EXPECT_FALSE(ops::DescribeAnswer(SampleAnswer(row->wCode, ops::Outcome::Done, dat)).empty())
                << "dat " << dat;
        const auto refused = SampleAnswer(row->wCode, ops::Outcome::Refused, RESULT_TIME_OUT);
        // rfind with position 0 only looks for a match starting at the first character, so this is
        // a starts-with check: a result of 0 passes, and npos or any other position fails.
        EXPECT_EQ(ops::DescribeAnswer(refused).rfind(fail + GetErrorMessage(RESULT_TIME_OUT), 0), 0u);
    }
}

// Each module row's wait must equal GetWaitClass for its code with the false argument; host
// procedure rows are skipped.
TEST(OpsCatalog, WaitAgreesWithTheExchange)
{
    for (const ops::CatalogRow* row : EveryRow()) {
        SCOPED_TRACE(row->szName);
        if (!ops::IsHostProcedure(row->phase)) {
            EXPECT_EQ(row->wait, GetWaitClass(row->wCode, false));
        }
    }
}

// Listed rows must have unique names (insert's second is false on a duplicate) and a string id,
// and must be found both by name and by their code written in decimal, e.g. code 5 by "5",
// yielding the table's own row. Unlisted rows must not be found either way, yet CommandRowOfCode
// still returns them.
TEST(OpsCatalog, TheCommandLineFindsEveryListRowAndNoOther)
{
    std::set<std::string> names;
    for (const ops::CatalogRow& row : ops::g_Catalog) {
        SCOPED_TRACE(row.szName);
        EXPECT_TRUE(names.insert(row.szName).second);
        EXPECT_NE(row.nStringId, 0);
        EXPECT_EQ(ops::FindCatalogRow(row.szName), &row);
        EXPECT_EQ(ops::FindCatalogRow(std::to_string(row.wCode)), &row);
        // The panel labels exactly the rows whose inputs take a value.
        const bool takesValue = row.panel == ops::PanelInputs::TypedParam ||
                                row.panel == ops::PanelInputs::BaudList ||
                                row.panel == ops::PanelInputs::OperationModeList ||
                                row.panel == ops::PanelInputs::SlotAndSaveFile ||
                                row.panel == ops::PanelInputs::OpenFileThenSlot;
        // A parameter label id is present exactly when the panel is one of the five value-taking
        // kinds; a label on any other panel, or none on these, fails.
        EXPECT_EQ(row.nParamLabelId != 0, takesValue);
    }
    for (const ops::CatalogRow& row : ops::g_UnlistedCommands) {
        SCOPED_TRACE(row.szName);
        EXPECT_EQ(ops::FindCatalogRow(row.szName), nullptr);
        EXPECT_EQ(ops::FindCatalogRow(std::to_string(row.wCode)), nullptr);
        EXPECT_EQ(ops::CommandRowOfCode(row.wCode), &row);
    }
}

// kelvane-cli's send runs every row but the image and the whole-database transfers, whose rows
// name the sub-command that runs them.
TEST(OpsCatalog, SendNamesTheSubcommandOfEveryRowItDoesNotRun)
{
    // A row names a sub-command exactly when its phase is Image or a host procedure; every other
    // row must leave szSubcommand null.
    for (const ops::CatalogRow& row : ops::g_Catalog) {
        SCOPED_TRACE(row.szName);
        const bool ownSubcommand = row.phase == ops::DataPhase::Image || ops::IsHostProcedure(row.phase);
        EXPECT_EQ(row.szSubcommand != nullptr, ownSubcommand);
    }
}

// The named facts of an answer (the command line's --json keys), by the kind of facts a
// command's answer carries: the names, their kinds and values, and their order.
namespace {

// Joins the fields as name=value with single spaces: numbers in decimal, flags as true or false,
// text in double quotes. An empty list renders as "", which the cases use for answers with no
// facts.
std::string Rendered(const std::vector<ops::AnswerField>& fields)
{
    std::string text;
    for (const ops::AnswerField& field : fields) {
        text += text.empty() ? "" : " ";
        text += field.name + "=";
        switch (field.kind) {
        case ops::AnswerField::Kind::Number: text += std::to_string(field.number); break;
        case ops::AnswerField::Kind::Flag: text += field.flag ? "true" : "false"; break;
        case ops::AnswerField::Kind::Text: text += "\"" + field.text + "\""; break;
        }
    }
    return text;
}

// One case: name labels the instance, code, outcome, dat and dat2 build the answer, and fields is
// the expected rendering.
struct FieldsCase
{
    const char* name;
    std::uint16_t code;
    ops::Outcome outcome;
    std::uint16_t dat, dat2;
    const char* fields;
};

using O = ops::Outcome;

// Worked values the cases fix: Set Security Level's DAT 0x0104 renders 4 and Set Finger Time Out's
// 0x0A3C renders 60 (0x3C), while Get Device ID's 0x0101 renders whole as 257; firmware 0x0501
// renders "1.5"; baud index 5 gives 115200, and index 8 gives no field. Refusals add result_code
// in decimal (0x12 gives 18). A "downloaded" progress DAT, Unsupported and Communication outcomes
// give no fields at all.
const FieldsCase kFieldsCases[] = {
    {"Enrolled", CMD_ENROLL, O::Done, 5, 0, "template_no=5"},
    {"EnrolledOnce", CMD_ENROLL_ONE_TIME, O::Done, 6, 0, "template_no=6"},
    {"Changed", CMD_CHANGE_TEMPLATE, O::Done, 7, 0, "template_no=7"},
    {"Cleared", CMD_CLEAR_TEMPLATE, O::Done, 8, 0, "template_no=8"},
    {"TemplateRead", CMD_READ_TEMPLATE, O::Done, 9, 0, "template_no=9"},
    {"TemplateWritten", CMD_WRITE_TEMPLATE, O::Done, 10, 0, "template_no=10"},
    {"Verified", CMD_VERIFY, O::Done, 5, 0, "matched=true template_no=5"},
    {"Identified", CMD_IDENTIFY, O::Done, 300, 0, "matched=true template_no=300"},
    {"IdentifiedFree", CMD_IDENTIFY_FREE, O::Done, 4, 0, "matched=true template_no=4"},
    {"FeatureVerified", CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, O::Done, 0, 0, "matched=true"},
    {"FeatureIdentified", CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, O::Done, 2, 0, "matched=true"},
    {"FeaturesDownloadedNoVerdictYet", CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, O::Done,
     PROGRESS_DOWNLOADED, 0, ""},
    {"NotVerified", CMD_VERIFY, O::Refused, RESULT_VERIFY_NG, 0, "matched=false result_code=17"},
    {"FeatureNotIdentified", CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, O::Refused, 0x12, 0,
     "matched=false result_code=18"},
    {"DuplicateFinger", CMD_ENROLL, O::Refused, RESULT_DUPLICATED_ID, 12, "result_code=25 duplicate_template_no=12"},
    {"SettingRefused", CMD_SET_DEVICE_ID, O::Refused, 0x14, 0, "result_code=20"},
    {"EnrolledInRam", CMD_ENROLL_AND_STORE_IN_RAM, O::Done, 0, 0, ""},
    {"ClearedAll", CMD_CLEAR_ALL_TEMPLATE, O::Done, 40, 0, "cleared_count=40"},
    {"EmptyId", CMD_GET_EMPTY_ID, O::Done, 11, 0, "empty_id=11"},
    {"EnrollCount", CMD_GET_ENROLL_COUNT, O::Done, 3, 0, "enroll_count=3"},
    {"SlotEnrolled", CMD_GET_TEMPLATE_STATUS, O::Done, 1, 0, "enrolled=true"},
    {"SlotEmpty", CMD_GET_TEMPLATE_STATUS, O::Done, 0, 0, "enrolled=false"},
    {"Broken", CMD_GET_BROKEN_TEMPLATE, O::Done, 2, 17, "broken_count=2 first_broken_id=17"},
    {"SecurityLevelSet", CMD_SET_SECURITY_LEVEL, O::Done, 0x0104, 0, "security_level=4"},
    {"SecurityLevel", CMD_GET_SECURITY_LEVEL, O::Done, 3, 0, "security_level=3"},
    {"FingerTimeOutSet", CMD_SET_FINGER_TIME_OUT, O::Done, 0x0A3C, 0, "finger_timeout=60"},
    {"FingerTimeOut", CMD_GET_FINGER_TIME_OUT, O::Done, 5, 0, "finger_timeout=5"},
    {"DeviceIdSet", CMD_SET_DEVICE_ID, O::Done, 254, 0, "device_id=254"},
    {"DeviceId", CMD_GET_DEVICE_ID, O::Done, 0x0101, 0, "device_id=257"},
    {"FwVersion", CMD_GET_FW_VERSION, O::Done, 0x0501, 0, "fw_version=\"1.5\""},
    {"FingerOn", CMD_FINGER_DETECT, O::Done, 1, 0, "finger_detected=true"},
    {"FingerOff", CMD_FINGER_DETECT, O::Done, 0, 0, "finger_detected=false"},
    {"BaudRate", CMD_SET_BAUDRATE, O::Done, 5, 0, "baud_rate=115200"},
    {"BaudRateOutsideTheList", CMD_SET_BAUDRATE, O::Done, 8, 0, ""},
    {"DuplicationCheckOn", CMD_SET_DUPLICATION_CHECK, O::Done, 1, 0, "duplication_check=true"},
    {"DuplicationCheckOff", CMD_GET_DUPLICATION_CHECK, O::Done, 0, 0, "duplication_check=false"},
    {"AccessReader", CMD_SET_OPERATION_MODE, O::Done, 1, 0, "operation_mode=\"access_reader\""},
    {"CommandMode", CMD_GET_OPERATION_MODE, O::Done, 2, 0, "operation_mode=\"command\""},
    {"UnknownMode", CMD_GET_OPERATION_MODE, O::Done, 9, 0, "operation_mode=\"unknown\""},
    {"DeviceName", CMD_GET_DEVICE_NAME, O::Done, 0, 0, "device_name=\"KT06\""},
    {"Standby", CMD_ENTER_STANDBY_MODE, O::Done, 0, 0, ""},
    {"EnrollData", CMD_GET_ENROLL_DATA, O::Done, 498, 0, ""},
    {"FeatureData", CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, O::Done, 498, 0, ""},
    {"Image", CMD_UP_IMAGE, O::Done, 0, 0, ""},
    {"Connected", CMD_TEST_CONNECTION, O::Done, 0, 0, ""},
    {"Led", CMD_SLED_CONTROL, O::Done, 1, 0, ""},
    {"Cancel", CMD_FP_CANCEL, O::Done, 0, 0, ""},
    {"NotSupported", CMD_GET_ENROLL_COUNT, O::Unsupported, 3, 0, ""},
    {"NoValidAnswer", CMD_VERIFY, O::Communication, 5, 0, ""},
};

class OpsAnswerFields : public ::testing::TestWithParam<FieldsCase> {};

} // namespace

// SampleAnswer sets wDat2 to 1; each case then replaces it with its own dat2, e.g. 17 for
// first_broken_id.
TEST_P(OpsAnswerFields, NameTheAnswersFacts)
{
    const FieldsCase& c = GetParam();
    ops::Answer answer = SampleAnswer(c.code, c.outcome, c.dat);
    answer.wDat2 = c.dat2;
    // The device name is read from the response packet: LEN is set to 6 and the four name bytes
    // are copied at the response data offset, giving device_name="KT06".
    if (c.code == CMD_GET_DEVICE_NAME) {
        SetWord(answer.response.data(), OFF_LEN, 2 + 4);
        std::copy_n("KT06", 4, answer.response.begin() + OFF_RESP_DAT);
    }
    EXPECT_EQ(Rendered(ops::AnswerFields(answer)), c.fields);
}

// Names each instance after its case, e.g. Cases/OpsAnswerFields.NameTheAnswersFacts/Enrolled.
INSTANTIATE_TEST_SUITE_P(Cases, OpsAnswerFields, ::testing::ValuesIn(kFieldsCases),
                         [](const auto& info) { return std::string(info.param.name); });


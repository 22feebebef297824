// The command table: every command the host sends has words for its answers, a wait that
// agrees with the exchange's, and a name the command line finds it by.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ops/Answer.h"
#include "ops/Catalog.h"
#include "ops/Describe.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace {

std::vector<const ops::CatalogRow*> EveryRow()
{
    std::vector<const ops::CatalogRow*> rows;
    for (const ops::CatalogRow& row : ops::g_Catalog)
        rows.push_back(&row);
    for (const ops::CatalogRow& row : ops::g_UnlistedCommands)
        rows.push_back(&row);
    return rows;
}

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
        SetStringLookup([](int id) { return id > 0 ? "text " + std::to_string(id) : std::string(); });
    }
    void TearDown() override { SetStringLookup(nullptr); }
};

TEST_F(OpsCatalogWords, EveryAnswerOfTheModuleHasWords)
{
    const std::string fail = LoadStr(IDS_RESULT_FAIL);
    for (const ops::CatalogRow* row : EveryRow()) {
        SCOPED_TRACE(row->szName);
        if (row->phase == ops::DataPhase::HostProcedure)
            continue;
        for (const std::uint16_t dat : {0, 1})
            EXPECT_FALSE(ops::DescribeAnswer(SampleAnswer(row->wCode, ops::Outcome::Done, dat)).empty())
                << "dat " << dat;
        const auto refused = SampleAnswer(row->wCode, ops::Outcome::Refused, RESULT_TIME_OUT);
        EXPECT_EQ(ops::DescribeAnswer(refused).rfind(fail + GetErrorMessage(RESULT_TIME_OUT), 0), 0u);
    }
}

TEST(OpsCatalog, WaitAgreesWithTheExchange)
{
    for (const ops::CatalogRow* row : EveryRow()) {
        SCOPED_TRACE(row->szName);
        if (row->phase != ops::DataPhase::HostProcedure) {
            EXPECT_EQ(row->wait, GetWaitClass(row->wCode, false));
        }
    }
}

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
        EXPECT_EQ(row.nParamLabelId != 0, takesValue);
    }
    for (const ops::CatalogRow& row : ops::g_UnlistedCommands) {
        SCOPED_TRACE(row.szName);
        EXPECT_EQ(ops::FindCatalogRow(row.szName), nullptr);
        EXPECT_EQ(ops::FindCatalogRow(std::to_string(row.wCode)), nullptr);
        EXPECT_EQ(ops::CommandRowOfCode(row.wCode), &row);
    }
}

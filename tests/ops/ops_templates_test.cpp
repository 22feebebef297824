// Template transfers on a session: read and write per model, the records that are refused
// before anything is sent, and the two commands that match downloaded features.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "ops/Command.h"
#include "ops/TemplateSize.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "support/OpsModule.h"

using namespace opstest;
using ops::Outcome;
using ops::TemplateRecord;

namespace {

struct ModelRow
{
    const char* name;
    std::size_t record;    // the host's record: template size + 2
    int writePackets;      // data packets of a Write Template (498-byte slices on a PLX model)
};

const ModelRow MODELS[] = {
    {"KT06", 498, 1},
    {"PLX340T", 19970, 41},
};

class OpsTemplates : public testing::TestWithParam<ModelRow>
{
};

} // namespace

TEST_P(OpsTemplates, ReadThenWriteCopiesTheTemplateIntoAnotherSlot)
{
    OpsModule m(GetParam().name);
    ASSERT_TRUE(m.Connect());
    m.Fill({3});
    const std::vector<std::uint8_t> kept = m.module.TemplateAt(3);

    TemplateRecord record;
    const ops::Answer read = ops::ReadTemplate(m.session, 3, &record);
    ASSERT_EQ(read.outcome, Outcome::Done) << read.reason;
    ASSERT_EQ(record.size(), GetParam().record);
    EXPECT_EQ(ops::RecordSize(m.session), GetParam().record);
    // What the module keeps opens the record (a PLX model keeps 2 bytes less than the host files).
    ASSERT_LE(kept.size(), record.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), record.begin()));

    m.module.ClearPacketLog();
    const ops::Answer written = ops::WriteTemplate(m.session, 5, record);
    ASSERT_EQ(written.outcome, Outcome::Done) << written.reason;
    EXPECT_EQ(written.wDat, 5);
    EXPECT_EQ(m.module.TemplateAt(5), kept);

    int packets = 0;
    for (const auto& p : m.module.ReceivedPackets()) {
        if (p.prefix != PREFIX_CMD_DATA)
            continue;
        ++packets;
        EXPECT_EQ(p.len, 500);
        EXPECT_EQ(p.Word(OFF_DAT), 5) << "every data packet is led by the template number";
    }
    EXPECT_EQ(packets, GetParam().writePackets);
    EXPECT_TRUE(m.LineIsClean());
}

INSTANTIATE_TEST_SUITE_P(Models, OpsTemplates, testing::ValuesIn(MODELS),
                         [](const auto& info) { return std::string(info.param.name); });

// A record the model cannot take goes out neither as a command nor as data.
TEST(OpsTemplateRefusals, RecordsTheModelCannotTakeAreNotSent)
{
    struct Row
    {
        const char* model;
        std::size_t length;
    };
    const Row rows[] = {
        {"KT06", 0},       // empty
        {"KT06", 497},     // one byte short of the record
        {"KT06", 20481},   // longer than the template buffer
        {"PLX340T", 2},    // no template byte at all
        {"PLX340T", 20480}, // its 498-byte slices would read past the template buffer
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.model) + ", " + std::to_string(row.length) + " bytes");
        OpsModule m(row.model);
        ASSERT_TRUE(m.Connect());
        const int sizeBefore = m.session.nTemplateSize;
        m.module.ClearPacketLog();
        const ops::Answer answer = ops::WriteTemplate(m.session, 1, TemplateRecord(row.length, 0x5A));
        EXPECT_EQ(answer.outcome, Outcome::Refused);
        EXPECT_EQ(answer.wDat, RESULT_INVALID_PARAMETER);
        EXPECT_TRUE(answer.command.empty());
        EXPECT_TRUE(m.module.ReceivedPackets().empty());
        EXPECT_EQ(m.session.nTemplateSize, sizeBefore) << "a refused record leaves the size in force";
        EXPECT_TRUE(m.module.TemplateAt(1).empty());
    }
}

TEST(OpsTemplateRefusals, ModuleRefusalsCarryTheModulesReasonAndLeaveTheLineClean)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.Fill({2});

    TemplateRecord record(7, 0x11);
    const ops::Answer read = ops::ReadTemplate(m.session, 9, &record);
    EXPECT_EQ(read.outcome, Outcome::Refused);
    EXPECT_EQ(read.wDat, RESULT_TEMPLATE_EMPTY);
    EXPECT_EQ(record, TemplateRecord(7, 0x11)) << "no record on a refusal";
    EXPECT_TRUE(m.LineIsClean());

    const ops::Answer written = ops::WriteTemplate(m.session, 2, m.module.TemplateAt(2));
    EXPECT_EQ(written.outcome, Outcome::Refused);
    EXPECT_EQ(written.wDat, RESULT_TEMPLATE_EXISTS);
    EXPECT_TRUE(m.LineIsClean());

    // The PLX models lack the downloaded-feature commands: nothing is sent.
    OpsModule plx("PLX290");
    ASSERT_TRUE(plx.Connect());
    plx.module.ClearPacketLog();
    const TemplateRecord plxRecord(ops::RecordSize(plx.session), 0x22);
    EXPECT_EQ(ops::VerifyDownloadedFeature(plx.session, plxRecord, nullptr).outcome, Outcome::Unsupported);
    EXPECT_EQ(ops::IdentifyDownloadedFeature(plx.session, plxRecord, plxRecord, nullptr).outcome,
              Outcome::Unsupported);
    EXPECT_TRUE(plx.module.ReceivedPackets().empty());
}

// The automatic finger is finger 1: its feature data verifies, another finger's does not, and
// Identify names the record that holds it after its "downloaded" answer.
TEST(OpsDownloadedFeature, FeatureDataOfTheCapturedFingerMatches)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());

    TemplateRecord feature;
    const ops::Answer captured = ops::GetFeatureData(m.session, &feature, nullptr);
    ASSERT_EQ(captured.outcome, Outcome::Done) << captured.reason;
    EXPECT_EQ(feature, m.module.FingerTemplate(1));

    int accepted = 0;
    const auto count = [&](const ops::Answer&) { ++accepted; return true; };
    EXPECT_EQ(ops::VerifyDownloadedFeature(m.session, feature, count).outcome, Outcome::Done);
    EXPECT_EQ(accepted, 1) << "the module's acceptance before the finger wait";
    const ops::Answer other = ops::VerifyDownloadedFeature(m.session, m.module.FingerTemplate(2), nullptr);
    EXPECT_EQ(other.outcome, Outcome::Refused);
    EXPECT_EQ(other.wDat, RESULT_VERIFY_NG);

    std::vector<std::uint16_t> seen;
    const ops::Answer identified = ops::IdentifyDownloadedFeature(
        m.session, m.module.FingerTemplate(2), feature, [&](const ops::Answer& a) {
            seen.push_back(a.wDat);
            return true;
        });
    ASSERT_EQ(identified.outcome, Outcome::Done) << identified.reason;
    EXPECT_EQ(identified.wDat, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1] & 0xFF, PROGRESS_DOWNLOADED);
    EXPECT_TRUE(m.LineIsClean());
}

// FP CANCEL from another thread ends the finger wait with the module's "cancelled", and the
// cancel's own answer does not stay on the line for the next command.
TEST(OpsDownloadedFeature, CancelEndsTheFingerWaitAndLeavesTheLineClean)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.module.SetAutoFinger(-1);

    ops::Answer answer;
    std::thread verify([&] {
        answer = ops::VerifyDownloadedFeature(m.session, m.module.FingerTemplate(1), nullptr);
    });
    ASSERT_TRUE(m.module.WaitForFingerWait(5000));
    ASSERT_TRUE(ops::CancelCommand(m.session));
    verify.join();
    EXPECT_EQ(answer.outcome, Outcome::Refused);
    EXPECT_EQ(answer.wDat & 0xFF, RESULT_CANCELLED);
    EXPECT_TRUE(m.LineIsClean());
}

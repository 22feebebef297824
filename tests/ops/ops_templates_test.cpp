// Template transfers on a session: read and write per model, the records that are refused
// before anything is sent, and the two commands that match downloaded features.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "gui/support/ScriptedPort.h"
#include "ops/Command.h"
#include "ops/TemplateSize.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"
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

// The hooks see the command packet and the first data packet in the packet buffer before they
// go out, as the module then receives them; a PLX model's later slices pass no hook.
TEST_P(OpsTemplates, HooksSeeEachPacketBeforeItGoesOut)
{
    OpsModule m(GetParam().name);
    ASSERT_TRUE(m.Connect());
    m.Fill({3});
    m.module.ClearPacketLog();

    std::vector<std::vector<std::uint8_t>> shown;
    const auto showPacket = [&](std::uint16_t code, std::uint16_t prefix) {
        const std::uint8_t* packet = m.session.packetBuf;
        EXPECT_EQ(GetWord(packet, OFF_PREFIX), prefix);
        EXPECT_EQ(m.Received(code, prefix), 0) << "shown after it went out";
        const std::size_t size =
            prefix == PREFIX_CMD ? CMD_PACKET_SIZE : GetWord(packet, OFF_LEN) + 8u;
        shown.emplace_back(packet, packet + size);
    };

    TemplateRecord record;
    ops::TransferHooks readHooks;
    readHooks.onCommand = [&] { showPacket(CMD_READ_TEMPLATE, PREFIX_CMD); };
    readHooks.onFirstData = [&] { ADD_FAILURE() << "Read Template sends no data"; };
    ASSERT_EQ(ops::ReadTemplate(m.session, 3, &record, readHooks).outcome, Outcome::Done);

    ops::TransferHooks writeHooks;
    writeHooks.onCommand = [&] { showPacket(CMD_WRITE_TEMPLATE, PREFIX_CMD); };
    writeHooks.onFirstData = [&] { showPacket(CMD_WRITE_TEMPLATE, PREFIX_CMD_DATA); };
    ASSERT_EQ(ops::WriteTemplate(m.session, 5, record, writeHooks).outcome, Outcome::Done);

    const auto received = m.module.ReceivedPackets();
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(shown[0], received[0].bytes);
    EXPECT_EQ(shown[1], received[1].bytes);
    EXPECT_EQ(shown[2], received[2].bytes);
    EXPECT_EQ(received.size(), 2u + GetParam().writePackets);
}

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

// Answers the simulated module never gives, judged as the window's handlers judge them: the
// first answer announces the size by the model's rule (a KT63A's Read Template always 496), a
// size the buffers cannot hold is refused with the rest of the transfer dropped, a DAT that
// reads like a progress value is a size like any other, and a RET word whose low byte alone
// is 0 ends the transfer as a refusal.
TEST(OpsTemplateAnswers, FirstAnswerIsJudgedByTheWindowsRules)
{
    using namespace datatest;
    struct Row
    {
        const char* name;
        const char* model;
        std::uint16_t code;
        std::vector<std::uint8_t> first; // the module's first answer
        Outcome outcome;
        std::uint16_t ret;        // for a refusal
        std::uint16_t dat;        // for a refusal
        int sizeAfter;            // the session's template size afterwards
    };
    std::vector<std::uint8_t> highRet = SuccessAnswer(CMD_READ_TEMPLATE, 500);
    SetWord(highRet.data(), OFF_RET, 0x0100);
    highRet = Sealed(highRet);
    const Row rows[] = {
        {"Kt63aTakes496", "KT63A", CMD_READ_TEMPLATE, SuccessAnswer(CMD_READ_TEMPLATE, 1004),
         Outcome::Done, 0, 0, 496},
        {"SizeBeyondTheBuffer", "KT06", CMD_READ_TEMPLATE, SuccessAnswer(CMD_READ_TEMPLATE, 20484),
         Outcome::Refused, 1, RESULT_INVALID_PARAMETER, 400},
        {"ProgressValueIsASize", "KT06", CMD_GET_FEATURE_DATA_OF_CAPTURED_FP,
         SuccessAnswer(CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, PROGRESS_INPUT_FINGER), Outcome::Refused,
         1, RESULT_INVALID_PARAMETER, 400},
        {"RetHighByte", "KT06", CMD_READ_TEMPLATE, highRet, Outcome::Refused, 0x0100, 500, 400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedPort port;
        port.Queue(row.first);
        port.Queue(DataAnswer(row.code, 498, 0x5A)); // the record's data phase
        ModuleSession session(port);
        session.strDeviceName = row.model;
        session.nTemplateSize = 400;

        TemplateRecord record(3, 0x11);
        int progress = 0;
        const ops::Answer answer =
            row.code == CMD_READ_TEMPLATE
                ? ops::ReadTemplate(session, 1, &record)
                : ops::GetFeatureData(session, &record, [&](const ops::Answer&) {
                      ++progress;
                      return true;
                  });
        EXPECT_EQ(answer.outcome, row.outcome);
        EXPECT_EQ(session.nTemplateSize, row.sizeAfter);
        EXPECT_EQ(progress, 0);
        if (row.outcome == Outcome::Done) {
            EXPECT_EQ(record.size(), 498u);
            EXPECT_EQ(port.Unread(), 0u);
            continue;
        }
        EXPECT_EQ(answer.wRet, row.ret);
        EXPECT_EQ(answer.wDat, row.dat);
        EXPECT_EQ(record, TemplateRecord(3, 0x11)) << "no record on a refusal";
        if (row.dat == RESULT_INVALID_PARAMETER) {
            EXPECT_EQ(port.Unread(), 0u) << "the refused transfer's data is dropped";
        }
    }
}

// The window's worker steps build their data packets with BuildFirstDataPacket: Verify's record
// alone, Identify's and Write Template's led by a word, a PLX Write Template's first slice; the
// record also stands in the template buffer for the later packets.
TEST(OpsTemplatePackets, FirstDataPacketByCommandAndModel)
{
    struct Row
    {
        const char* model;
        std::uint16_t code;
        std::size_t record;
        std::uint16_t index;
        std::uint16_t len;      // LEN of the packet
        std::size_t leadBytes;  // bytes before the record in DAT
    };
    const Row rows[] = {
        {"KT06", CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, 498, 9, 498, 0},
        {"KT06", CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, 498, 2, 500, 2},
        {"KT06", CMD_WRITE_TEMPLATE, 498, 7, 500, 2},
        {"PLX340T", CMD_WRITE_TEMPLATE, 19970, 3, 500, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.model) + " " + std::to_string(row.code));
        datatest::ScriptedPort port;
        ModuleSession session(port);
        session.strDeviceName = row.model;
        std::vector<std::uint8_t> record(row.record);
        for (std::size_t i = 0; i < record.size(); ++i)
            record[i] = static_cast<std::uint8_t>(i * 7 + 1);

        ops::BuildFirstDataPacket(session, row.code, record.data(), record.size(), row.index);
        const std::uint8_t* packet = session.packetBuf;
        EXPECT_EQ(GetWord(packet, OFF_PREFIX), PREFIX_CMD_DATA);
        EXPECT_EQ(GetWord(packet, OFF_CMD), row.code);
        ASSERT_EQ(GetWord(packet, OFF_LEN), row.len);
        if (row.leadBytes > 0) {
            EXPECT_EQ(GetWord(packet, OFF_DAT), row.index);
        }
        const std::size_t carried = row.len - row.leadBytes;
        EXPECT_TRUE(std::equal(record.begin(), record.begin() + static_cast<long>(carried),
                               packet + OFF_DAT + row.leadBytes));
        EXPECT_EQ(GetWord(packet, OFF_DAT + row.len), GetCheckSumOf(packet, false));
        EXPECT_TRUE(std::equal(record.begin(), record.end(), session.templateBuf));
    }
}

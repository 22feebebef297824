// Data phases per model: what the host's receive and send loops make of the module's packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "support/SimHost.h"

using namespace simtest;
using sim::PacketRecord;

namespace {

constexpr std::uint8_t STALE = 0xEE; // what HostSession().templateBuf held before a transfer

class SimDataPhase : public testing::TestWithParam<ModelCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Connect());
        std::memset(HostSession().templateBuf, STALE, sizeof HostSession().templateBuf);
    }

    int Size() const { return GetParam().templateSize; }
    // What the module keeps and sends: the template alone on a PLX model, else 2 bytes more.
    std::size_t Record() const { return static_cast<std::size_t>(Size()) + (GetParam().plx ? 0 : 2); }
    // Data packets of a template transfer: the PLX templates need several 4 KB packets.
    std::size_t Packets() const
    {
        const std::string name = GetParam().name;
        return name == "PLX340T" ? 5 : name == "PLX290" ? 3 : 1;
    }
    // The host's record as the dialog files it: HostSession().nTemplateSize + 2 bytes of its buffer.
    static std::vector<std::uint8_t> HostRecord()
    {
        return {HostSession().templateBuf, HostSession().templateBuf + HostSession().nTemplateSize + 2};
    }
    // A module record as a template file holds it: on a PLX model with 2 more bytes.
    std::vector<std::uint8_t> AsFile(std::vector<std::uint8_t> record) const
    {
        record.resize(static_cast<std::size_t>(Size()) + 2, 0xA7);
        return record;
    }

    std::vector<PacketRecord> Sent(std::uint16_t prefix) const
    {
        std::vector<PacketRecord> result;
        for (const auto& p : host.module.SentPackets())
            if (p.prefix == prefix)
                result.push_back(p);
        return result;
    }
    std::vector<PacketRecord> Received(std::uint16_t prefix) const
    {
        std::vector<PacketRecord> result;
        for (const auto& p : host.module.ReceivedPackets())
            if (p.prefix == prefix)
                result.push_back(p);
        return result;
    }

    // Write Template of a template file as the dialog does it: announce HostSession().nTemplateSize + 2,
    // then the data packets led by the template number (498-byte slices of LEN 500 on a PLX
    // model).
    bool WriteTemplate(int slot, const std::vector<std::uint8_t>& record)
    {
        HostSession().nTemplateSize = static_cast<int>(record.size()) - 2;
        if (!host.Command(CMD_WRITE_TEMPLATE, HostSession().nTemplateSize + 2) || !SimHost::Current().ok)
            return false;
        InitPacketIn(HostSession().packetBuf, CMD_WRITE_TEMPLATE, false);
        const std::size_t first = HostSession().IsPlx() ? 498 : record.size();
        SetWord(HostSession().packetBuf, OFF_LEN, static_cast<std::uint16_t>(first + 2));
        SetWord(HostSession().packetBuf, OFF_DAT, static_cast<std::uint16_t>(slot));
        std::memcpy(HostSession().packetBuf + 8, record.data(), first);
        AddCheckSumTo(HostSession().packetBuf, false);
        std::memcpy(HostSession().templateBuf, record.data(), record.size());
        return SendDataPacket(HostSession(), CMD_WRITE_TEMPLATE);
    }

    SimHost host{SimHost::Quick(GetParam().name)};
};

} // namespace

TEST_P(SimDataPhase, ReadTemplateArrivesWholeAndEndsWithTheLastPacket)
{
    host.module.EnrollFinger(3, 9);
    const auto record = host.module.TemplateAt(3);
    ASSERT_EQ(record.size(), Record());
    host.module.ClearPacketLog();

    ASSERT_TRUE(host.Command(CMD_READ_TEMPLATE, 3));
    ASSERT_TRUE(SimHost::Current().ok);
    // The host's count rule adds 2 per packet after the first: it ends at the template size.
    EXPECT_EQ(SimHost::Current().dat, Size() + 4 - 2 * (static_cast<int>(Packets()) - 1));
    HostSession().nTemplateSize = SimHost::Current().dat - 4;
    ASSERT_TRUE(ReceiveDataAck(HostSession(), CMD_READ_TEMPLATE));
    EXPECT_EQ(SimHost::Current().ok, true);
    EXPECT_EQ(HostSession().nTemplateSize, Size());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), HostSession().templateBuf));

    const auto data = Sent(PREFIX_RCM_DATA);
    ASSERT_EQ(data.size(), Packets());
    std::size_t carried = 0;
    for (const auto& p : data) {
        EXPECT_LE(p.len, MAX_DATA_PACKET_LEN);
        EXPECT_EQ(p.Word(8), 3); // every packet names the template
        carried += p.len - 4u;
    }
    EXPECT_EQ(carried, Record()); // no padding
    if (GetParam().plx) {
        // The last 2 bytes of the host's record are not the module's: its buffer keeps them.
        EXPECT_EQ(HostSession().templateBuf[Size()], STALE);
        EXPECT_EQ(HostSession().templateBuf[Size() + 1], STALE);
    }
    // The host stopped reading exactly at the module's last packet.
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
    EXPECT_TRUE(host.Messages().empty());
}

TEST_P(SimDataPhase, ATemplateReadSavedWrittenAndReadAgainIsTheSame)
{
    host.module.EnrollFinger(3, 9);
    ASSERT_TRUE(host.Command(CMD_READ_TEMPLATE, 3));
    HostSession().nTemplateSize = SimHost::Current().dat - 4;
    ASSERT_TRUE(ReceiveDataAck(HostSession(), CMD_READ_TEMPLATE));
    const auto saved = HostRecord(); // what the dialog saves to a file
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(Size()) + 2);
    ASSERT_TRUE(WriteTemplate(4, saved));
    EXPECT_EQ(SimHost::Current(), Ok(4));
    EXPECT_EQ(host.module.TemplateAt(4), host.module.TemplateAt(3));

    std::memset(HostSession().templateBuf, STALE, sizeof HostSession().templateBuf);
    ASSERT_TRUE(host.Command(CMD_READ_TEMPLATE, 4));
    HostSession().nTemplateSize = SimHost::Current().dat - 4;
    ASSERT_TRUE(ReceiveDataAck(HostSession(), CMD_READ_TEMPLATE));
    const auto again = HostRecord();
    ASSERT_EQ(again.size(), saved.size());
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + static_cast<long>(Record()), again.begin()));
}

TEST_P(SimDataPhase, WriteTemplateArrivesInTheHostsSlices)
{
    const auto record = host.module.FingerTemplate(4);
    ASSERT_EQ(record.size(), Record());
    host.module.ClearPacketLog();
    ASSERT_TRUE(WriteTemplate(17, AsFile(record)));
    EXPECT_EQ(SimHost::Rcm(), CMD_WRITE_TEMPLATE);
    EXPECT_EQ(GetWord(HostSession().packetBuf, OFF_PREFIX), PREFIX_RCM_DATA);
    EXPECT_EQ(SimHost::Current(), Ok(17));
    EXPECT_EQ(host.module.TemplateAt(17), record);

    const auto data = Received(PREFIX_CMD_DATA);
    if (GetParam().plx) {
        ASSERT_EQ(data.size(), static_cast<std::size_t>((Size() + 497) / 498)); // 41 for PLX340T
        for (const auto& p : data) {
            EXPECT_EQ(p.len, 500);
            EXPECT_EQ(p.Word(6), 17);
        }
    } else {
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].len, Size() + 4);
    }
}

TEST_P(SimDataPhase, EnrollDataIsTheEnrolledFingersRecord)
{
    host.module.SetAutoFinger(5, 6);
    ASSERT_TRUE(host.Command(CMD_ENROLL_AND_STORE_IN_RAM));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(ReceiveAck(HostSession(), CMD_ENROLL_AND_STORE_IN_RAM));
    ASSERT_EQ(SimHost::Current(), Ok(0));

    ASSERT_TRUE(host.Command(CMD_GET_ENROLL_DATA));
    ASSERT_TRUE(SimHost::Current().ok);
    EXPECT_EQ(SimHost::Current().dat, Size() + 2 - 2 * (static_cast<int>(Packets()) - 1));
    HostSession().nTemplateSize = SimHost::Current().dat - 2;
    ASSERT_TRUE(ReceiveDataAck(HostSession(), CMD_GET_ENROLL_DATA));
    EXPECT_EQ(HostSession().nTemplateSize, Size());
    const auto expected = host.module.FingerTemplate(6);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), HostSession().templateBuf));
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
}

TEST_P(SimDataPhase, FeatureDataIsTheCapturedFingersRecord)
{
    host.module.SetAutoFinger(5, 7);
    ASSERT_TRUE(host.Command(CMD_GET_FEATURE_DATA_OF_CAPTURED_FP));
    ASSERT_TRUE(SimHost::Current().ok);
    EXPECT_EQ(SimHost::Current().dat, Size() + 2 - 2 * (static_cast<int>(Packets()) - 1));
    HostSession().nTemplateSize = SimHost::Current().dat - 2;
    ASSERT_TRUE(ReceiveDataAck(HostSession(), CMD_GET_FEATURE_DATA_OF_CAPTURED_FP));
    EXPECT_EQ(HostSession().nTemplateSize, Size());
    const auto expected = host.module.FingerTemplate(7);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), HostSession().templateBuf));
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
}

TEST_P(SimDataPhase, DownloadedFeaturesOrUnsupportedOnPlx)
{
    const auto mine = host.module.FingerTemplate(5);
    const auto other = host.module.FingerTemplate(6);
    HostSession().nTemplateSize = Size();
    if (GetParam().plx) {
        for (std::uint16_t code : {CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP,
                                   CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP}) {
            EXPECT_FALSE(host.Command(code, Size() + 2));
            EXPECT_EQ(SimHost::Rcm(), CMD_UNSUPPORTED);
        }
        return;
    }

    // Verify: one data packet with the record from offset 6, then the captured finger's verdict.
    for (int finger : {5, 6}) {
        SCOPED_TRACE(finger);
        host.module.SetAutoFinger(5, finger);
        ASSERT_TRUE(host.Command(CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, Size() + 2));
        ASSERT_TRUE(SimHost::Current().ok);
        InitPacketIn(HostSession().packetBuf, CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, false);
        SetWord(HostSession().packetBuf, OFF_LEN, static_cast<std::uint16_t>(Record()));
        std::memcpy(HostSession().packetBuf + 6, mine.data(), mine.size());
        AddCheckSumTo(HostSession().packetBuf, false);
        std::memcpy(HostSession().templateBuf, mine.data(), mine.size());
        ASSERT_TRUE(SendDataPacket(HostSession(), CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP));
        EXPECT_EQ(SimHost::Rcm(), CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP);
        EXPECT_EQ(SimHost::Current().ok, finger == 5);
        if (finger != 5) {
            EXPECT_EQ(SimHost::Current(), Fail(RESULT_VERIFY_NG));
        }
    }

    // Identify: two data packets, each answered; the second by 0xA1, or by the verdict when a
    // finger already lies on the sensor. After 0xA1 the verdict follows the next capture (the
    // automatic finger 6, the first feature).
    auto sendFeature = [&](std::uint16_t index, const std::vector<std::uint8_t>& record) {
        InitPacketIn(HostSession().packetBuf, CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, false);
        SetWord(HostSession().packetBuf, OFF_LEN, static_cast<std::uint16_t>(Record() + 2));
        SetWord(HostSession().packetBuf, OFF_DAT, index);
        std::memcpy(HostSession().packetBuf + 8, record.data(), record.size());
        AddCheckSumTo(HostSession().packetBuf, false);
        std::memcpy(HostSession().templateBuf, record.data(), record.size());
        return SendDataPacket(HostSession(), CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP);
    };
    for (bool fingerOnSensor : {false, true}) {
        SCOPED_TRACE(fingerOnSensor);
        ASSERT_TRUE(host.Command(CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, Size() + 2));
        ASSERT_TRUE(SimHost::Current().ok);
        ASSERT_TRUE(sendFeature(1, other));
        EXPECT_EQ(SimHost::Current(), Ok(1));
        if (fingerOnSensor)
            host.module.PlaceFinger(5);
        ASSERT_TRUE(sendFeature(2, mine));
        EXPECT_EQ(SimHost::Current(), fingerOnSensor ? Ok(2) : Ok(PROGRESS_DOWNLOADED));
        if (!fingerOnSensor) {
            ASSERT_TRUE(ReceiveDataAck(HostSession(), CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP));
            EXPECT_EQ(SimHost::Current(), Ok(1));
        }
    }
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
}

INSTANTIATE_TEST_SUITE_P(Models, SimDataPhase, testing::ValuesIn(MODELS),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                             return std::string(info.param.name);
                         });

// Refusals of Write Template do not depend on the model.
TEST(SimWriteTemplate, Refusals)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    host.module.EnrollFinger(2, 1);
    const auto record = host.module.FingerTemplate(3);
    auto write = [&](int slot, const std::vector<std::uint8_t>& rec) {
        HostSession().nTemplateSize = 496;
        if (!host.Command(CMD_WRITE_TEMPLATE, 498))
            return Answer{};
        InitPacketIn(HostSession().packetBuf, CMD_WRITE_TEMPLATE, false);
        SetWord(HostSession().packetBuf, OFF_LEN, 500);
        SetWord(HostSession().packetBuf, OFF_DAT, static_cast<std::uint16_t>(slot));
        std::memcpy(HostSession().packetBuf + 8, rec.data(), 498);
        AddCheckSumTo(HostSession().packetBuf, false);
        std::memcpy(HostSession().templateBuf, rec.data(), 498);
        EXPECT_TRUE(SendDataPacket(HostSession(), CMD_WRITE_TEMPLATE));
        return SimHost::Current();
    };
    EXPECT_EQ(write(2, record), Fail(RESULT_TEMPLATE_EXISTS));
    EXPECT_EQ(write(0, record), Fail(RESULT_INVALID_TEMPLATE_NO));
    EXPECT_EQ(write(3001, record), Fail(RESULT_INVALID_TEMPLATE_NO));
    ASSERT_TRUE(host.Command(CMD_SET_DUPLICATION_CHECK, 1));
    EXPECT_EQ(write(9, host.module.FingerTemplate(1)), Fail(RESULT_DUPLICATED_ID, 2));
    // A record shorter than the model's is refused before any data is sent.
    ASSERT_TRUE(host.Command(CMD_WRITE_TEMPLATE, 400));
    EXPECT_EQ(SimHost::Current(), Fail(RESULT_INVALID_PARAMETER));
    EXPECT_EQ(write(9, record), Ok(9));
    EXPECT_EQ(host.module.TemplateAt(9), record);
}

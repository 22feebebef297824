// FP CANCEL: the waiting command answers 0x41 first, then the cancel is answered; a cancelled
// data phase ends with a response data packet under the cancel's code.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "support/SimHost.h"

using namespace simtest;

namespace {

using Setup = void (*)(SimHost&);

// One command to cancel. setup runs before the command is sent, and before lists the answers
// expected ahead of the final Fail(RESULT_CANCELLED).
struct CancelCase
{
    const char* what;
    std::uint16_t code;
    int param;
    Setup setup;
    std::vector<Answer> before; // answers that come before the module waits for the finger
};

const Answer INPUT = Ok(PROGRESS_INPUT_FINGER);
const Answer TWO = Ok(PROGRESS_TWO_MORE);

void Nothing(SimHost&) {}
// With the first capture already satisfied, enroll answers INPUT and then TWO, and only then waits
// for a second finger. That is why this case expects two answers before the cancel.
void FingerForTheFirstCapture(SimHost& h) { h.module.PlaceFinger(1); }

const CancelCase CANCEL_CASES[] = {
    {"verify", CMD_VERIFY, 1, Nothing, {}},
    {"identify", CMD_IDENTIFY, -1, Nothing, {}},
    {"identify free", CMD_IDENTIFY_FREE, -1, Nothing, {}},
    {"enroll", CMD_ENROLL, 2, Nothing, {INPUT}},
    {"enroll at the second capture", CMD_ENROLL, 2, FingerForTheFirstCapture, {INPUT, TWO}},
    {"enroll one time", CMD_ENROLL_ONE_TIME, 2, Nothing, {}},
    {"change template", CMD_CHANGE_TEMPLATE, 1, Nothing, {INPUT}},
    {"enroll and store in RAM", CMD_ENROLL_AND_STORE_IN_RAM, -1, Nothing, {INPUT}},
    {"get feature data", CMD_GET_FEATURE_DATA_OF_CAPTURED_FP, -1, Nothing, {}},
    {"up image", CMD_UP_IMAGE, -1, Nothing, {}},
};

sim::ModuleOptions ManualFingers()
{
    sim::ModuleOptions options = SimHost::Quick();
    // -1 switches off automatic fingers. Combined with a finger timeout of 0, the module keeps
    // waiting until the cancel arrives.
    options.fingerDelayMs = -1;
    return options;
}

// Writes FP CANCEL once the module waits for a finger, as the dialog's cancel thread does
// while its worker waits in a read.
class Canceller
{
public:
    // The thread starts inside the initializer list. It can safely write m_written because
    // m_written is declared before m_thread and is therefore already initialized.
    explicit Canceller(SimHost& host)
        : m_thread([&host, this] {
              // If the module does not start waiting within the limit, no cancel is written and
              // Join returns false.
              if (host.module.WaitForFingerWait(10000))
                  m_written = host.WriteCancel();
          })
    {
    }
    // Joining here means an ASSERT that leaves the test early never destroys a joinable
    // std::thread, which would call std::terminate.
    ~Canceller() { Join(); }
    bool Join()
    {
        if (m_thread.joinable())
            m_thread.join();
        // m_written is read only after the join, so it does not race with the thread.
        return m_written;
    }

private:
    bool m_written = false;
    std::thread m_thread;
};

class SimCancel : public testing::TestWithParam<CancelCase>
{
};

} // namespace

TEST_P(SimCancel, WaitingCommandAnswersCancelledThenTheCancelIsAnswered)
{
    const CancelCase& c = GetParam();
    SimHost host(ManualFingers());
    ASSERT_TRUE(host.Connect());
    host.SetFingerTimeOut(0); // the module would wait for ever
    host.module.EnrollFinger(1, 1);
    c.setup(host);
    Canceller canceller(host);
    // The loop reads before.size() + 1 responses. Step 0 sends the command and later steps only
    // read. For "enroll at the second capture" the responses are INPUT, TWO and then
    // Fail(RESULT_CANCELLED).
    for (std::size_t i = 0; i <= c.before.size(); ++i) {
        ASSERT_TRUE(i == 0 ? host.Command(c.code, c.param) : ReceiveAck(HostSession(), c.code));
        EXPECT_EQ(SimHost::Rcm(), c.code);
        EXPECT_EQ(SimHost::Current(), i < c.before.size() ? c.before[i] : Fail(RESULT_CANCELLED));
    }
    ASSERT_TRUE(canceller.Join());
    // The cancel's own answer arrives only after the waiting command has answered.
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_FP_CANCEL));
    EXPECT_EQ(SimHost::Current(), Ok(0));
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
}

INSTANTIATE_TEST_SUITE_P(Commands, SimCancel, testing::ValuesIn(CANCEL_CASES),
                         [](const testing::TestParamInfo<CancelCase>& info) {
                             // Parameter names may contain only alphanumerics and underscores, so
                             // "enroll at the second capture" becomes
                             // "enroll_at_the_second_capture".
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(SimCancelDataPhase, VerifyDownloadedEndsUnderTheCancelsCode)
{
    SimHost host(ManualFingers());
    ASSERT_TRUE(host.Connect());
    host.SetFingerTimeOut(0);
    const auto record = host.module.FingerTemplate(5);
    ASSERT_TRUE(host.Command(CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, 498));
    // The data packet is built by hand: header, a length word of 498, the record at offset 6, then
    // the checksum.
    InitPacketIn(HostSession().packetBuf, CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, false);
    SetWord(HostSession().packetBuf, OFF_LEN, 498);
    std::memcpy(HostSession().packetBuf + 6, record.data(), 498);
    AddCheckSumTo(HostSession().packetBuf, false);
    std::memcpy(HostSession().templateBuf, record.data(), 498);
    Canceller canceller(host);
    // The module waits for a finger after taking the data, so the answer to this data packet is
    // the cancelled one. It carries the data prefix but the cancel's code.
    ASSERT_TRUE(SendDataPacket(HostSession(), CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP));
    EXPECT_EQ(GetWord(HostSession().packetBuf, OFF_PREFIX), PREFIX_RCM_DATA);
    EXPECT_EQ(SimHost::Rcm(), CMD_FP_CANCEL);
    EXPECT_TRUE(CheckPacket(HostSession().packetBuf, PREFIX_RCM_DATA, CMD_FP_CANCEL));
    EXPECT_EQ(SimHost::Current(), Fail(RESULT_CANCELLED));
    EXPECT_EQ(host.Messages(), std::vector<std::string>{"Cancelled."});
    ASSERT_TRUE(canceller.Join());
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_FP_CANCEL));
    EXPECT_EQ(SimHost::Current(), Ok(0));
}

TEST(SimCancelDataPhase, ImageStreamStopsAtTheCancel)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.SetBaudRate(57600));
    host.module.SetPacing(true); // 149 packets would take 13 s: the cancel comes long before
    ASSERT_TRUE(host.Command(CMD_UP_IMAGE));
    ASSERT_TRUE(SimHost::Current().ok);
    // Three image packets arrive before the cancel is written, so the stream is already running
    // when it is cut.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ReceiveDataAck(HostSession(), CMD_UP_IMAGE));
        ASSERT_EQ(SimHost::Rcm(), CMD_UP_IMAGE);
    }
    ASSERT_TRUE(host.WriteCancel());
    int imagePackets = 3;
    // Packets already on their way may still arrive under the image code. The 149 cap stops the
    // loop if the cancel is ignored.
    while (SimHost::Rcm() == CMD_UP_IMAGE && imagePackets < 149) {
        ASSERT_TRUE(ReceiveDataAck(HostSession(), CMD_UP_IMAGE));
        imagePackets += SimHost::Rcm() == CMD_UP_IMAGE;
    }
    EXPECT_EQ(SimHost::Rcm(), CMD_FP_CANCEL);
    EXPECT_LT(imagePackets, 10);
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_FP_CANCEL));
    EXPECT_EQ(SimHost::Current(), Ok(0));
}

TEST(SimCancelDataPhase, CancelInsteadOfTemplateData)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.Command(CMD_WRITE_TEMPLATE, 498));
    ASSERT_TRUE(SimHost::Current().ok);
    // The cancel is sent instead of the expected template data packet. The module then ends the
    // data phase with a data response under the cancel's code, answers the cancel, and stores
    // nothing.
    ASSERT_TRUE(host.WriteCancel());
    ASSERT_TRUE(ReceiveDataAck(HostSession(), CMD_WRITE_TEMPLATE));
    EXPECT_EQ(SimHost::Rcm(), CMD_FP_CANCEL);
    ASSERT_TRUE(ReceiveAck(HostSession(), CMD_FP_CANCEL));
    EXPECT_EQ(SimHost::Current(), Ok(0));
    EXPECT_EQ(host.module.EnrolledCount(), 0);
}

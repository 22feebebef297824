// Injected faults, each in the phase it is armed for, as the host's exchange meets them; after
// each, the host disconnects and reconnects as the dialog does, and the module serves again.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "support/SimHost.h"

using namespace simtest;
using sim::FaultKind;
using sim::FaultPhase;
using sim::FaultSpec;

namespace {

using Scenario = bool (*)(SimHost&); // the host's exchanges; true when all of them passed

// Scenario for most command-phase rows: a single Get Enroll Count exchange whose result is just
// what Command returns, so a fault the host detects in the answer makes it false.
bool GetEnrollCount(SimHost& h)
{
    return h.Command(CMD_GET_ENROLL_COUNT);
}

// Scenario of the silent-module row: one Test Connection exchange with no data phase behind it.
bool TestConnection(SimHost& h)
{
    return h.Command(CMD_TEST_CONNECTION);
}

// Scenario for template-data faults: finger 9 is enrolled into slot 3 so the read has a record to
// send, then the command answer and the data phase are read in that order.
bool ReadTemplate(SimHost& h)
{
    h.module.EnrollFinger(3, 9);
    // A command the module answered with a failure ends the scenario before any data phase is
    // read.
    if (!h.Command(CMD_READ_TEMPLATE, 3) || !SimHost::Current().ok)
        return false;
    // The size the data phase is read against is the answer's DAT less 4, set on the session
    // before ReceiveDataAck is called on it.
    HostSession().nTemplateSize = SimHost::Current().dat - 4;
    return ReceiveDataAck(HostSession(), CMD_READ_TEMPLATE);
}

// Scenario for the silent data-phase row: a 1 s finger time-out is set first, and the feature
// data's size is the answer's DAT less 2 rather than less 4 as for a template.
bool FeatureDataWithin1s(SimHost& h)
{
    h.SetFingerTimeOut(1);
    if (!h.Command(CMD_GET_FEATURE_DATA_OF_CAPTURED_FP) || !SimHost::Current().ok)
        return false;
    HostSession().nTemplateSize = SimHost::Current().dat - 2;
    return ReceiveDataAck(HostSession(), CMD_GET_FEATURE_DATA_OF_CAPTURED_FP);
}

// Scenario for image faults: counts down 256 x 288 = 73728 pixel bytes, each data packet bringing
// LEN less 2 of them; with packets of 498 such bytes, 148 full ones leave 24 for the 149th, as the
// image test expects.
bool UpImage(SimHost& h)
{
    if (!h.Command(CMD_UP_IMAGE) || !SimHost::Current().ok)
        return false;
    std::size_t left = 256u * 288u;
    while (left > 0) {
        // LEN under 2 is refused before the subtraction, since Len() - 2u would otherwise wrap to
        // a huge unsigned count; a packet carrying more than what is left also fails the scenario.
        if (!ReceiveDataAck(HostSession(), CMD_UP_IMAGE) || SimHost::Len() < 2 || SimHost::Len() - 2u > left)
            return false;
        // Overshoot was refused above, so the loop ends only when exactly the full count has
        // arrived.
        left -= SimHost::Len() - 2u;
    }
    return true;
}

// The reads of an upload of the whole database: status, then the template, slot after slot.
bool UploadFive(SimHost& h)
{
    // Finger n goes into slot n, so all five slots hold different fingers before the upload
    // starts.
    for (int slot = 1; slot <= 5; ++slot)
        h.module.EnrollFinger(slot, slot);
    for (int slot = 1; slot <= 5; ++slot) {
        // Each slot's status must read Ok(1) before its template is read; any other answer ends
        // the scenario.
        if (!h.Command(CMD_GET_TEMPLATE_STATUS, slot) || SimHost::Current() != Ok(1))
            return false;
        if (!h.Command(CMD_READ_TEMPLATE, slot) || !SimHost::Current().ok)
            return false;
        // The same DAT less 4 template size as in ReadTemplate, renewed for every slot.
        HostSession().nTemplateSize = SimHost::Current().dat - 4;
        if (!ReceiveDataAck(HostSession(), CMD_READ_TEMPLATE))
            return false;
    }
    return true;
}

// One table row: a fault armed on the module, the scenario that meets it, and what the test then
// expects.
struct FaultCase
{
    // Label of the row; the instantiation below turns it into the test's name.
    const char* what;
    // Model the simulated module starts as; after the reconnect, the device name it reports must
    // equal this text.
    const char* model;
    FaultSpec fault;
    Scenario scenario;
    // Expected result of the scenario; true for the ignored oversized LEN in an answer and for a
    // fault armed on a command the scenario never sends.
    bool hostSucceeds;
    // Compared with FaultsFired after the reconnect; 0 also leaves out the one-shot check at the
    // end of the test.
    int fires = 1; // how often the fault fires
};

// Fills a FaultSpec for one table row; the data-phase rows pass command code and skip together,
// and the table's comments pair skip 2 with the third template of an upload.
FaultSpec Spec(FaultKind kind, FaultPhase phase, std::uint16_t code = 0, int skip = 0)
{
    FaultSpec armed;
    armed.kind = kind;
    armed.phase = phase;
    armed.code = code;
    armed.skip = skip;
    return armed;
}

// Rows grouped by phase: the answer to a command, template data, image data and a bulk upload,
// each run by the parameterised test below.
const FaultCase FAULT_CASES[] = {
    // The command phase: the answer to a command.
    {"bad checksum in an answer", "KT06", Spec(FaultKind::BadChecksum, FaultPhase::Response), GetEnrollCount, false},
    {"short answer", "KT06", Spec(FaultKind::ShortPacket, FaultPhase::Response), GetEnrollCount, false},
    {"oversized LEN in an answer is ignored", "KT06", Spec(FaultKind::OversizedLen, FaultPhase::Response),
     GetEnrollCount, true},
    {"wrong RCM in an answer", "KT06", Spec(FaultKind::WrongRcm, FaultPhase::Response), GetEnrollCount, false},
    {"unsupported", "KT06", Spec(FaultKind::Unsupported, FaultPhase::Response), GetEnrollCount, false},
    {"silent module", "KT06", Spec(FaultKind::Silence, FaultPhase::Response), TestConnection, false},
    {"port closed during an answer", "KT06", Spec(FaultKind::ClosePty, FaultPhase::Response), GetEnrollCount, false},
    {"fault on another command passes", "KT06",
     Spec(FaultKind::BadChecksum, FaultPhase::Response, CMD_READ_TEMPLATE), GetEnrollCount, true, 0},
    // The data phase of a template read, in the middle of a five-packet transfer.
    {"bad checksum in template data", "PLX340T",
     Spec(FaultKind::BadChecksum, FaultPhase::DataPacket, CMD_READ_TEMPLATE, 2), ReadTemplate, false},
    {"oversized LEN in template data", "PLX340T",
     Spec(FaultKind::OversizedLen, FaultPhase::DataPacket, CMD_READ_TEMPLATE, 1), ReadTemplate, false},
    {"short last template data packet", "PLX290",
     Spec(FaultKind::ShortPacket, FaultPhase::DataPacket, CMD_READ_TEMPLATE, 2), ReadTemplate, false},
    {"wrong RCM in template data", "KT41", Spec(FaultKind::WrongRcm, FaultPhase::DataPacket), ReadTemplate, false},
    {"silence in feature data", "KT06", Spec(FaultKind::Silence, FaultPhase::DataPacket),
     FeatureDataWithin1s, false},
    {"port closed during template data", "PLX340T",
     Spec(FaultKind::ClosePty, FaultPhase::DataPacket, CMD_READ_TEMPLATE, 2), ReadTemplate, false},
    // The image.
    {"bad checksum in image data", "KT06", Spec(FaultKind::BadChecksum, FaultPhase::DataPacket, CMD_UP_IMAGE, 10),
     UpImage, false},
    {"short image packet", "KT06", Spec(FaultKind::ShortPacket, FaultPhase::DataPacket, CMD_UP_IMAGE, 100),
     UpImage, false},
    {"oversized LEN in image data", "KT06", Spec(FaultKind::OversizedLen, FaultPhase::DataPacket, CMD_UP_IMAGE, 50),
     UpImage, false},
    // A bulk upload, at the third template.
    {"bad checksum in the third read of an upload", "KT06",
     Spec(FaultKind::BadChecksum, FaultPhase::Response, CMD_READ_TEMPLATE, 2), UploadFive, false},
    {"port closed in the third read of an upload", "KT06",
     Spec(FaultKind::ClosePty, FaultPhase::DataPacket, CMD_READ_TEMPLATE, 2), UploadFive, false},
};

// Empty fixture whose only job is to carry a FaultCase into each TEST_P run.
class SimFault : public testing::TestWithParam<FaultCase>
{
};

} // namespace

// Runs one row: start the model, arm the fault, run the scenario, then go back as the dialog does
// and check that the module serves and reports its name.
TEST_P(SimFault, HostSeesTheFaultAndTheModuleServesAgainAfterAReconnect)
{
    const FaultCase& c = GetParam();
    // A fresh host and module per row, so no fault or setting carries over from another case.
    SimHost host(SimHost::Quick(c.model));
    ASSERT_TRUE(host.Connect());
    // Kept to tell whether the module replaced its pseudo-terminal, which only the port-closing
    // rows expect.
    const std::string portBefore = host.module.SlavePath();
    host.module.SetFault(c.fault);
    EXPECT_EQ(c.scenario(host), c.hostSucceeds);
    // Command returns false for this row, yet the decoded answer's RCM must still be
    // CMD_UNSUPPORTED.
    if (c.fault.kind == FaultKind::Unsupported) {
        EXPECT_EQ(SimHost::Rcm(), CMD_UNSUPPORTED);
    }
    if (c.fault.kind == FaultKind::ClosePty) {
        // Waiting for idle lets the command interrupted by the port closing finish before the new
        // slave path is compared.
        ASSERT_TRUE(host.module.WaitUntilIdle(5000)); // the command ended with the port
        EXPECT_NE(host.module.SlavePath(), portBefore); // back on a new pseudo-terminal
    } else {
        EXPECT_EQ(host.module.SlavePath(), portBefore);
    }

    // The dialog's way back: disconnect, connect, identify. The module ends what it was still
    // sending when the port closes; a person reconnects well after that.
    host.Disconnect();
    // Both waits let the module see the host leave and finish any sending, so the fired count read
    // next includes every firing of this case.
    ASSERT_TRUE(host.module.WaitForHost(false, 5000));
    ASSERT_TRUE(host.module.WaitUntilIdle(5000));
    EXPECT_EQ(host.module.FaultsFired(), c.fires);
    ASSERT_TRUE(host.Connect());
    // Test Connection, then Get Device Name, is the identify step of the reconnect; either failing
    // means the module did not recover.
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
    ASSERT_TRUE(host.Command(CMD_GET_DEVICE_NAME));
    // The name is read from offset 8 of the Get Device Name answer, where the device-name test
    // also finds it.
    EXPECT_STREQ(reinterpret_cast<const char*>(HostSession().packetBuf + 8), c.model);
    // The row with fires 0 is left out, since its fault never fired.
    if (c.fires) {
        EXPECT_EQ(host.module.Fault().kind, FaultKind::None); // one-shot
    }
}

// Test names come from each row's label with every character that is not a letter or digit
// replaced by '_', e.g. "short answer" becomes short_answer, the only characters gtest accepts in
// such names.
INSTANTIATE_TEST_SUITE_P(Faults, SimFault, testing::ValuesIn(FAULT_CASES),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             std::string name = info.param.what;
                             // The cast to unsigned char keeps isalnum defined for bytes above
                             // 127.
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The module's answer to FP Cancel is silenced: the cancel still ends the waiting Verify with its
// cancelled failure, and no second answer follows.
TEST(SimFaultCancel, SilentCancelAnswerAfterTheCommandsOwn)
{
    sim::ModuleOptions options = SimHost::Quick();
    // fingerDelayMs -1 and a time-out of 0 keep Verify waiting for a finger until the cancel
    // arrives.
    options.fingerDelayMs = -1;
    SimHost host(options);
    ASSERT_TRUE(host.Connect());
    host.SetFingerTimeOut(0);
    host.module.EnrollFinger(1, 1);
    host.module.SetFault(FaultKind::Silence, FaultPhase::Response, CMD_FP_CANCEL);
    // The cancel is written only once the module waits for a finger, so it meets a Verify in
    // progress; if the wait never starts within 10 s, nothing is written and the assertions below
    // fail.
    std::thread canceller([&] {
        if (host.module.WaitForFingerWait(10000))
            host.WriteCancel();
    });
    ASSERT_TRUE(host.Command(CMD_VERIFY, 1));
    canceller.join();
    EXPECT_EQ(SimHost::Current(), Fail(RESULT_CANCELLED)); // the waiting command still ends
    // A 300 ms read straight from the port must time out, because the silenced cancel answer never
    // arrives.
    std::uint8_t buf[CMD_PACKET_SIZE];
    std::uint32_t got = 0;
    EXPECT_EQ(HostSession().Port().Read(buf, sizeof buf, &got, std::chrono::milliseconds(300)),
              SerialError::Timeout);
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
}

// Here the cancel's own answer carries a bad checksum; the feature-data command needs no enrolled
// template, so none is set up.
TEST(SimFaultCancel, BadChecksumOnTheCancelAnswer)
{
    sim::ModuleOptions options = SimHost::Quick();
    options.fingerDelayMs = -1;
    SimHost host(options);
    ASSERT_TRUE(host.Connect());
    host.SetFingerTimeOut(0);
    host.module.SetFault(FaultKind::BadChecksum, FaultPhase::Response, CMD_FP_CANCEL);
    std::thread canceller([&] {
        if (host.module.WaitForFingerWait(10000))
            host.WriteCancel();
    });
    ASSERT_TRUE(host.Command(CMD_GET_FEATURE_DATA_OF_CAPTURED_FP));
    canceller.join();
    EXPECT_EQ(SimHost::Current(), Fail(RESULT_CANCELLED));
    // The corrupt cancel answer is the next packet on the port, and ReceiveAck rejects it.
    EXPECT_FALSE(ReceiveAck(HostSession(), CMD_FP_CANCEL));
}

// A persistent fault keeps firing on every command until ClearFault, unlike the one-shot faults of
// the table.
TEST(SimFaultPersistent, StaysUntilCleared)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    FaultSpec armed;
    armed.kind = FaultKind::Unsupported;
    armed.persistent = true;
    host.module.SetFault(armed);
    // Three different codes all get the unsupported answer, and FaultsFired counts each of the
    // three.
    for (std::uint16_t code : {CMD_TEST_CONNECTION, CMD_GET_SECURITY_LEVEL, CMD_GET_DEVICE_NAME}) {
        EXPECT_FALSE(host.Command(code));
        EXPECT_EQ(SimHost::Rcm(), CMD_UNSUPPORTED);
    }
    EXPECT_EQ(host.module.FaultsFired(), 3);
    host.module.ClearFault();
    EXPECT_TRUE(host.Command(CMD_TEST_CONNECTION));

    // The same spec reused with another kind; it is still persistent, so both Test Connection
    // commands go unanswered.
    armed.kind = FaultKind::Silence;
    host.module.SetFault(armed);
    EXPECT_FALSE(host.Command(CMD_TEST_CONNECTION));
    EXPECT_FALSE(host.Command(CMD_TEST_CONNECTION));
    host.module.ClearFault();
    EXPECT_TRUE(host.Command(CMD_TEST_CONNECTION));
    // Two messages stand after both faults, the first of them the connection warning.
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Please check connection with the device !");
}

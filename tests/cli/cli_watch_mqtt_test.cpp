// watch --mqtt against a real mosquitto of the test's own: the events, the retained state and
// availability, Home Assistant's discovery, a broker that goes away and comes back (the events
// of meanwhile are delivered), and credentials files that are refused or rejected.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/Broker.h"
#include "support/Processes.h"

using namespace clitest;

namespace {

// The sim's log line for the host packet these tests wait on before placing a finger; WaitForLog
// with a count waits until it has appeared that many times.
constexpr const char* kIdentify = "host> 55 AA 02 01";

// Subscriber lines are a topic, a space, then the payload: "kelvane/ttySIM/event {\"slot\":3}"
// gives {"slot":3}. A line with no space gives null, and bad JSON gives a discarded value rather
// than an exception, so callers test is_object().
nlohmann::json PayloadOf(const std::string& line)
{
    const std::size_t space = line.find(' ');
    return space == std::string::npos ? nlohmann::json() : nlohmann::json::parse(line.substr(space + 1), nullptr, false);
}

// The temporary stream is flushed and closed at the end of its statement, so the chmod below sets
// the mode of the finished file.
void WriteCredentials(const std::string& path, const std::string& text, mode_t mode)
{
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

// Discovery configs, online availability, a match event with its state, and offline after a clean
// stop must all reach one subscriber to every topic.
TEST(CliWatchMqtt, EventsStateAvailabilityAndDiscoveryReachTheBroker)
{
    TempFolder dir;
    Broker broker(dir.Path());
    ASSERT_TRUE(broker.Start());
    // Subscribed before the watch starts, so the first and retained messages are in its output.
    auto subscriber = Subscribe(broker, "#");
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    sim.Say("enroll 3 7");
    Process watch(BuildProgram("kelvane-cli"),
                  {"-p", sim.Link(), "--json-lines", "watch", "--mqtt", broker.Url(), "--homeassistant"}, {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog(kIdentify)) << sim.Log();
    // The device's configurations first, then the module's availability.
    const nlohmann::json discovery = PayloadOf(LineWith(*subscriber, "homeassistant/event/kelvane_ttysim/identification/config"));
    ASSERT_TRUE(discovery.is_object()) << watch.Err();
    EXPECT_EQ(discovery["state_topic"], "kelvane/ttySIM/event");
    EXPECT_EQ(discovery["device"]["identifiers"][0], "kelvane_ttysim");
    EXPECT_EQ(discovery["availability"][1]["topic"], "kelvane/ttySIM/availability");
    EXPECT_TRUE(PayloadOf(LineWith(*subscriber, "homeassistant/sensor/kelvane_ttysim/last_person/config")).is_object());
    EXPECT_FALSE(LineWith(*subscriber, "kelvane/ttySIM/availability online").empty()) << watch.Err();

    sim.Say("finger 7");
    const nlohmann::json event = PayloadOf(LineWith(*subscriber, "kelvane/ttySIM/event "));
    ASSERT_TRUE(event.is_object()) << watch.Err();
    EXPECT_EQ(event["event_type"], "match");
    EXPECT_EQ(event["slot"], 3);
    const nlohmann::json state = PayloadOf(LineWith(*subscriber, "kelvane/ttySIM/state "));
    EXPECT_EQ(state["last_event"], "match") << state;
    // Only the facts: never a template's or an image's bytes.
    for (const std::string& line : {subscriber->Out()})
        EXPECT_LT(line.size(), 8000u);

    // SIGTERM is a normal end: exit 0, with an offline status published on the way out.
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(20000), 0) << watch.Err();
    EXPECT_FALSE(LineWith(*subscriber, "/status offline").empty());
}

// The broker stops while the module is watched: three matches meanwhile are kept and delivered
// once it is back, in order.
TEST(CliWatchMqtt, EventsWhileTheBrokerIsAwayAreDeliveredWhenItIsBack)
{
    TempFolder dir;
    Broker broker(dir.Path(), {}, true);
    ASSERT_TRUE(broker.Start());
    // The same client id is used again after the restart below, so the broker's kept session
    // receives what was published while nobody was subscribed.
    Subscribe(broker, "kelvane/+/event", "watch-test")->Signal(SIGTERM); // a session the broker keeps
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    sim.Say("enroll 3 7");
    sim.Say("enroll 4 8");
    sim.Say("enroll 5 9");
    Process watch(BuildProgram("kelvane-cli"), {"-p", sim.Link(), "--json-lines", "watch", "--mqtt", broker.Url()},
                  {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog(kIdentify)) << sim.Log();
    // Stopped only after the watch is at the module, so all three matches happen with no broker.
    broker.Stop();
    // Fingers 7, 8 and 9 are slots 3, 4 and 5. Finger 7 waits for the first identify packet,
    // finger 8 for the second, so each finger comes while the watch is waiting.
    for (int finger = 7; finger <= 9; ++finger) {
        ASSERT_TRUE(sim.WaitForLog(kIdentify, finger - 6)) << sim.Log();
        sim.Say("finger " + std::to_string(finger));
        // The match still reaches standard output while MQTT is down.
        ASSERT_NE(watch.ReadLine(20000).find("\"match\""), std::string::npos) << watch.Err();
    }
    // The watch must reconnect on its own; nothing restarts it.
    ASSERT_TRUE(broker.Start());
    // The session kept for the subscriber holds the events until it is back: all of its
    // output counts (its readiness check may read past them).
    auto subscriber = Subscribe(broker, "kelvane/+/event", "watch-test");
    std::vector<nlohmann::json> events;
    // Up to 60 reads of 500 ms. Each pass reparses the whole output from the start, so events
    // already consumed by the subscriber's readiness check still count.
    for (int i = 0; i < 60 && events.size() < 3; ++i) {
        subscriber->ReadLine(500);
        events.clear();
        std::istringstream lines(subscriber->Out());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("kelvane/ttySIM/event ", 0) == 0)
                events.push_back(PayloadOf(line));
    }
    ASSERT_EQ(events.size(), 3u) << subscriber->Out() << watch.Err();
    // Delivery order must follow the fingers: slots 3, 4, 5.
    for (int slot = 3; slot <= 5; ++slot)
        EXPECT_EQ(events[static_cast<std::size_t>(slot - 3)]["slot"], slot);
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(20000), 0) << watch.Err();
    EXPECT_NE(watch.Err().find("MQTT: lost the connection"), std::string::npos) << watch.Err();
}

TEST(CliWatchMqtt, CredentialsFileOthersMayReadIsRefused)
{
    TempFolder dir;
    const std::string credentials = dir / "mqtt.cred";
    WriteCredentials(credentials, "door\nsecret\n", 0644);
    // The credentials file is refused for its mode alone: exit 4, with the mode shown in octal.
    const CliResult run = RunCli({"-p", "sim", "watch", "--mqtt", "mqtt://127.0.0.1:1", "--mqtt-credentials", credentials},
                                 {"LANG=C"});
    EXPECT_EQ(run.code, 4) << run.err;
    EXPECT_NE(run.err.find("may be read by others (mode 0644)"), std::string::npos) << run.err;
}

TEST(CliWatchMqtt, PasswordBrokerTakesTheRightCredentialsAndSaysWhenWrong)
{
    TempFolder dir;
    // The broker takes one user, door:secret; the subscriber logs in with it too.
    Broker broker(dir.Path(), {"door:secret"});
    ASSERT_TRUE(broker.Start());
    auto subscriber = Subscribe(broker, "kelvane/#", "", "door:secret");
    SimProcess sim(dir.Path(), "ttySIM", {"--finger-delay", "off"});
    const std::string good = dir / "good.cred", bad = dir / "bad.cred";
    WriteCredentials(good, "door\nsecret\n", 0600);
    WriteCredentials(bad, "door\nwrong\n", 0600);

    Process wrong(BuildProgram("kelvane-cli"),
                  {"-p", sim.Link(), "watch", "--mqtt", broker.Url(), "--mqtt-credentials", bad}, {"LANG=C"});
    ASSERT_TRUE(sim.WaitForLog(kIdentify)) << sim.Log();
    // Up to 100 reads of 100 ms until the broker's refusal shows on standard error; the watch
    // keeps running after it.
    for (int i = 0; i < 100 && wrong.Err().find("refused the connection") == std::string::npos; ++i)
        wrong.ReadLine(100);
    wrong.Signal(SIGTERM);
    EXPECT_EQ(wrong.Wait(20000), 0);
    EXPECT_NE(wrong.Err().find("refused the connection: Connection Refused: not authorised."), std::string::npos)
        << wrong.Err();
    // The first watch must have released the module before the second opens the same port.
    ASSERT_TRUE(sim.WaitForLog("host closed the port"));

    Process right(BuildProgram("kelvane-cli"),
                  {"-p", sim.Link(), "watch", "--mqtt", broker.Url(), "--mqtt-credentials", good}, {"LANG=C"});
    EXPECT_FALSE(LineWith(*subscriber, "kelvane/ttySIM/availability online").empty()) << right.Err();
    right.Signal(SIGTERM);
    EXPECT_EQ(right.Wait(20000), 0) << right.Err();
}

} // namespace

// watch: waits for fingers on every port at once, one thread a port, and reports each outcome
// as an event (a text line, or a JSON line with --json-lines) until a signal stops it. A module
// that stops answering (its cable pulled) is reported lost, opened again with a growing pause
// between tries, and reported back once it answers.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <unistd.h>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/PortChoice.h"
#include "cli/StoreAccess.h"
#include "cli/Texts.h"
#include "cli/WatchBroker.h"
#include "cli/WatchEvent.h"
#include "cli/WatchHook.h"
#include "cli/WatchMqtt.h"
#include "fleet/Modules.h"
#include "fleet/Recognition.h"
#include "ops/Command.h"
#include "protocol/Commands.h"

namespace cli {

namespace {

// The pause before reopening a module doubles after each failed open, up to a cap: 500, 1000,
// 2000, 4000, 8000, then 10000 ms. A successful open sets it back to 500 ms.
constexpr auto kFirstRetry = std::chrono::milliseconds(500);
constexpr auto kLastRetry = std::chrono::seconds(10);
// After an answer that is no verdict (a failure of the module), before the next wait: a module
// that fails at once every time is not asked again and again.
constexpr auto kPauseAfterError = std::chrono::seconds(1);

// Sleeps until the pause is over or the run is stopped; false when stopped.
bool Pause(std::chrono::milliseconds pause)
{
    const auto end = std::chrono::steady_clock::now() + pause;
    // The pause is slept in slices of at most 100 ms, so a stop request is seen within about a
    // tenth of a second.
    while (!interrupt::Requested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(100)));
    }
    return false;
}

// Where the events go: standard output, each port's hook, the MQTT broker.
class EventBoard
{
public:
    // With a match command set, one hook runner is made for each port, in the ports' order, so
    // Publish can hand a match to its port's runner. Each runner has its own thread, so one port's
    // slow hook does not hold up another port's matches.
    EventBoard(Context& context, const std::vector<PortChoice>& choices, WatchBroker* broker)
        : m_out(context.out), m_broker(broker)
    {
        const Options& o = context.options;
        if (!o.onMatch.empty())
            for (std::size_t i = 0; i < choices.size(); ++i)
                m_hooks.push_back(std::make_unique<HookRunner>(o.onMatch, o.hookTimeoutSeconds * 1000, m_out));
    }

    void Publish(int portIndex, const WatchEvent& event)
    {
        // In JSON-lines mode the kind goes out as the event line's name, so the same key is taken
        // out of the fields.
        if (m_out.JsonLines()) {
            nlohmann::ordered_json fields = event.Json();
            fields.erase("event");
            m_out.Event(WatchEventName(event.kind), fields);
        } else {
            m_out.Result(event.Text());
        }
        if (m_broker)
            m_broker->Publish(event);
        // Only matches go to hooks; portIndex must be below the number of ports given at
        // construction.
        if (event.kind == WatchEventKind::Match && !m_hooks.empty())
            m_hooks[static_cast<std::size_t>(portIndex)]->Add(event);
    }

    void ModuleReady(const std::string& module, const std::string& port, const std::string& model)
    {
        if (m_broker)
            m_broker->ModuleReady(module, port, model);
    }

private:
    Output& m_out;
    WatchBroker* m_broker;
    std::vector<std::unique_ptr<HookRunner>> m_hooks;
};

class PortWatch
{
public:
    PortWatch(Context& context, const PortChoice& choice, int index, EventBoard& board)
        : m_context(context), m_choice(choice), m_index(index), m_board(board)
    {
    }

    // Runs until a stop is requested. When there is no port it opens one, backing off after each
    // failure; otherwise it waits for one finger and reports it. A store that fails to open leaves
    // the events without names.
    void Run()
    {
        // One store a thread: a store is not shared between threads.
        if (Failure failure = OpenStoreIfThere(m_context.options, &m_store))
            m_context.out.Problem(m_choice.name + ": " + failure.message + " (events without names)");
        auto retry = std::chrono::milliseconds(kFirstRetry);
        while (!interrupt::Requested()) {
            if (!m_port) {
                if (!Open()) {
                    // A false Pause means a stop came during the back-off, which ends this thread.
                    if (!Pause(retry))
                        break;
                    retry = std::min<std::chrono::milliseconds>(retry * 2, kLastRetry);
                    continue;
                }
                retry = kFirstRetry;
            }
            WaitForFinger();
        }
    }

private:
    WatchEvent Event(WatchEventKind kind) const
    {
        WatchEvent event;
        event.kind = kind;
        event.time = WatchTimeNow();
        event.port = m_choice.name;
        event.module = m_moduleName;
        return event;
    }

    // Connects a new port. After a failure, ModuleLost is reported only for the first failure
    // since the last success, so a module that stays away gives one event, not one per retry.
    // After a success it looks up the module's store name and announces it ready. It reports
    // ModuleBack only if the module was lost before.
    bool Open()
    {
        auto port = std::make_unique<ModulePort>(m_choice);
        if (Failure failure = port->Connect(m_context)) {
            // No loss is reported once a stop has been requested.
            if (!m_lost && !interrupt::Requested()) {
                WatchEvent event = Event(WatchEventKind::ModuleLost);
                event.message = OneLine(failure.message);
                m_board.Publish(m_index, event);
                m_lost = true;
            }
            return false;
        }
        m_port = std::move(port);
        if (m_store) {
            try {
                if (const auto registered = fleet::RegisteredModuleOn(*m_store, m_port->Session(), m_choice.text))
                    m_moduleName = registered->name;
            } catch (const store::StoreError& e) {
                m_context.out.Problem(m_choice.name + ": " + StoreFailure(e).message);
            }
        }
        // ModuleReady is called on every successful open, the first one included, and always
        // before any ModuleBack event.
        m_board.ModuleReady(m_moduleName, m_choice.name, m_port->Session().strDeviceName);
        if (m_lost)
            m_board.Publish(m_index, Event(WatchEventKind::ModuleBack));
        m_lost = false;
        return true;
    }

    // Drops the port so the next turn of Run reopens it. Setting m_lost keeps Open from reporting
    // the same loss again, and the short pause keeps the first reopen from following at once.
    void Lose(const std::string& why)
    {
        m_port.reset();
        WatchEvent event = Event(WatchEventKind::ModuleLost);
        event.message = why;
        m_board.Publish(m_index, event);
        m_lost = true;
        Pause(kFirstRetry);
    }

    void WaitForFinger()
    {
        ModuleSession& session = m_port->Session();
        ops::Answer answer;
        {
            // The check after the activity is set up catches a stop that came before it. The
            // command's callback keeps the identify running only while no stop is requested.
            interrupt::Activity activity(session, true);
            if (interrupt::Requested())
                return;
            answer = ops::RunCommand(session, CMD_IDENTIFY, {}, [](const ops::Answer&) { return !interrupt::Requested(); });
        }
        if (interrupt::Requested())
            return;
        switch (answer.outcome) {
        case ops::Outcome::Done:
            // On Done, wDat carries the slot the finger matched.
            Match(answer.wDat);
            return;
        case ops::Outcome::Communication:
            Lose(OneLine(AnswerFailure(session, answer).message));
            return;
        case ops::Outcome::Stopped:
            return;
        case ops::Outcome::Refused: {
            // The module's result code is the low byte of wDat: 0x0112 gives 0x12.
            const int result = answer.wDat & 0xFF;
            if (result == RESULT_TIME_OUT || result == RESULT_FINGER_NOT_DETECTED)
                return; // nobody came: wait again
            // A failed identification is a NoMatch. Any other refusal is an Error carrying the
            // failure's text, followed by a one-second pause before the next wait.
            WatchEvent event = Event(result == RESULT_IDENTIFY_NG ? WatchEventKind::NoMatch : WatchEventKind::Error);
            event.result = result;
            if (event.kind == WatchEventKind::Error)
                event.message = OneLine(AnswerFailure(session, answer).message);
            m_board.Publish(m_index, event);
            if (event.kind == WatchEventKind::Error)
                Pause(kPauseAfterError);
            return;
        }
        case ops::Outcome::Unsupported: {
            WatchEvent event = Event(WatchEventKind::Error);
            event.message = OneLine(AnswerFailure(session, answer).message);
            m_board.Publish(m_index, event);
            Pause(kPauseAfterError);
            return;
        }
        }
    }

    // Builds a match event for slot. With a store, it looks up the person and finger registered at
    // that slot for this model; a store error is reported and the event goes out without them.
    // DescribeSlotPerson then makes the text line and the JSON fields.
    void Match(int slot)
    {
        WatchEvent event = Event(WatchEventKind::Match);
        event.slot = slot;
        std::optional<store::Person> person;
        std::optional<store::FingerEntry> finger;
        std::string otherModel;
        const std::string& model = m_port->Session().strDeviceName;
        if (m_store) {
            try {
                const fleet::Recognition recognition = fleet::WhoIsAt(*m_store, slot, model);
                person = recognition.person;
                finger = recognition.finger;
                otherModel = recognition.otherModel;
            } catch (const store::StoreError& e) {
                m_context.out.Problem(m_choice.name + ": " + StoreFailure(e).message);
            }
        }
        const SlotPerson described = DescribeSlotPerson(slot, person, finger, otherModel, model);
        event.described = OneLine(described.line);
        event.person = described.person;
        event.finger = described.finger;
        m_board.Publish(m_index, event);
    }

    Context& m_context;
    // Refers into RunWatch's choices vector, which outlives every watch thread.
    const PortChoice& m_choice;
    int m_index;
    EventBoard& m_board;
    std::unique_ptr<store::Store> m_store;
    std::unique_ptr<ModulePort> m_port;
    std::string m_moduleName;
    // Set from a reported loss until the module is opened again; it decides whether Open reports
    // ModuleLost or ModuleBack.
    bool m_lost = false;
};

// The MQTT client's id: one per host, so that a restarted watch takes its own place.
std::string MqttClientId()
{
    // gethostname is given one byte less than the zeroed buffer, so the name stays terminated even
    // when cut. A failed or empty name falls back to the bare prefix.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return "kelvane-watch";
    return std::string("kelvane-watch-") + host;
}

} // namespace

// Checks the options, chooses the ports and starts the MQTT publisher when a URL is given. It then
// runs one PortWatch thread per port until every thread ends on a stop.
int RunWatch(Context& context)
{
    const Options& o = context.options;
    if (o.json && !o.jsonLines)
        return Refuse(context.out, Fail(EXIT_USAGE, "watch writes one event a line: use --json-lines"));
    if (o.hookTimeoutSeconds < 1)
        return Refuse(context.out, Fail(EXIT_USAGE, "--hook-timeout takes a number of seconds from 1"));
    std::vector<PortChoice> choices;
    if (Failure failure = ChoosePorts(context, &choices))
        return Refuse(context.out, failure);
    context.out.SetSeveralPorts(choices.size() > 1);

    std::unique_ptr<MqttPublisher> publisher;
    std::unique_ptr<WatchBroker> broker;
    if (!o.mqttUrl.empty()) {
        MqttTarget target;
        if (Failure failure = ParseMqttUrl(o.mqttUrl, &target))
            return Refuse(context.out, failure);
        // Credentials are read only when named. --homeassistant or credentials without a URL are
        // refused in the branch below.
        if (!o.mqttCredentials.empty())
            if (Failure failure = ReadMqttCredentials(o.mqttCredentials, &target))
                return Refuse(context.out, failure);
        target.caFile = o.mqttCa;
        if (o.mqttQueue < 1)
            return Refuse(context.out, Fail(EXIT_USAGE, "--mqtt-queue takes a number of events from 1"));
        publisher = std::make_unique<MqttPublisher>(target, MqttClientId(), static_cast<std::size_t>(o.mqttQueue),
                                                    context.out);
        if (Failure failure = publisher->Start())
            return Refuse(context.out, failure);
        broker = std::make_unique<WatchBroker>(*publisher, o.homeAssistant);
    } else if (o.homeAssistant || !o.mqttCredentials.empty()) {
        return Refuse(context.out, Fail(EXIT_USAGE, "--homeassistant and --mqtt-credentials need --mqtt URL"));
    }
    {
        // The board lives in this block, so it and its hook runners are destroyed after the watch
        // threads have joined and before the broker and publisher it points to. The runners'
        // destructors join their own threads.
        EventBoard board(context, choices, broker.get());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < choices.size(); ++i)
            threads.emplace_back([&, i] { PortWatch(context, choices[i], static_cast<int>(i), board).Run(); });
        for (std::thread& thread : threads)
            thread.join();
    }
    // A signal is how a watch ends: that is no failure.
    return EXIT_OK;
}

} // namespace cli

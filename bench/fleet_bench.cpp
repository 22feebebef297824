// The fleet's figures against a simulated module in this process (on a pseudo-terminal, through
// the real serial code), with a store at URL:
//
//   - enrolling into the store (fleet::EnrolIntoStore: the slot reserved, the module's
//     enrolment, the template read back, sealed and stored) against the plain enrolment into
//     the same slot and a read-back of its template (Enroll + Read Template), run in turns;
//   - identify with the person looked up (Identify, then fleet::WhoIsAt: the slot's finger and
//     its person, in a store of N people with a finger each) against identify alone, in turns.
//
//   bench_fleet --url URL --key FILE [--people N] [--repeat R] [--identify I]
//               [--finger-delay MS] [--pace]
//
// The module paces its bytes at 115200 baud with --pace; a finger arrives by itself
// --finger-delay ms after each capture starts (default 300, the simulator's own). Prints one JSON
// line of medians in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fleet/Enrolment.h"
#include "fleet/Recognition.h"
#include "ops/Command.h"
#include "ops/Connect.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"
#include "sim/SimulatedModule.h"
#include "store/Store.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_fleet: %s\n", what);
        std::exit(1);
    }
}

constexpr int kSlot = 1;
constexpr int kRightIndex = 6;

} // namespace

int main(int argc, char** argv)
{
    std::string url, key;
    int people = 3000, repeat = 9, identifies = 200, fingerDelay = 300;
    bool pace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--pace") {
            pace = true;
            continue;
        }
        ++i;
        if (option == "--url")
            url = value;
        else if (option == "--key")
            key = value;
        else if (option == "--people")
            people = std::atoi(value);
        else if (option == "--repeat")
            repeat = std::atoi(value);
        else if (option == "--identify")
            identifies = std::atoi(value);
        else if (option == "--finger-delay")
            fingerDelay = std::atoi(value);
    }
    if (url.empty() || key.empty() || people < 1 || people > 2999 || repeat < 1 || identifies < 1) {
        std::fprintf(stderr, "usage: bench_fleet --url URL --key FILE [--people N<3000] [--repeat R] "
                             "[--identify I] [--finger-delay MS] [--pace]\n");
        return 2;
    }
    try {
        sim::ModuleOptions options;
        options.deviceName = "KT06";
        options.pacing = pace;
        options.fingerDelayMs = fingerDelay;
        sim::SimulatedModule module(options);
        module.SetLogSink([](const std::string&) {});
        std::string error;
        Require(module.Start(&error), "the simulated module does not start");
        ModuleSession session;
        session.reporter = [](const std::string&, const std::string&, unsigned) {};
        Require(ops::OpenPort(session, module.SlavePath(), 115200, &error), "the port does not open");
        ops::DeviceInfo info;
        int failTextId = 0;
        Require(ops::Identify(session, &info, &failTextId).Ok(), "the module does not identify");

        auto store = store::Store::Open(url, key);
        store->AddPerson("Enrolling", std::nullopt);

        // Enrolment, plain and into the store, in turns: the same slot, emptied between runs.
        std::vector<double> plain, stored;
        for (int r = 0; r < repeat; ++r) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool intoStore = (turn + r) % 2 == 1;
                const auto t0 = Clock::now();
                if (intoStore) {
                    fleet::EnrolRequest request;
                    request.person = "Enrolling";
                    request.finger = kRightIndex;
                    request.enrolledOn = "bench";
                    request.maxSlot = session.nMaxTemplateNo;
                    const fleet::EnrolResult result = fleet::EnrolIntoStore(session, *store, request, nullptr);
                    Require(result.stage == fleet::EnrolStage::Done && result.slot == kSlot, "an enrolment failed");
                } else {
                    Require(ops::RunCommand(session, CMD_ENROLL, ops::WordParam(kSlot), nullptr).Ok(), "enrol failed");
                    ops::TemplateRecord record;
                    Require(ops::ReadTemplate(session, kSlot, &record).Ok(), "the read-back failed");
                }
                (intoStore ? stored : plain).push_back(Milliseconds(t0, Clock::now()));
                if (intoStore)
                    store->RemoveFinger("Enrolling", kRightIndex);
                Require(ops::RunCommand(session, CMD_CLEAR_TEMPLATE, ops::WordParam(kSlot), nullptr).Ok(),
                        "the slot does not clear");
            }
        }

        // Identify in a store of `people` people, slot 1 the module's finger among them.
        store->RemovePerson("Enrolling");
        const auto fillStart = Clock::now();
        std::vector<std::uint8_t> record(498, 0x5A);
        for (int p = static_cast<int>(store->People().size()); p < people; ++p) {
            const std::string name = "Person " + std::to_string(p);
            store->AddPerson(name, "E-" + std::to_string(p));
            record[0] = static_cast<std::uint8_t>(p);
            store->AdoptFinger(name, p % store::kFingerCount, p + 1, "KT06", 496, record, "bench");
        }
        const double fillSeconds = Milliseconds(fillStart, Clock::now()) / 1000;
        Require(module.EnrollFinger(kSlot, 1), "slot 1 does not take the finger");
        module.SetAutoFinger(1, 1);
        std::vector<double> bare, named, lookup;
        for (int i = 0; i < identifies; ++i) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool withName = (turn + i) % 2 == 1;
                const auto t0 = Clock::now();
                const ops::Answer answer = ops::RunCommand(session, CMD_IDENTIFY, {}, nullptr);
                Require(answer.Ok() && answer.wDat == kSlot, "identify failed");
                const auto t1 = Clock::now();
                if (withName) {
                    const fleet::Recognition who = fleet::WhoIsAt(*store, answer.wDat, session.strDeviceName);
                    Require(who.person.has_value(), "the slot has no person");
                    lookup.push_back(Milliseconds(t1, Clock::now()));
                }
                (withName ? named : bare).push_back(Milliseconds(t0, Clock::now()));
            }
        }
        std::printf("{\"repeat\":%d,\"pace\":%s,\"finger_delay_ms\":%d,\"enrol_plain_ms\":%.3f,"
                    "\"enrol_store_ms\":%.3f,\"people\":%d,\"fill_s\":%.1f,\"identify_ms\":%.3f,"
                    "\"identify_named_ms\":%.3f,\"lookup_ms\":%.4f}\n",
                    repeat, pace ? "true" : "false", fingerDelay, Median(plain), Median(stored), people,
                    fillSeconds, Median(bare), Median(named), Median(lookup));
        ops::ClosePort(session);
        module.Stop();
        return 0;
    } catch (const store::StoreError& e) {
        std::fprintf(stderr, "bench_fleet: %s\n", e.what());
        return 1;
    }
}

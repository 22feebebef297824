// Two processes (two stations) enrolling into one store at the same moment, on each engine:
// from a store that does not exist yet (both make its schema and its key at once), every
// finger gets a slot of its own, and together they fill slots 1..N with no gap.
#include "support/StoreTestEnv.h"

#include "store/Store.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storetest;

namespace {

constexpr int kStations = 2;
constexpr int kFingersEach = 25;
constexpr int kTemplateSize = 496;

// One station: waits for the start (the pipe closing), then adds and enrols its people.
[[noreturn]] void Station(int which, const FreshStore& place, int startPipe)
{
    char byte;
    while (read(startPipe, &byte, 1) > 0)
    {
    }
    int status = 0;
    try
    {
        auto s = store::Store::Open(place.url(), place.keyFile());
        for (int i = 0; i < kFingersEach; ++i)
        {
            const std::string name = "station " + std::to_string(which) + " person " + std::to_string(i);
            s->AddPerson(name, std::nullopt);
            const auto reservation = s->ReserveSlot(name, i % store::kFingerCount, "KT06", kTemplateSize, 1000);
            s->CompleteEnrolment(reservation, RandomRecord(kTemplateSize + 2), "station-" + std::to_string(which));
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "station %d: %s\n", which, e.what());
        status = 1;
    }
    std::fflush(stderr);
    _exit(status);
}

class StoreRace : public testing::TestWithParam<TestEngine>
{
};

TEST_P(StoreRace, TwoStationsEnrollingAtOnceNeverShareASlot)
{
    if (GetParam() == TestEngine::Postgres && !PostgresCluster::Get())
        GTEST_SKIP() << "no PostgreSQL cluster: run through ctest (the fixture store_postgres starts one)";
    FreshStore place(GetParam());
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> stations;
    for (int which = 0; which < kStations; ++which)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            close(start[1]);
            Station(which, place, start[0]);
        }
        stations.push_back(pid);
    }
    close(start[0]);
    close(start[1]); // both go
    for (pid_t pid : stations)
    {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a station failed (its message is above)";
    }

    auto s = store::Store::Open(place.url(), place.keyFile(), false);
    const auto fingers = s->Fingers();
    ASSERT_EQ(fingers.size(), static_cast<std::size_t>(kStations * kFingersEach));
    for (std::size_t i = 0; i < fingers.size(); ++i)
    {
        EXPECT_EQ(fingers[i].slot, static_cast<int>(i + 1));
        EXPECT_EQ(s->Template(fingers[i]).size(), static_cast<std::size_t>(kTemplateSize + 2)); // one key for both
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreRace, testing::ValuesIn(kEngines),
                         [](const testing::TestParamInfo<TestEngine>& info) { return EngineName(info.param); });

} // namespace

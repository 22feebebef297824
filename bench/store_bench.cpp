// The store's figures: what `person list` costs the store (People() and Fingers() of a store
// with N people, each with one finger), and what naming a slot costs identify (FingerAt).
//
//   bench_store --url URL --key FILE [--people N] [--repeat R] [--lookups L]
//
// Fills an empty store first (through the store's own calls), then prints one JSON line with
// medians in milliseconds (lookups in microseconds).
#include "store/Store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    // The difference between the two steady-clock points, as a fractional count of milliseconds.
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values)
{
    // Sorts its own copy and takes the upper middle: for 4 values it returns the one at index 2.
    // The checks in main keep every vector it gets from being empty.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::string url, key;
    int people = 3000, repeat = 9, lookups = 2000;
    // Options come in pairs, so an unknown option is skipped with its value, and a last option
    // with no value after it is ignored.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--url")
            url = argv[i + 1];
        else if (option == "--key")
            key = argv[i + 1];
        else if (option == "--people")
            people = std::atoi(argv[i + 1]);
        else if (option == "--repeat")
            repeat = std::atoi(argv[i + 1]);
        else if (option == "--lookups")
            lookups = std::atoi(argv[i + 1]);
    }
    if (url.empty() || key.empty() || people < 1 || repeat < 1 || lookups < 1)
    {
        std::fprintf(stderr, "usage: bench_store --url URL --key FILE [--people N] [--repeat R] [--lookups L]\n");
        return 2;
    }
    try
    {
        const auto fillStart = Clock::now();
        {
            // The store opened for filling is closed at the end of this block, so each timed open
            // below starts fresh.
            auto s = store::Store::Open(url, key);
            std::mt19937 random{42};
            std::vector<std::uint8_t> record(498);
            // Counting from the people already present tops up a store that is partly filled
            // instead of adding everyone again.
            for (int p = static_cast<int>(s->People().size()); p < people; ++p)
            {
                const std::string name = "Person " + std::to_string(p);
                s->AddPerson(name, "E-" + std::to_string(p));
                // The fixed seed gives the same record bytes on every run of the program.
                for (auto& byte : record)
                    byte = static_cast<std::uint8_t>(random());
                // Fingers cycle through the finger indexes by person, and each enrolment is
                // reserved before it is completed.
                const auto reservation = s->ReserveSlot(name, p % store::kFingerCount, "KT06", 496, people);
                s->CompleteEnrolment(reservation, record, "bench");
            }
        }
        const double fillSeconds = Milliseconds(fillStart, Clock::now()) / 1000;

        std::vector<double> openList, list, open;
        std::size_t listed = 0;
        for (int r = 0; r < repeat; ++r)
        {
            const auto t0 = Clock::now();
            // Each repeat reopens the store, so open_ms and list_ms are measured apart and
            // open_list_ms is their sum for the same run.
            auto s = store::Store::Open(url, key);
            const auto t1 = Clock::now();
            const auto everyone = s->People();
            const auto fingers = s->Fingers();
            const auto t2 = Clock::now();
            listed = everyone.size() + fingers.size();
            open.push_back(Milliseconds(t0, t1));
            list.push_back(Milliseconds(t1, t2));
            openList.push_back(Milliseconds(t0, t2));
        }

        auto s = store::Store::Open(url, key);
        std::mt19937 random{7};
        std::vector<double> lookup;
        int found = 0;
        for (int i = 0; i < lookups; ++i)
        {
            // Slots are drawn from 1 to people: with 3000 people, from 1 to 3000.
            const int slot = 1 + static_cast<int>(random() % people);
            const auto t0 = Clock::now();
            found += s->FingerAt(slot).has_value();
            // The milliseconds are times 1000, so this vector holds microseconds.
            lookup.push_back(Milliseconds(t0, Clock::now()) * 1000);
        }
        // Sorting makes the p99 a plain index: with 2000 lookups it reads index 1980.
        std::sort(lookup.begin(), lookup.end());
        std::printf("{\"people\":%d,\"listed\":%zu,\"fill_s\":%.1f,\"open_ms\":%.3f,\"list_ms\":%.3f,"
                    "\"open_list_ms\":%.3f,\"finger_at_us\":%.1f,\"finger_at_p99_us\":%.1f,\"found\":%d}\n",
                    people, listed, fillSeconds, Median(open), Median(list), Median(openList), Median(lookup),
                    lookup[lookup.size() * 99 / 100], found);
        // A lookup that names no finger makes the exit status 1, after the line is printed.
        return found == lookups ? 0 : 1;
    }
    catch (const store::StoreError& e)
    {
        std::fprintf(stderr, "bench_store: %s\n", e.what());
        return 1;
    }
}

#pragma once
// For benches that time the program and a reference one right after the other, round by
// round, on a shared machine whose load drifts within minutes: each round is a repetition of
// one iteration whose timings are counters, and this keeps the min, median and max of every
// counter over the rounds, with the load average to read them by.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace umbravue::bench {

// The program's path in a folder of PATH, or empty when it is not installed.
inline std::string findOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Says which of the programs a bench measures itself against are installed ("peers run: ...;
// not installed: ..."); true when all of them are.
inline bool reportPeers(std::initializer_list<const char*> programs)
{
    std::string ran, absent;
    for (const char* program : programs)
        (findOnPath(program).empty() ? absent : ran) += std::string(" ") + program;
    std::printf("peers run:%s; not installed:%s\n", ran.empty() ? " none" : ran.c_str(),
                absent.empty() ? " none" : absent.c_str());
    return absent.empty();
}

// The three load averages of /proc/loadavg (1, 5 and 15 minutes).
inline std::string loadAverages()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

inline double oneMinuteLoad()
{
    std::ifstream file("/proc/loadavg");
    double one = 0;
    file >> one;
    return one;
}

inline double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// User and system CPU seconds of this process (RUSAGE_SELF) or of the children it has waited
// for with theirs (RUSAGE_CHILDREN: xargs waits for its shells, they for djpeg and cjpeg).
// Unlike the wall clock, what a side costs in CPU hardly depends on how busy the machine is.
inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Cost {
    double wall = 0, cpu = 0;
};

// The wall and CPU seconds of the work; who: RUSAGE_SELF or RUSAGE_CHILDREN.
inline Cost costOf(int who, const std::function<void()>& work)
{
    const double cpuBefore = cpuSeconds(who);
    const double wall = secondsOf(work);
    return {wall, cpuSeconds(who) - cpuBefore};
}

// The rounds each bench runs: UMBRAVUE_BENCH_ROUNDS, at least 5.
inline int roundsToRun()
{
    const char* told = std::getenv("UMBRAVUE_BENCH_ROUNDS");
    const int count = told ? std::atoi(told) : 5;
    return count >= 5 ? count : 5;
}

// Runs the sides one right after the other, each round starting one side further along, so
// that none always meets the machine as another left it; `round` counts the rounds run.
inline void inTurns(int& round, const std::vector<std::function<void()>>& sides)
{
    const std::size_t first = std::size_t(round++) % sides.size();
    for (std::size_t turn = 0; turn < sides.size(); ++turn) sides[(first + turn) % sides.size()]();
}

// The same for two sides: the first of them first in even rounds and second in odd ones.
inline void inTurns(int& round, const std::function<void()>& one,
                    const std::function<void()>& other)
{
    inTurns(round, std::vector<std::function<void()>>{one, other});
}

// The median wall seconds of `runs` runs of the work, one right after the other: a side's
// figure for one round that a single stray interruption does not move.
inline double medianSecondsOf(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(secondsOf(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// `rounds` repetitions of one iteration, reported as min, median and max only.
inline benchmark::internal::Benchmark* inRounds(benchmark::internal::Benchmark* bench, int rounds)
{
    return bench->Iterations(1)
        ->Repetitions(rounds)
        ->ComputeStatistics("min",
                            [](const std::vector<double>& v) {
                                return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
                            })
        ->ComputeStatistics("max",
                            [](const std::vector<double>& v) {
                                return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
                            })
        ->ReportAggregatesOnly(true);
}

// Registers a benchmark whose every repetition is one round it times itself (in milliseconds),
// roundsToRun() of them.
inline benchmark::internal::Benchmark* registerInRounds(const char* name,
                                                        void (*run)(benchmark::State&))
{
    return inRounds(benchmark::RegisterBenchmark(name, run), roundsToRun())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

// The spread of values a bench gathered itself, round by round (at least one).
inline Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Keeps the min, median and max of every counter ("Bench.counter"), and each benchmark's
// median time, while the console
// reporter prints as usual.
class CounterSpread : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                medianTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
            for (const auto& [name, counter] : run.counters) {
                Spread& spread = spreads[run.run_name.function_name + "." + name];
                if (run.aggregate_name == "min") spread.min = counter.value;
                if (run.aggregate_name == "median") spread.median = counter.value;
                if (run.aggregate_name == "max") spread.max = counter.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the spread of a counter ("Bench.counter") when its benchmark ran.
    void printSpread(const char* what, const std::string& counter, const char* goal = "") const;

    std::map<std::string, Spread> spreads;
    std::map<std::string, double> medianTimes;  // of each benchmark, in its unit
};

inline void printSpread(const char* what, const Spread& s, const char* goal = "")
{
    std::printf("%-52s min %6.2f  median %6.2f  max %6.2f %s\n", what, s.min, s.median, s.max,
                goal);
}

inline void CounterSpread::printSpread(const char* what, const std::string& counter,
                                       const char* goal) const
{
    if (spreads.contains(counter)) bench::printSpread(what, spreads.at(counter), goal);
}

// Runs the benchmarks asked for into the reporter, with the load average before and after.
inline void runBetweenLoadAverages(CounterSpread& reporter)
{
    std::printf("load average before: %s\n", loadAverages().c_str());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("load average after: %s\n", loadAverages().c_str());
}

}  // namespace umbravue::bench

// The cost of sealed files chosen on this machine, printed after the runs (ROUNDS, default 5):
//   the choice (one measured pass over 256 MiB), made anew each round
//   one derivation at the chosen cost and at the default cost, sides alternating,
//   min / median / max of wall time, and of the ratio chosen / default round by round
//   guesses per second an attacker with this machine gets: one derivation per processor the
//   process may run on, as many as the machine's memory holds at once
// Run it pinned to see a smaller machine: taskset -c 0,1 build/bench/cipher/sealed_cost_bench
#include "RoundSpread.h"
#include "base/UsableCores.h"
#include "cipher/DerivationBudget.h"
#include "cipher/SealedCostChoice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace umbravue::cipher;
using umbravue::bench::loadAverages;
using umbravue::bench::Spread;
using umbravue::bench::spreadOf;

double guessesPerSecond(SealedParams params, double seconds)
{
    const std::uint64_t fit = physicalMemoryBytes() / (std::uint64_t{params.memoryKiB} * 1024);
    const auto parallel =
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(umbravue::base::usableCores(), fit));
    return double(parallel) / seconds;
}

void print(const char* what, SealedParams params, const std::vector<double>& times)
{
    const Spread s = spreadOf(times);
    std::printf("%-8s %2u passes x %5u MiB: %.3f / %.3f / %.3f s, attacker %.1f guesses/s\n", what,
                params.passes, params.memoryKiB / 1024, s.min, s.median, s.max,
                guessesPerSecond(params, s.median));
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("machine: %llu MiB, %d processors for this process, load before: %s\n",
                static_cast<unsigned long long>(physicalMemoryBytes() >> 20),
                umbravue::base::usableCores(), loadAverages().c_str());
    std::map<SealedParams, int> choices;
    std::vector<double> chosenTimes, defaultTimes, ratios;
    int turn = 0;
    SealedParams chosen = DefaultSealedParams;
    for (int round = 0; round < rounds; ++round) {
        const SealedParams choice = chooseSealedParamsHere();
        ++choices[choice];
        if (round == 0) chosen = choice;
        // Sides alternate, so a change of load falls on both.
        umbravue::bench::inTurns(
            turn, [&] { chosenTimes.push_back(argon2idSeconds(chosen)); },
            [&] { defaultTimes.push_back(argon2idSeconds(DefaultSealedParams)); });
        ratios.push_back(chosenTimes.back() / defaultTimes.back());
    }
    for (const auto& [params, count] : choices)
        std::printf("chosen %d of %d rounds: %u passes x %u MiB\n", count, rounds, params.passes,
                    params.memoryKiB / 1024);
    print("chosen", chosen, chosenTimes);
    print("default", DefaultSealedParams, defaultTimes);
    umbravue::bench::printSpread("ratio chosen / default, per round", spreadOf(ratios));
    std::printf("load after: %s\n", loadAverages().c_str());
}

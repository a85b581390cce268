#pragma once
// A console reporter that also keeps the median of every benchmark, so a bench can print the
// ratios of its medians after the run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace umbravue::bench {

class MedianCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace umbravue::bench

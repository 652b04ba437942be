#pragma once
// The reporter of the ratio benchmarks: the usual table, then one line per
// comparison that sets a measured benchmark's time against its baseline's,
// both from the same run (single runs, or the median of repetitions).
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Real, Cpu };
    // `line` gets the measured and the baseline times in seconds and prints the result.
    using Line = std::function<void(double measured, double baseline)>;
    RatioReporter(std::string measured, std::string baseline, Clock clock, Line line) : clock_(clock) {
        Compare(std::move(measured), std::move(baseline), std::move(line));
    }
    // One more comparison, printed after the earlier ones.
    void Compare(std::string measured, std::string baseline, Line line) {
        comparisons_.push_back({std::move(measured), std::move(baseline), std::move(line)});
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // Single runs and the median of repetitions; other aggregates are skipped.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double time = clock_ == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            seconds_[run.run_name.function_name] = time / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Comparison& c : comparisons_) {
            auto measured = seconds_.find(c.measured);
            auto baseline = seconds_.find(c.baseline);
            if (measured != seconds_.end() && baseline != seconds_.end()) c.line(measured->second, baseline->second);
        }
    }

private:
    struct Comparison {
        std::string measured, baseline;
        Line line;
    };
    std::vector<Comparison> comparisons_;
    Clock clock_;
    std::map<std::string, double> seconds_;  // the last (median) time of each benchmark
};

}  // namespace vesk::bench

#pragma once
// The reporter of the ratio benchmarks: the usual table, then one line that
// sets the measured benchmark's time against its baseline's, both from the
// same run (single runs, or the median of repetitions).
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
    RatioReporter(std::string measured, std::string baseline, Clock clock,
                  std::function<void(double measured, double baseline)> line)
        : measured_(std::move(measured)), baseline_(std::move(baseline)), clock_(clock), line_(std::move(line)) {}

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
        auto measured = seconds_.find(measured_);
        auto baseline = seconds_.find(baseline_);
        if (measured == seconds_.end() || baseline == seconds_.end()) return;
        line_(measured->second, baseline->second);
    }

private:
    std::string measured_, baseline_;
    Clock clock_;
    std::function<void(double, double)> line_;
    std::map<std::string, double> seconds_;  // the last (median) time of each benchmark
};

}  // namespace vesk::bench

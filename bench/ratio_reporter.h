#pragma once
// The reporter of the ratio benchmarks: the usual table, then for each
// comparison one line that sets the measured benchmark's time against its
// baseline's, both from the same run (single runs, or the median of
// repetitions), and a row for the goals table of scripts/bench.sh:
//   row<TAB>figure<TAB>ours<TAB>baseline<TAB>ratio<TAB>goal
// (baseline and ratio "-" for a figure with no real alternative to set it against).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk::bench {

// Seconds as the table shows them: "12.3 us", "1.84 ms".
inline std::string FormatSeconds(double seconds) {
    char text[32];
    if (seconds >= 1e-3) {
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    }
    return text;
}

inline void PrintGoalRow(const std::string& figure, const std::string& ours, const std::string& baseline, double ratio,
                         const std::string& goal) {
    std::printf("row\t%s\t%s\t%s\t%.2f\t%s\n", figure.c_str(), ours.c_str(), baseline.c_str(), ratio, goal.c_str());
}

// A row for a figure that has no baseline a user could pick instead: shown
// against its goal alone.
inline void PrintFigureRow(const std::string& figure, const std::string& ours, const std::string& goal) {
    std::printf("row\t%s\t%s\t-\t-\t%s\n", figure.c_str(), ours.c_str(), goal.c_str());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Real, Cpu };
    // `line` gets the measured and the baseline times in seconds and prints the result.
    using Line = std::function<void(double measured, double baseline)>;
    struct Comparison {
        std::string measured, baseline;
        Line line;
    };
    RatioReporter(std::string measured, std::string baseline, Clock clock, Line line)
        : RatioReporter(clock, {{std::move(measured), std::move(baseline), std::move(line)}}) {}
    RatioReporter(Clock clock, std::vector<Comparison> comparisons)
        : clock_(clock), comparisons_(std::move(comparisons)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // Single runs and the median of repetitions; other aggregates are skipped.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double time = clock_ == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            // Named as registered: "BM_Name", or "BM_Name/640/480" with arguments.
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            seconds_[name] = time / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Comparison& c : comparisons_) {
            auto measured = seconds_.find(c.measured);
            auto baseline = seconds_.find(c.baseline);
            if (measured == seconds_.end() || baseline == seconds_.end()) continue;
            c.line(measured->second, baseline->second);
        }
        std::fflush(stdout);
    }

private:
    Clock clock_;
    std::vector<Comparison> comparisons_;
    std::map<std::string, double> seconds_;  // the last (median) time of each benchmark
};

}  // namespace vesk::bench

#pragma once
// main() of the benchmarks that report a ratio: repetitions interleaved at
// random, so drifting machine load hits the measured side and its baseline
// alike. Flags given on the command line come after the defaults and win.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace vesk::bench {

inline int RunInterleaved(int argc, char** argv, benchmark::BenchmarkReporter& reporter, const char* minTime) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string minTimeFlag = std::string("--benchmark_min_time=") + minTime;
    std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), minTimeFlag.data(), aggregatesOnly.data()});
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace vesk::bench

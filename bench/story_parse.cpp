// A 50-story list answer: ParseJson (the fast reader in front of the JSON
// library) against the library's parse alone, which is how answers were
// read before; and turning the answer into the neighbour array (lenient
// parse, building, compact writing) against the library's bare parse of the
// same text. All in the same run.
//
//   bench_story_parse      the benchmarks, interleaved repetitions, then the
//                          ratios of the medians (flags given override the defaults)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interleaved_main.h"
#include "platform/net/json_util.h"
#include "ratio_reporter.h"
#include "story_list_answer.h"
#include "story_service/neighbor_array.h"

namespace {

const std::string& Answer() {
    static const std::string text = vesk::bench::StoryListAnswer();
    return text;
}

// The baseline: the library parses the text into the same document type.
void BM_BareParse(benchmark::State& state) {
    const std::string& text = Answer();
    for (auto _ : state) {
        auto json = vesk::Json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// What the client does with the related-stories answer.
void BM_NeighborArray(benchmark::State& state) {
    const std::string& text = Answer();
    std::size_t out = 0;
    for (auto _ : state) {
        std::string neighbors = vesk::BuildNeighborArrayText(text, "place", "3");
        out = neighbors.size();
        benchmark::DoNotOptimize(neighbors);
    }
    if (out < 1000) state.SkipWithError("the neighbour array is unexpectedly small");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The parse alone, as the frame loop pays for it before a reader reads the
// document (freeing it afterwards is not timed, on either side).
template <std::optional<vesk::Json> (*Parse)(std::string_view)>
void ParseOnly(benchmark::State& state) {
    const std::string& text = Answer();
    for (auto _ : state) {
        auto json = Parse(text);
        if (!json) state.SkipWithError("the answer did not parse");
        benchmark::DoNotOptimize(json);
        state.PauseTiming();
        json.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// What the readers get: the fast reader in front of the library.
void BM_ParseJson(benchmark::State& state) {
    ParseOnly<vesk::ParseJson>(state);
}
// The same through the JSON library alone: the parse before the fast reader.
void BM_ParseJsonReference(benchmark::State& state) {
    ParseOnly<vesk::ParseJsonReference>(state);
}

BENCHMARK(BM_BareParse);
BENCHMARK(BM_NeighborArray);
BENCHMARK(BM_ParseJsonReference);
BENCHMARK(BM_ParseJson);

}  // namespace

int main(int argc, char** argv) {
    using vesk::bench::FormatSeconds;
    using vesk::bench::PrintGoalRow;
    vesk::bench::RatioReporter reporter(
        vesk::bench::RatioReporter::Clock::Cpu,
        {{"BM_ParseJson", "BM_ParseJsonReference",
          [](double ours, double before) {
              std::printf(
                  "\n50-story answer (%zu bytes): ParseJson %.1f us, the library's parse %.1f us, ratio %.3f "
                  "(goal: at most 0.5 ms on the frame loop)\n",
                  Answer().size(), ours * 1e6, before * 1e6, ours / before);
              PrintGoalRow("50-story answer parsed on the frame loop (ParseJson vs the library's parse)",
                           FormatSeconds(ours), FormatSeconds(before), ours / before, "<= 0.5 ms");
          }},
         {"BM_NeighborArray", "BM_BareParse", [](double ours, double bare) {
              std::printf("50-story answer: neighbour array %.1f us, bare parse %.1f us, ratio %.3f (goal <= 1.25)\n",
                          ours * 1e6, bare * 1e6, ours / bare);
              PrintGoalRow("neighbour array of a 50-story answer (vs the library's bare parse)", FormatSeconds(ours),
                           FormatSeconds(bare), ours / bare, "<= 1.25x");
          }}});
    return vesk::bench::RunInterleaved(argc, argv, reporter, "0.2");
}

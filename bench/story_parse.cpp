// A 50-story list answer: read into stories as the app reads it (the fast
// parse building only the members the reader reads) against the JSON
// library's parse of the whole document and the same read, which is how
// answers were read before, each with the document freed; and turning the answer into the neighbour array (lenient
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
#include "story_service/story_reader.h"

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

// What the frame loop pays for an answer: the parse, the read, and freeing
// the document (and, at the end of the iteration, the stories), all timed.
template <vesk::Result<std::vector<vesk::Story>> (*Read)(std::string_view)>
void ReadList(benchmark::State& state) {
    const std::string& text = Answer();
    for (auto _ : state) {
        auto stories = Read(text);
        if (!stories || stories->size() != 50) state.SkipWithError("the answer did not read as 50 stories");
        benchmark::DoNotOptimize(stories);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The app's reader: the fast parse, building only what the reader reads.
vesk::Result<std::vector<vesk::Story>> AppRead(std::string_view text) {
    return vesk::ReadStoryList(text, 50);
}
// The same read from the JSON library's whole document.
vesk::Result<std::vector<vesk::Story>> LibraryRead(std::string_view text) {
    auto json = vesk::ParseJsonReference(text);
    if (!json) return vesk::Fail("not JSON");
    return vesk::ReadParsedStoryList(*json, 50);
}

void BM_ReadStoryList(benchmark::State& state) {
    ReadList<AppRead>(state);
}
void BM_LibraryParseAndRead(benchmark::State& state) {
    ReadList<LibraryRead>(state);
}

BENCHMARK(BM_BareParse);
BENCHMARK(BM_NeighborArray);
BENCHMARK(BM_LibraryParseAndRead);
BENCHMARK(BM_ReadStoryList);

}  // namespace

int main(int argc, char** argv) {
    using vesk::bench::FormatSeconds;
    using vesk::bench::PrintGoalRow;
    vesk::bench::RatioReporter reporter(
        vesk::bench::RatioReporter::Clock::Cpu,
        {{"BM_ReadStoryList", "BM_LibraryParseAndRead",
          [](double ours, double before) {
              std::printf(
                  "\n50-story answer (%zu bytes) read, freeing included: ReadStoryList %.1f us, the library's parse "
                  "and the same read %.1f us, ratio %.3f (goal: at most 0.5 ms on the frame loop)\n",
                  Answer().size(), ours * 1e6, before * 1e6, ours / before);
              PrintGoalRow("50-story answer read, freeing included (ReadStoryList vs the library's parse and read)",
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

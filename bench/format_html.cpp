// FormatHTML, and the runs a rich-text label shows of the same text
// (ParseRichText: the label's rendering of story markup), on ordinary and
// hostile story texts of growing size, against a plain pass over the same
// bytes (a copy and a count of '<'). Time per byte that stays flat as the
// size grows shows both are linear; the ratio to the baseline shows the cost.
#include "story_list/format_html.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/ui/rich_text.h"

namespace {

enum Kind { kStory, kOpenBrackets, kManyTags, kManyAddresses, kRandomBytes };

std::string Make(Kind kind, std::size_t size) {
    std::string out;
    out.reserve(size + 64);
    std::mt19937 random(3);
    while (out.size() < size) {
        switch (kind) {
            case kStory:
                out +=
                    "<p>The <b>lighthouse</b> has guided boats since 1543.&nbsp;See www.harbour.example/light "
                    "or https://example.org/vesk/lighthouse for the steps.</p>\n";
                break;
            case kOpenBrackets:
                out += "<<<<<<<<";
                break;
            case kManyTags:
                out += "<a><b>";
                break;
            case kManyAddresses:
                out += "xwww.http://";
                break;
            case kRandomBytes:
                out.push_back(static_cast<char>(random() & 0xFF));
                break;
        }
    }
    out.resize(size);
    return out;
}

void BM_FormatHTML(benchmark::State& state) {
    const std::string text = Make(static_cast<Kind>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(vesk::FormatHTML(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(1));
}

void BM_RichTextRuns(benchmark::State& state) {
    const std::string text = Make(static_cast<Kind>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(vesk::ParseRichText(text, vesk::TextStyle{}, true));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(1));
}

void BM_PlainPass(benchmark::State& state) {
    const std::string text = Make(static_cast<Kind>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(std::count(copy.begin(), copy.end(), '<'));
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(1));
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int kind : {kStory, kOpenBrackets, kManyTags, kManyAddresses, kRandomBytes})
        for (int size : {64 << 10, 256 << 10, 1 << 20}) b->Args({kind, size});
    b->ArgNames({"kind", "bytes"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_PlainPass)->Apply(Sizes);
BENCHMARK(BM_FormatHTML)->Apply(Sizes);
BENCHMARK(BM_RichTextRuns)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();

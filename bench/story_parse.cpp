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
#include "story_service/neighbor_array.h"
#include "story_service/story_reader.h"

namespace {

// A list answer shaped like the story server's with populate=*: 50 stories,
// each with three pictures (with their thumbnail and small formats), a video
// on every third, the author, and the paging block.
std::string StoryListAnswer() {
    using vesk::Json;
    auto media = [](int story, int index, const char* ext) {
        const std::string name = "story" + std::to_string(story) + "_" + std::to_string(index);
        Json m;
        m["id"] = story * 10 + index;
        auto& a = m["attributes"];
        a["name"] = name + "." + ext;
        a["alternativeText"] = nullptr;
        a["caption"] = nullptr;
        a["width"] = 640;
        a["height"] = 480;
        for (const char* format : {"thumbnail", "small"}) {
            auto& f = a["formats"][format];
            f["name"] = std::string(format) + "_" + name + "." + ext;
            f["hash"] = std::string(format) + "_" + name + "_4f1c2a";
            f["ext"] = std::string(".") + ext;
            f["mime"] = std::string("image/") + ext;
            f["width"] = 208;
            f["height"] = 156;
            f["size"] = 7.42;
            f["url"] = "/uploads/" + std::string(format) + "_" + name + "_4f1c2a." + ext;
        }
        a["hash"] = name + "_4f1c2a";
        a["ext"] = std::string(".") + ext;
        a["mime"] = std::string("image/") + ext;
        a["size"] = 41.87;
        a["url"] = "/uploads/" + name + "_4f1c2a." + ext;
        a["provider"] = "local";
        a["createdAt"] = "2024-05-01T10:00:00.000Z";
        a["updatedAt"] = "2024-05-01T10:00:00.000Z";
        return m;
    };
    Json list;
    list["data"] = Json::array();
    for (int i = 50; i >= 1; --i) {
        Json e;
        e["id"] = i;
        auto& a = e["attributes"];
        a["title"] = "Story number " + std::to_string(i);
        a["content"] = "<p>The <b>story</b> of place " + std::to_string(i) +
                       ", told in a few sentences with some markup &amp; an address.</p><p>Via Roma " +
                       std::to_string(i) + "<br>Old town</p>";
        a["latitude"] = 44.39 + i * 0.0001;
        a["longitude"] = 8.98 - i * 0.0001;
        a["altitude"] = 12;
        a["anchor_id"] = i % 4 == 0 ? "ua-4f1c2a9be3d0" : "0";
        a["tag"] = "place";
        a["link"] = "https://example.org/vesk/" + std::to_string(i);
        a["isPublished"] = true;
        a["object_transform"] = Json::parse(R"([{"x":0,"y":0,"z":1}])");
        a["createdAt"] = "2024-05-01T10:00:00.000Z";
        a["updatedAt"] = "2024-05-01T10:00:00.000Z";
        a["cover_image"]["data"] = Json::array({media(i, 1, "jpg"), media(i, 2, "jpg"), media(i, 3, "png")});
        a["video"]["data"] = i % 3 == 0 ? Json::array({media(i, 9, "mp4")}) : Json(nullptr);
        a["user"]["data"]["id"] = 1;
        a["user"]["data"]["attributes"]["username"] = "curator";
        list["data"].push_back(std::move(e));
    }
    list["meta"]["pagination"] = Json::parse(R"({"page":1,"pageSize":50,"pageCount":1,"total":50})");
    return vesk::JsonDumpCompact(list);
}

const std::string& Answer() {
    static const std::string text = StoryListAnswer();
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

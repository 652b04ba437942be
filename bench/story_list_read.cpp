// The story list answer read natively, as the app's list reads it (the
// reader of story_service/story_reader.h, at most 50 stories): the time of
// one read, median of 15 batches of 20 reads. bench/web_first_load.mjs reads
// the same text with the same code in the browser (the web build) and sets
// the two against each other.
//
//   bench_story_list_read                     prints "native_read_ms<TAB>N"
//   bench_story_list_read --write-answer FILE also writes the answer there
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "story_list_answer.h"
#include "story_service/story_reader.h"

int main(int argc, char** argv) {
    const std::string answer = vesk::bench::StoryListAnswer();
    if (argc == 3 && std::strcmp(argv[1], "--write-answer") == 0) {
        std::ofstream out(argv[2], std::ios::binary);
        out << answer;
        if (!out) {
            std::fprintf(stderr, "bench_story_list_read: cannot write %s\n", argv[2]);
            return 1;
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: bench_story_list_read [--write-answer FILE]\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> batches;
    std::size_t read = 0;
    for (int batch = 0; batch < 15; ++batch) {
        const auto start = Clock::now();
        for (int i = 0; i < 20; ++i) {
            auto stories = vesk::ReadStoryList(answer, 50);
            read = stories ? stories->size() : 0;
        }
        batches.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 20);
    }
    if (read != 50) {
        std::fprintf(stderr, "bench_story_list_read: %zu stories read, not 50\n", read);
        return 1;
    }
    std::nth_element(batches.begin(), batches.begin() + 7, batches.end());
    std::printf("native_read_ms\t%.4f\n", batches[7]);
    return 0;
}

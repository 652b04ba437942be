// One engine frame with 1,000 scene objects (one updating component each) and
// 1,000 routines waiting on the scaled clock, against a plain loop doing the
// same work over the same objects; and a frame of 1,000 objects whose
// components have no per-frame work, which should cost next to nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "interleaved_main.h"
#include "platform/engine/engine.h"
#include "ratio_reporter.h"

namespace {
using namespace vesk;

// The labels passed to line() in main spell this count out as text, so a new value here needs new
// labels there.
constexpr int kObjects = 1000;

struct Spinner : Component {
    float angle = 0;
    void Update() override { angle += 1.0f; }
    // Called on a Spinner pointer and not virtual, so the baseline pays no dispatch cost.
    void Tick() { angle += 1.0f; }  // the same work, called directly
};

Routine Waiting() {
    // At 1/60 s a frame this wait needs 60 billion frames to come due, so the timed frames measure
    // waiting routines and never a resume.
    co_await WaitForSeconds(1e9);
}

struct Idle : Component {
    float angle = 0;
};

// The scene builder captures `this` and fills `spinners` with raw pointers to components living in
// the engine's scene, so the fixture must stay where it was built and the pointers serve only
// while that scene is loaded.
struct Fixture {
    Engine engine;
    std::vector<Spinner*> spinners;
    explicit Fixture(bool withRoutines, bool idle = false) {
        engine.scenes().Register("Bench", [this, idle](Scene& s) {
            for (int i = 0; i < kObjects; ++i) {
                auto& o = s.CreateObject("obj" + std::to_string(i));
                // An idle fixture leaves `spinners` empty, so asking for routines as well would
                // start none.
                if (idle) {
                    o.AddComponent<Idle>();
                    continue;
                }
                auto& c = o.AddComponent<Spinner>();
                spinners.push_back(&c);
            }
        });
        engine.scenes().LoadNow("Bench");
        // A frame of zero length runs before any timing, which keeps one-off work of a first frame
        // out of the figures.
        engine.Step(0);
        if (withRoutines)
            for (auto* c : spinners) c->StartRoutine(Waiting());
    }
};

void BM_EngineFrame_Objects(benchmark::State& state) {
    Fixture f(false);
    for (auto _ : state) f.engine.Step(1.0 / 60);
    // kIsRate divides the count by the measured time and kInvert flips the result, giving time per
    // object: 1,000 iterations in 10 ms are 1,000,000 object updates, so 10 ns each.
    state.counters["ns_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EngineFrame_ObjectsAndRoutines(benchmark::State& state) {
    Fixture f(true);
    for (auto _ : state) f.engine.Step(1.0 / 60);
    // An object and its routine count as one unit, so the divisor is 1,000 a frame, not 2,000.
    state.counters["ns_per_object_and_routine"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kObjects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EngineFrame_ObjectsWithoutFrameWork(benchmark::State& state) {
    Fixture f(false, true);
    for (auto _ : state) f.engine.Step(1.0 / 60);
    state.counters["ns_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Baseline: the same updates in a plain loop, and the same 1,000 time checks.
void BM_PlainLoop_Baseline(benchmark::State& state) {
    // The objects are created just as for the engine runs, but the timed loop never steps this
    // engine.
    Fixture f(false);
    std::vector<double> wakeTimes(kObjects, 1e9);
    double now = 0;
    for (auto _ : state) {
        now += 1.0 / 60;
        for (auto* s : f.spinners) s->Tick();
        int due = 0;
        for (double t : wakeTimes) due += (now >= t);
        // Using the sum keeps the compiler from dropping the time checks.
        benchmark::DoNotOptimize(due);
    }
    state.counters["ns_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PlainLoop_Baseline);
BENCHMARK(BM_EngineFrame_Objects);
BENCHMARK(BM_EngineFrame_ObjectsAndRoutines);
BENCHMARK(BM_EngineFrame_ObjectsWithoutFrameWork);

}  // namespace

int main(int argc, char** argv) {
    using vesk::bench::FormatSeconds;
    using vesk::bench::PrintGoalRow;
    // The returned lambda copies only the pointer, so `figure` must outlive the reporter, as
    // string literals do. Times arrive in seconds: 0.000012 prints as 12.00 us.
    auto line = [](const char* figure) {
        return [figure](double ours, double plain) {
            std::printf("\n%s: %.2f us a frame, plain loop %.2f us, ratio %.2f (goal <= 3x)\n", figure, ours * 1e6,
                        plain * 1e6, ours / plain);
            PrintGoalRow(figure, FormatSeconds(ours), FormatSeconds(plain), ours / plain, "<= 3x");
        };
    };
    // The names must match the registered functions exactly. The benchmark without frame work has
    // no entry, so it gets no ratio.
    vesk::bench::RatioReporter reporter(
        vesk::bench::RatioReporter::Clock::Cpu,
        {{"BM_EngineFrame_ObjectsAndRoutines", "BM_PlainLoop_Baseline",
          line("engine frame, 1,000 objects and 1,000 routines (vs a plain loop)")},
         {"BM_EngineFrame_Objects", "BM_PlainLoop_Baseline", line("engine frame, 1,000 objects (vs a plain loop)")}});
    return vesk::bench::RunInterleaved(argc, argv, reporter, "0.2");
}

// Life cycle, routines, delayed calls, destruction and scene changes of the engine core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk {
namespace {

// Steps an engine by hand in frames of a sixtieth of a second and compares what its components,
// routines and delayed calls did with the exact order or frame expected. Recorder components write
// their hooks to one log owned by the fixture, which tests clear between phases so that a
// comparison covers the last phase alone. Updates and waits move on only when Step, RunFor or
// RunFrames is called, while waking, enabling and the first stretch of a routine happen inside the
// call that causes them. Scene A is built by whatever builder the test has set, and B stays empty.
constexpr double kStep = 1.0 / 60.0;

struct Recorder : Component {
    std::vector<std::string>* log = nullptr;
    std::string id;
    // Components added outside a scene build wake at once, before fields are set.
    void Note(const char* hook) {
        // With log still null the hook leaves no trace, so a recorder added to a running scene
        // shows neither its Awake nor its first OnEnable.
        if (log) log->push_back(id + "." + hook);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

class EngineTest : public ::testing::Test {
protected:
    // Declared before the engine: components still log while it shuts down.
    std::vector<std::string> log;
    // Empty while SetUp loads A, which then starts as an empty scene. A test that wants to watch a
    // build sets it and loads A again; it is read at each load, not when A is registered.
    std::function<void(Scene&)> builder;
    Engine engine;

    void SetUp() override {
        engine.scenes().Register("A", [this](Scene& s) {
            if (builder) builder(s);
        });
        engine.scenes().Register("B", [](Scene&) {});
        engine.scenes().LoadNow("A");
    }
    Scene& scene() { return *engine.activeScene(); }
    Recorder& AddRecorder(SceneObject& o, const std::string& id) {
        auto& r = o.AddComponent<Recorder>();
        r.log = &log;
        r.id = id;
        return r;
    }
};

TEST_F(EngineTest, LifeCycleRunsInOrderAndAwakeWaitsForTheWholeBuild) {
    builder = [this](Scene& s) {
        auto& a = s.CreateObject("a");
        AddRecorder(a, "a");
        log.push_back("built");
    };
    engine.scenes().LoadNow("A");
    EXPECT_EQ(log, (std::vector<std::string>{"built", "a.Awake", "a.OnEnable"}));
    log.clear();
    engine.Step(kStep);
    // Start is left to the first frame and comes just before the first Update.
    EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.Update"}));
    log.clear();
    scene().Find("a")->SetActive(false);
    // Find passes over inactive objects, so switching it back on needs the other lookup. Awake and
    // Start are not repeated.
    scene().FindIncludingInactive("a")->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
    log.clear();
    engine.scenes().LoadScene("B");
    engine.Step(kStep);  // the load happens at the end of this frame
    // LoadScene merely asks for the load, so the old scene still gets this frame's Update before
    // it is taken down.
    EXPECT_EQ(log, (std::vector<std::string>{"a.Update", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(EngineTest, InactiveObjectsWakeWhenFirstActivated) {
    auto& o = scene().CreateObject("late");
    // Switched off before the recorder is added, which holds Awake back until the log is set.
    o.SetActive(false);
    AddRecorder(o, "late");
    EXPECT_TRUE(log.empty());
    engine.Step(kStep);
    EXPECT_TRUE(log.empty());
    o.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
}

// The counter tells how many stretches have begun: with 3 frames it goes 1, 2, 3 and then -1, a
// value no count can reach, when the loop is done. The pointer has to stay valid until then.
Routine CountFrames(int* counter, int frames) {
    for (int i = 0; i < frames; ++i) {
        ++*counter;
        co_await NextFrame();
    }
    *counter = -1;
}

// Reads the clock after the wait, so the mark is the time of the frame that resumed it.
Routine WaitThenMark(double seconds, const Time* clock, double* markedAt) {
    co_await WaitForSeconds(seconds);
    *markedAt = clock->time();
}

Routine Child(std::vector<std::string>* log) {
    log->push_back("child start");
    co_await NextFrame();
    log->push_back("child end");
}

Routine Parent(std::vector<std::string>* log) {
    log->push_back("parent start");
    // Awaiting a child starts it at once, and the parent goes on when the child has ended.
    co_await Child(log);
    log->push_back("parent end");
}

TEST_F(EngineTest, RoutinesWaitForFramesSecondsConditionsAndChildren) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    host.log = &log;
    int frames = 0;
    host.StartRoutine(CountFrames(&frames, 3));
    EXPECT_EQ(frames, 1);  // runs at once up to its first wait
    // A frame in which no time passes.
    engine.Step(0);
    EXPECT_EQ(frames, 1);  // a wait for the next frame is not over in the frame it began
    engine.Step(kStep);
    EXPECT_EQ(frames, 2);

    double marked = -1;
    // The clock has already moved by the steps above, so the wait is measured from here.
    const double started = engine.time().time();
    host.StartRoutine(WaitThenMark(3.0, &host.engine().time(), &marked));
    // Stops 0.05 s short of the wait; the next run goes to 3.15 s, so the wait must end in
    // between.
    engine.RunFor(2.95, kStep);
    EXPECT_LT(marked, 0);
    engine.RunFor(0.2, kStep);
    // 3 s are 180 frames of kStep. The tolerance leaves room for rounding but not for a single
    // frame.
    EXPECT_NEAR(marked - started, 3.0, 1e-9);  // on the very frame the time is up

    bool flag = false;
    bool resumed = false;
    // The pointers are parameters, not captures: parameters are copied into the coroutine's frame,
    // while captures would die with the lambda at the end of this statement, before the routine
    // resumes.
    host.StartRoutine([](bool* f, bool* r) -> Routine {
        co_await WaitUntil([f] { return *f; });
        *r = true;
    }(&flag, &resumed));
    engine.RunFrames(3, kStep);
    EXPECT_FALSE(resumed);
    flag = true;
    engine.Step(kStep);
    EXPECT_TRUE(resumed);

    std::vector<std::string> order;
    host.StartRoutine(Parent(&order));
    // Two frames have to be enough for the child's single wait and for the parent to go on after
    // it.
    engine.RunFrames(2, kStep);
    EXPECT_EQ(order, (std::vector<std::string>{"parent start", "child start", "child end", "parent end"}));
}

TEST_F(EngineTest, ScaledWaitsAndFadesStandStillWhileTimeIsPaused) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    host.log = &log;
    double marked = -1;
    host.StartRoutine(WaitThenMark(1.0, &host.engine().time(), &marked));
    bool called = false;
    host.Invoke([&] { called = true; }, 1.0);
    // Set after both waits have begun, so the pause has to hold waits already pending.
    engine.time().setTimeScale(0);
    engine.RunFor(5, kStep);
    EXPECT_LT(marked, 0);
    EXPECT_FALSE(called);
    engine.time().setTimeScale(1);
    // Nothing of the second was used up during the pause, so all of it is still due; the extra
    // 0.02 s is about one frame to spare.
    engine.RunFor(1.02, kStep);
    EXPECT_GE(marked, 0);
    EXPECT_TRUE(called);
}

TEST_F(EngineTest, DestroyedOwnersNeverRunTheirRoutinesListenersOrDelayedCalls) {
    auto& obj = scene().CreateObject("owner");
    auto& owner = AddRecorder(obj, "owner");
    // On an object of its own, so the button outlives the owner and can still be clicked.
    auto& button = scene().CreateObject("button").AddComponent<Button>();
    int clicks = 0, delayed = 0, frames = 0;
    // The listener is bound to the owner's lifetime, not the button's, which is what ends it when
    // the owner is destroyed.
    button.onClick.AddListener(owner.lifetime(), [&] { ++clicks; });
    owner.Invoke([&] { ++delayed; }, 0.5);
    owner.StartRoutine(CountFrames(&frames, 100));
    // Shows that the listener works while the owner lives; otherwise the unchanged count below
    // would prove nothing.
    button.Click();
    EXPECT_EQ(clicks, 1);
    scene().Destroy(obj);
    EXPECT_EQ(scene().Find("owner"), nullptr);
    // No frame has run since Destroy, so the listener has to be cut off at once and not at the end
    // of a frame.
    button.Click();
    engine.RunFor(1, kStep);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(delayed, 0);
    // The 1 is the stretch that ran inside StartRoutine.
    EXPECT_EQ(frames, 1);
}

TEST_F(EngineTest, AComponentMayDestroyItsOwnObjectFromItsRoutine) {
    auto& obj = scene().CreateObject("self");
    auto& c = AddRecorder(obj, "self");
    bool after = false;
    c.StartRoutine([](Scene* s, SceneObject* o, bool* a) -> Routine {
        co_await NextFrame();
        s->Destroy(*o);
        *a = true;  // the frame is still alive until the end of the frame
        co_await NextFrame();
        *a = false;  // never reached
    }(&scene(), &obj, &after));
    engine.RunFrames(4, kStep);
    // True shows two things: the routine went on past Destroy to its next wait, and it was not
    // resumed later, which would have set the flag back to false.
    EXPECT_TRUE(after);
}

TEST_F(EngineTest, SceneLoadHappensAtTheEndOfTheFrameAndDropsPendingWork) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    host.log = &log;
    int delayed = 0;
    // Due after several frames, so it is still pending when the load comes at the end of the
    // first.
    host.Invoke([&] { ++delayed; }, 0.1);
    std::vector<std::string> loaded;
    engine.events().Subscribe([&](std::string_view kind, std::string_view text) {
        // The text of a "scene" event is the loaded scene's name. It is copied into a string
        // because a string_view does not own its characters.
        if (kind == "scene") loaded.emplace_back(text);
    });
    engine.scenes().LoadScene("B");
    EXPECT_EQ(scene().name(), "A");
    engine.Step(kStep);
    EXPECT_EQ(scene().name(), "B");
    EXPECT_EQ(loaded, (std::vector<std::string>{"B"}));
    engine.RunFor(1, kStep);
    EXPECT_EQ(delayed, 0);
    engine.scenes().LoadScene("Nowhere");  // logged, ignored
    engine.Step(kStep);
    EXPECT_EQ(scene().name(), "B");
}

TEST_F(EngineTest, LookupsByNameAndTagSkipInactiveObjects) {
    auto& root = scene().CreateObject("root");
    auto& child = scene().CreateObject("target", &root);
    child.setTag("hotspot");
    auto& other = scene().CreateObject("target");
    other.setTag("hotspot");
    EXPECT_EQ(scene().Find("target"), &child);  // first in scene order
    root.SetActive(false);
    // The child is not switched off itself; being under an inactive root is enough to hide it from
    // Find.
    EXPECT_EQ(scene().Find("target"), &other);
    EXPECT_EQ(scene().FindGameObjectsWithTag("hotspot").size(), 1u);
    EXPECT_EQ(scene().FindIncludingInactive("target"), &child);
    // FindChild still sees the child although the whole tree is inactive.
    EXPECT_EQ(root.FindChild("target"), &child);
}

TEST_F(EngineTest, TemplatesBuildTreesWhoseComponentsWakeTogether) {
    Template prefab = [this](Scene& s, SceneObject* parent) -> SceneObject& {
        auto& top = s.CreateObject("Prefab", parent);
        AddRecorder(top, "top");
        auto& sub = s.CreateObject("Part", &top);
        AddRecorder(sub, "part");
        log.push_back("tree built");
        return top;
    };
    auto& holder = scene().CreateObject("holder");
    SceneObject& made = scene().Instantiate(prefab, Vec3(1, 2, 3), QuatIdentity(), &holder);
    EXPECT_EQ(made.parent(), &holder);
    EXPECT_EQ(made.position(), Vec3(1, 2, 3));
    EXPECT_EQ(log,
              (std::vector<std::string>{"tree built", "top.Awake", "top.OnEnable", "part.Awake", "part.OnEnable"}));
}

// Per-frame work is the components' own: one without Update or LateUpdate
// leaves the frame loop's lists after its first frame, one moved under an
// inactive parent is passed over, and routines still resume in the order of
// their components, also when a component starts its first routine while
// the routine loop is under way.
struct Quiet : Component {};

struct Starter : Component {
    std::vector<std::string>* log = nullptr;
    std::string id;
    // The name is taken by value so that the coroutine's frame keeps a copy; a reference to the
    // caller's temporary string would dangle after the wait.
    Routine Resumed(std::string name) {
        log->push_back(name + " began");
        // Waits for no time but still hands control back, so what follows is left to the routine
        // loop.
        co_await WaitForSeconds(0);
        log->push_back(name + " resumed");
    }
};

TEST_F(EngineTest, PerFrameWorkIsOptInAndRoutinesKeepTheirComponentsOrder) {
    auto& quiet = scene().CreateObject("quiet").AddComponent<Quiet>();
    auto& busy = AddRecorder(scene().CreateObject("busy"), "busy");
    engine.Step(0);
    const auto work = scene().perFrameWork();
    EXPECT_EQ(work.updates, 1u) << "only the component with an Update stays on the list";
    EXPECT_EQ(work.lateUpdates, 0u);
    EXPECT_EQ(work.routineOwners, 0u);
    (void)quiet;

    auto& parent = scene().CreateObject("parent");
    parent.SetActive(false);
    log.clear();
    // Unlike SetActive, the move itself calls neither OnDisable nor OnEnable: the log stays empty
    // after it.
    busy.gameObject().SetParent(&parent, false);
    engine.Step(kStep);
    EXPECT_TRUE(log.empty()) << "under an inactive parent nothing runs";
    busy.gameObject().SetParent(nullptr, false);
    engine.Step(kStep);
    // Update picks up again without a second Start.
    EXPECT_EQ(log, (std::vector<std::string>{"busy.Update"}));

    // a, b, c in creation order; b's routine, resumed first, starts routines
    // on a (before it: its turn has passed, so it resumes next frame) and on
    // c (after it: resumed in this same frame, its wait being over).
    std::vector<std::string> order;
    std::vector<Starter*> s;
    for (const char* id : {"a", "b", "c"}) {
        auto& st = scene().CreateObject(id).AddComponent<Starter>();
        st.log = &order;
        st.id = id;
        s.push_back(&st);
    }
    s[1]->StartRoutine([](Starter* a, Starter* c, std::vector<std::string>* out) -> Routine {
        co_await WaitForSeconds(0.5);
        out->push_back("b resumed");
        // Each StartRoutine runs up to the first wait at once, so both "began" entries come before
        // anything is resumed.
        a->StartRoutine(a->Resumed("a"));
        c->StartRoutine(c->Resumed("c"));
    }(s[0], s[2], &order));
    const double started = engine.time().time();
    while (order.empty() && engine.time().time() < started + 1) engine.Step(kStep);
    // 0.5 s are 30 frames; half a frame of tolerance rules out one too early or too late.
    EXPECT_NEAR(engine.time().time() - started, 0.5, kStep / 2) << "on the frame the time is up";
    EXPECT_EQ(order, (std::vector<std::string>{"b resumed", "a began", "c began", "c resumed"}));
    engine.Step(kStep);
    EXPECT_EQ(order.back(), "a resumed");
    // Gives the loop one more frame to drop owners whose routines have ended.
    engine.Step(kStep);
    EXPECT_EQ(scene().perFrameWork().routineOwners, 0u) << "finished routines are reaped";
}

// A component leaves the frame lists while it has nothing to do and comes
// back, in its place among the others, from the next frame on; a label or
// a canvas group is on them only while it fades.
TEST_F(EngineTest, AComponentLeavesAndReentersTheFrameListsInItsPlace) {
    auto& first = AddRecorder(scene().CreateObject("first"), "first");
    auto& second = AddRecorder(scene().CreateObject("second"), "second");
    AddRecorder(scene().CreateObject("third"), "third");
    engine.Step(kStep);
    log.clear();

    second.SetProcessing(false);
    second.SetProcessing(false);
    engine.Step(kStep);
    EXPECT_EQ(log, (std::vector<std::string>{"first.Update", "third.Update"}));
    EXPECT_EQ(scene().perFrameWork().updates, 2u);
    EXPECT_FALSE(second.processing());

    second.SetProcessing(true);
    second.SetProcessing(true);  // twice is once
    first.SetProcessing(false);
    first.SetProcessing(true);  // gone and back before the list ran: no gap, no copy
    log.clear();
    engine.Step(kStep);
    EXPECT_EQ(log, (std::vector<std::string>{"first.Update", "second.Update", "third.Update"}));
    EXPECT_EQ(scene().perFrameWork().updates, 3u);

    auto& label = scene().CreateObject("label").AddComponent<Text>();
    auto& group = scene().CreateObject("group").AddComponent<CanvasGroup>();
    engine.Step(kStep);
    engine.Step(kStep);
    EXPECT_EQ(scene().perFrameWork().updates, 3u) << "still labels and groups cost no frame";
    label.CrossFadeAlpha(0, 0.1f, false);
    group.FadeTo(0, 0.1f);
    engine.Step(kStep);
    EXPECT_EQ(scene().perFrameWork().updates, 5u);
    for (int i = 0; i < 10; ++i) engine.Step(kStep);
    EXPECT_FLOAT_EQ(label.fadeAlpha(), 0);
    EXPECT_FLOAT_EQ(group.alpha, 0);
    EXPECT_EQ(scene().perFrameWork().updates, 3u) << "the fades are over, and so is their per-frame work";
}

}  // namespace
}  // namespace vesk

// The app host's life cycle, and two apps side by side in one process.
#include "app/app_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/scene.h"
#include "platform/net/http_awaitable.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_phone.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_rect.h"
#include "shell/save_system.h"
#include "support/http_fixture.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
// Steps AppHost frame by frame with made-up time steps, so that clocks and routines follow the
// seconds handed to Frame; the transfer test alone also waits in real time, for a local server.
// Each test gives its host a temporary data directory, and those that need something to watch load
// a small scene through the engine. A component that counts its updates and routine wake-ups shows
// whether time moves, while listeners and log sinks record what the host reports. Touches, text,
// keys and scrolls wait for the next frame, so a frame is stepped before their effect is checked.
constexpr double kStep = 1.0 / 60.0;

// A data directory of its own for each app.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& name) {
        // The process id keeps test programs that run at the same time apart, the name the
        // directories within one program. What a killed run with the same id left is removed
        // first, or it would count as this app's saved data.
        path = fs::temp_directory_path() / ("vesk-host-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // With an error code the removal does not throw, which in a destructor would end the
        // program. The tests declare the directory before the host, so the host is destroyed
        // first.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

LaunchPaths Launch(const TempDir& dir, const std::string& server) {
    LaunchPaths launch;
    launch.dataDir = dir.path.string();
    launch.assetsDir = std::string(VESK_SOURCE_DIR) + "/assets";
    launch.deployment.storyServerUrl = server;
    return launch;
}

// Counts its frames and its routine's seconds.
class Ticker : public Component {
public:
    int updates = 0;
    int routineTicks = 0;
    // Waits before it counts, so the first tick comes after a full second of app time: 1.5 s give
    // one tick, 2 s give two. It never returns by itself.
    Routine CountSeconds() {
        while (true) {
            co_await WaitForSeconds(1.0);
            ++routineTicks;
        }
    }

protected:
    void Update() override { ++updates; }
};

// The reference points into the scene loaded here and holds only while that scene stays loaded.
Ticker& AddTicker(Engine& engine) {
    engine.scenes().Register("Ticks", [](Scene& scene) { scene.CreateObject("Ticker").AddComponent<Ticker>(); });
    engine.scenes().LoadNow("Ticks");
    auto* ticker = engine.activeScene()->FindObjectOfType<Ticker>();
    ticker->StartRoutine(ticker->CountSeconds());
    return *ticker;
}

std::vector<std::string> Lifecycle(const std::vector<std::pair<std::string, std::string>>& events) {
    std::vector<std::string> out;
    for (auto& [kind, text] : events)
        if (kind == "lifecycle") out.push_back(text);
    return out;
}

// A save killed before its rename leaves "Vesk_save.dat.tmp-XXXXXX" behind:
// the next start removes such files and nothing else.
TEST(AppHost, StartRemovesTheTemporaryFilesOfInterruptedSaves) {
    TempDir dir("sweep");
    const std::vector<std::string> leftovers = {"Vesk_save.dat.tmp-a1B2c3", "curator_session.json.tmp-zzzzzz"};
    // Each name misses the pattern in one way: no suffix, five characters after the dash, a base
    // name that is not one of the app's files, seven characters. The leftovers have a known file
    // name and exactly six.
    const std::vector<std::string> kept = {"Vesk_save.dat", "Vesk_save.dat.tmp-short", "notes.tmp-abcdef",
                                           "Vesk_save.dat.tmp-abcdefg"};
    for (const auto& name : leftovers) std::ofstream(dir.path / name) << "part";
    for (const auto& name : kept) std::ofstream(dir.path / name) << "keep";
    AppHost host(Launch(dir, "http://127.0.0.1:9"));
    ASSERT_TRUE(host.Start());
    for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(dir.path / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir.path / name)) << name;
}

TEST(AppHost, PauseStopsTheClockRoutinesAndComponentsAndResumeGoesOn) {
    TempDir dir("pause");
    AppHost host(Launch(dir, "http://127.0.0.1:9"));
    std::vector<std::pair<std::string, std::string>> events;
    host.engine().events().Subscribe(
        [&](std::string_view kind, std::string_view text) { events.emplace_back(kind, text); });
    std::vector<bool> heard;
    host.engine().AddPauseListener([&](bool paused) { heard.push_back(paused); });
    Ticker& ticker = AddTicker(host.engine());
    for (int i = 0; i < 90; ++i) host.Frame(kStep);  // 1.5 s
    EXPECT_EQ(ticker.routineTicks, 1);
    const double before = host.engine().time().unscaledTime();
    const int updates = ticker.updates;

    host.Pause();
    host.Pause();  // twice is once
    EXPECT_TRUE(host.paused());
    for (int i = 0; i < 300; ++i) host.Frame(kStep);  // 5 s in the background
    EXPECT_EQ(host.engine().time().unscaledTime(), before);
    EXPECT_EQ(ticker.updates, updates);
    EXPECT_EQ(ticker.routineTicks, 1);

    host.Resume();
    // Thirty frames make up the half second that was still missing at the pause, and one more
    // leaves room for rounding in the sum of sixtieths.
    for (int i = 0; i < 31; ++i) host.Frame(kStep);  // the routine's second ends at 2 s of app time
    EXPECT_EQ(ticker.routineTicks, 2);
    EXPECT_GT(ticker.updates, updates);
    // One true and one false: the second Pause call reached neither the listeners nor the
    // lifecycle events.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(Lifecycle(events), (std::vector<std::string>{"pause", "resume"}));
}

TEST(AppHost, ATransferInFlightSurvivesAPause) {
    HttpFixtureServer server;
    server.Route("/slow", FixtureResponse::Text(200, "answer").After(std::chrono::milliseconds(150)));
    TempDir dir("transfer");
    AppHost host(Launch(dir, server.BaseUrl()));
    Ticker& ticker = AddTicker(host.engine());
    std::optional<HttpResponse> got;
    // The routine outlives this statement, so the lambda captures nothing: parameters are kept in
    // the coroutine's own frame, while captures would die with the temporary lambda.
    ticker.StartRoutine([](std::string url, std::optional<HttpResponse>* out) -> Routine {
        HttpRequest request;
        request.method = HttpMethod::Get;
        request.url = std::move(url);
        *out = co_await SendHttp(std::move(request));
    }(server.Url("/slow"), &got));
    host.Frame(kStep);
    host.Pause();
    // The answer arrives while the app is paused: nothing is delivered yet.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    // 400 ms of real time leave 250 ms after the server's delay of 150 ms. Frames keep coming to
    // show that none of them delivers the answer.
    while (std::chrono::steady_clock::now() < until) {
        host.Frame(kStep);
        host.http().Wait(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(got);
    EXPECT_EQ(host.http().InFlight(), 1u);
    host.Resume();
    // The number of rounds is bounded, so an answer lost in the pause fails the test instead of
    // hanging it.
    for (int i = 0; i < 200 && !got; ++i) {
        host.Frame(kStep);
        host.http().Wait(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ok) << got->error;
    EXPECT_EQ(got->body, "answer");
}

TEST(AppHost, ScrollAndTextReachTheControlsThroughTheEventSystem) {
    TempDir dir("input");
    AppHost host(Launch(dir, "http://127.0.0.1:9"));
    Engine& engine = host.engine();
    engine.scenes().Register("Form", [](Scene& scene) {
        SceneObject& canvas = ui::CreateCanvas(scene);
        ui::CreateInputField(scene, canvas, "Field", "hint", {0, 400}, {800, 120});
        ui::ScrollList list = ui::CreateScrollList(scene, canvas, "List", {0, -300}, {800, 400});
        // Ten rows of 100 are 1000 high in a list of 400; without the overflow there would be
        // nothing to scroll.
        for (int i = 0; i < 10; ++i)
            ui::CreateLabel(scene, *list.content, "Row" + std::to_string(i), "row", {0, 0}, {800, 100});
        LayoutRebuilder::MarkLayoutForRebuild(*list.content->GetComponent<RectTransform>());
    });
    engine.scenes().LoadNow("Form");
    // A step of zero lays the form out without moving the clock, so the screen rectangles read
    // below are in place.
    host.Frame(0);
    auto* field = engine.activeScene()->Find("Field")->GetComponent<InputField>();
    auto* scroll = engine.activeScene()->Find("List")->GetComponent<ScrollRect>();
    const Vec2 fieldCentre = field->gameObject().GetComponent<RectTransform>()->ScreenRect().center();
    const Vec2 listCentre = scroll->gameObject().GetComponent<RectTransform>()->ScreenRect().center();

    host.Text("ignored");  // no field has the keyboard yet
    host.Touch(0, fieldCentre, true);
    host.Frame(kStep);
    host.Touch(0, fieldCentre, false);
    host.Frame(kStep);
    ASSERT_EQ(EventSystem::Of(engine).focusedInput(), field);
    EXPECT_EQ(field->text(), "");
    // Both calls wait for the same frame and must take effect in this order: the backspace removes
    // the exclamation mark just typed and leaves the two-byte accented letter whole.
    host.Text("caf\xc3\xa9!");
    host.Key(EditKey::Backspace);
    EXPECT_EQ(field->text(), "") << "input waits for the frame";
    host.Frame(kStep);
    EXPECT_EQ(field->text(), "caf\xc3\xa9");

    const float top = scroll->verticalNormalizedPosition();
    host.Scroll(fieldCentre, {0, 200});  // not over the list
    host.Frame(kStep);
    EXPECT_EQ(scroll->verticalNormalizedPosition(), top);
    host.Scroll(listCentre, {0, 200});
    host.Frame(kStep);
    EXPECT_LT(scroll->verticalNormalizedPosition(), top);
    host.Key(EditKey::Escape);
    host.Frame(kStep);
    EXPECT_EQ(EventSystem::Of(engine).focusedInput(), nullptr);
}

// Everything one app owns is its own: log, deployment, paths, settings file,
// clock, routines, script commands, UI focus.
TEST(AppHost, TwoAppsInOneProcessShareNoState) {
    TempDir dirA("a"), dirB("b");
    AppHost a(Launch(dirA, "http://127.0.0.1:9")), b(Launch(dirB, "http://127.0.0.2:9"));
    for (AppHost* host : {&a, &b}) InstallSimPhone(host->engine());
    std::vector<std::string> logA, logB;
    a.engine().log().AddSink([&](LogLevel, std::string_view t) { logA.emplace_back(t); });
    b.engine().log().AddSink([&](LogLevel, std::string_view t) { logB.emplace_back(t); });
    RegisterScriptCommand(a.engine(), "only-in-a", [](ScriptRunner&, const ScriptCommand&) -> Status { return {}; });
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());

    EXPECT_EQ(a.engine().deployment().storyServerUrl, "http://127.0.0.1:9");
    EXPECT_EQ(b.engine().deployment().storyServerUrl, "http://127.0.0.2:9");
    EXPECT_EQ(SaveSystem::FilePath(a.engine()), dirA.path.string() + "/Vesk_save.dat");
    EXPECT_EQ(SaveSystem::FilePath(b.engine()), dirB.path.string() + "/Vesk_save.dat");
    a.engine().log().Info("from a");
    EXPECT_EQ(std::count(logA.begin(), logA.end(), "from a"), 1);
    EXPECT_EQ(std::count(logB.begin(), logB.end(), "from a"), 0);
    EXPECT_TRUE(IsScriptCommand(a.engine(), "only-in-a"));
    EXPECT_FALSE(IsScriptCommand(b.engine(), "only-in-a"));
    std::istringstream script("only-in-a\n");
    Script parsed;
    // The same word is a command in one app and a parse error in the other, because commands are
    // looked up in the engine handed in.
    EXPECT_FALSE(ParseScript(b.engine(), script, parsed));

    // Clocks and routines: frames of one app are not frames of the other,
    // and a pause of one leaves the other running.
    Ticker& ta = AddTicker(a.engine());
    Ticker& tb = AddTicker(b.engine());
    // Paused before its first frame, so its time is still exactly 0 after the 130 frames below.
    b.Pause();
    for (int i = 0; i < 130; ++i) {
        a.Frame(kStep);
        b.Frame(kStep);
    }
    // 130 frames are about 2.17 s, enough for two ticks and short of a third.
    EXPECT_EQ(ta.routineTicks, 2);
    EXPECT_EQ(tb.routineTicks, 0);
    EXPECT_EQ(b.engine().time().unscaledTime(), 0);
    b.Resume();
    // 70 frames are about 1.17 s: one tick for this app, while the other gets no frames and stays
    // at two.
    for (int i = 0; i < 70; ++i) b.Frame(kStep);
    EXPECT_EQ(tb.routineTicks, 1);
    EXPECT_EQ(ta.routineTicks, 2);
}

}  // namespace
}  // namespace vesk

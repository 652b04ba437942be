// The "Immersive" scene against an HTTP fixture story server: touching a
// place opens the story of the same title, and which touches count.
#include <atomic>

#include "immersive/immersive.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_rect.h"
#include "story_view/stories_notice.h"
#include "story_view/story_text.h"
#include "support/detail_panel_fixture.h"

namespace vesk {
namespace {
using test::StoryItem;

// Each row compares two normalised forms with each other, not with a spelled-out result, so the
// table fixes which titles count as equal and leaves the form itself open. The accented rows need
// case folding beyond ASCII. Only the last expectation pins an exact output.
TEST(ImmersiveNormalizeTest, LowerCaseWithoutSpaces) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Old Harbour", "old harbour", true},
        {"Old Harbour", "OldHarbour", true},
        {"Old Harbour", "Old-Harbour", false},
        {"Old Harbour", "Old\tHarbour", false},  // only U+0020 goes
        {"Old Harbour", "Old\u00A0Harbour", false},
        {"ÉGLISE SAINT-ÉTIENNE", "église saint-étienne", true},
        {"ŁÓDŹ", "łódź", true},
        {"Clock Tower", "Clock Towers", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Immersive::Normalize(c.a) == Immersive::Normalize(c.b), c.same) << c.a << " / " << c.b;
    // The literal is split because a hex escape takes every hex digit after it: written in one
    // piece, the c would be read as part of \xff.
    EXPECT_EQ(Immersive::Normalize(" A b\xff C "),
              "ab\xff"
              "c")
        << "bytes that are not UTF-8 stay";
}

// Starts from the fixture's standard story and overrides only title and content, so the other
// attributes keep StoryItem's values.
Json Titled(int id, const std::string& title, const std::string& content) {
    Json item = StoryItem(id, 2);
    item["attributes"]["title"] = title;
    item["attributes"]["content"] = content;
    return item;
}

// Serves a fixed story list, loads the scene against it and drives it with raw finger input. Tests
// call LoadImmersive first, as it sets the pointers that the checks read.
class ImmersiveSceneTest : public test::DetailPanelTest {
protected:
    // Null until LoadImmersive; it points at a component of the loaded scene and is not owned
    // here.
    Immersive* immersive = nullptr;

    // Ids 8 and 7 have titles that differ only in case, with the newer story first, so the list's
    // order decides which one a touch finds.
    void SetUp() override {
        DetailPanelTest::SetUp();
        Json data = Json::array({
            Titled(9, "harbour lighthouse", "<p>The light</p>"),
            Titled(8, "Cathedral Steps", "newer"),
            Titled(7, "CATHEDRAL STEPS", "older"),
            Titled(6, "TheOldMarketSquare", "market"),
            Titled(5, "Gate-of-the-Seven-Winds", "no match"),
        });
        server.Route("/api/stories", FixtureResponse::Json(JsonDumpCompact(Json{{"data", data}})));
    }
    // Pass false when the test's list does not hold exactly the five stories of SetUp, or when
    // they are not to arrive; the wait would fail otherwise. Records are cleared at the end, so a
    // test sees only what happens after loading.
    void LoadImmersive(bool waitForStories = true) {
        app.RegisterAppScenes();
        app.Load("Immersive");
        immersive = app.Object("Immersive").GetComponent<Immersive>();
        panel = app.Object("Immersive").GetComponent<StoryDetailPanel>();
        if (waitForStories) {
            ASSERT_TRUE(app.RunUntil([&] { return immersive->stories.size() == 5; }, 10));
        }
        app.ClearRecords();
    }
    // The screen point over the middle of a place's collider.
    Vec2 ScreenPointOf(const std::string& place) {
        // The collider's centre is an offset in the object's own frame, so it is turned with the
        // object before the position is added.
        SceneObject& o = app.Object(place);
        const auto* box = o.GetComponent<BoxCollider>();
        const Vec3 centre = o.position() + o.rotation() * box->center;
        const Vec3 p = Camera::main(app.scene())->WorldToScreenPoint(centre);
        return {p.x, p.y};
    }
    // Down and up each get a frame of their own: the scene sees the touch begin in the first, and
    // the second ends it so that the next tap begins anew.
    void Tap(Vec2 p) {
        app.engine().input().SetFinger(0, p);
        app.Frames(1);
        app.engine().input().ReleaseFinger(0);
        app.Frames(1);
    }
    void Tap(const std::string& place) { Tap(ScreenPointOf(place)); }
    std::string CardTitle() { return app.TextOf("StoryCardTitle"); }
    std::size_t Cards() {
        std::size_t n = 0;
        // A destroyed card can still be listed among the canvas's children, so it is left out of
        // the count.
        for (auto& c : app.Object("Canvas").children()) n += !c->destroyed() && c->name() == "StoryCard";
        return n;
    }
};

TEST_F(ImmersiveSceneTest, TouchingAPlaceOpensTheStoryOfTheSameName) {
    LoadImmersive();
    struct Case {
        const char* place;
        const char* found;  // the story's title, or null for none
        const char* content;
    };
    const Case cases[] = {
        {"Harbour Lighthouse", "harbour lighthouse", "<p>The light</p>"},
        {"Cathedral Steps", "Cathedral Steps", "newer"},  // two titles match: the first (newer) one
        {"The Old Market Square", "TheOldMarketSquare", "market"},
        {"Gate of the Seven Winds", nullptr, nullptr},  // a hyphen is no space
        {"Clock Tower", nullptr, nullptr},
    };
    // No card is closed between cases: the second tap is made while the first card is open and
    // blockRaycast is set, and its hit must still be logged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        // Without this, the log and vibration checks would also count earlier taps.
        app.ClearRecords();
        Tap(c.place);
        ASSERT_TRUE(app.Logged(std::string("Hit: ") + c.place));
        // The place is still hit, but a title without a match gives neither a log line nor a
        // vibration.
        if (!c.found) {
            for (const auto& l : app.logs()) EXPECT_FALSE(l.text.starts_with("Found story: ")) << l.text;
            EXPECT_EQ(Vibrations(), 0u);
            continue;
        }
        EXPECT_TRUE(app.Logged(std::string("Found story: ") + c.found));
        EXPECT_EQ(Cards(), 1u) << "the card before it is gone";
        EXPECT_EQ(CardTitle(), c.found);
        EXPECT_TRUE(immersive->blockRaycast);
        EXPECT_EQ(Vibrations(), 1u);
        EXPECT_EQ(panel->otherImagesURL[1], test::PicturePath(1)) << "the media lists are filled";
    }

    // Read More: the card goes, the panel shows the story as stored.
    Tap("Cathedral Steps");
    app.Press("ReadMoreButton");
    EXPECT_EQ(Cards(), 0u);
    EXPECT_TRUE(panel->panelShown());
    EXPECT_EQ(app.TextOf("title"), "Cathedral Steps");
    EXPECT_EQ(app.TextOf("content"), "newer");
    EXPECT_EQ(app.TextOf("InfoTabStoryText"), StoryTextMarkup("newer")) << "drawn as a story view";
    EXPECT_TRUE(app.Logged("Read More Clicked for Story: Cathedral Steps"));
    // The panel's Back, bound when the scene starts: one vibration, panel hidden, block cleared.
    const auto before = Vibrations();
    // The count is compared with the one taken just before, as the records still hold the
    // vibrations of the earlier steps.
    app.Press("BackButton");
    EXPECT_FALSE(panel->panelShown());
    EXPECT_FALSE(immersive->blockRaycast);
    EXPECT_EQ(Vibrations(), before + 1);
}

TEST_F(ImmersiveSceneTest, AFailedListOffersARetryThatLoadsTheStories) {
    std::atomic<bool> down{true};
    const std::string answer = JsonDumpCompact(Json{{"data", Json::array({Titled(9, "Harbour Lighthouse", "x")})}});
    // Replaces the route of SetUp. The flag is read at each request, so clearing it later changes
    // the answer without a new route.
    server.Route("/api/stories", [&down, answer](const RecordedRequest&) {
        return down ? FixtureResponse::Status(503) : FixtureResponse::Json(answer);
    });
    LoadImmersive(false);
    ASSERT_TRUE(app.RunUntil([&] { return app.Maybe("StoriesMessage") != nullptr; }, 30));
    EXPECT_EQ(app.TextOf("StoriesMessageText"), StoriesNotice::kRequestFailedMessage);
    EXPECT_TRUE(immersive->stories.empty());

    // Cleared before the press, so that the retry's own request already succeeds.
    down = false;
    app.Press("RetryButton");
    EXPECT_FALSE(app.Maybe("StoriesMessage"));
    ASSERT_TRUE(app.RunUntil([&] { return immersive->stories.size() == 1; }, 30));
    app.Run(20);  // the failed round's requests still on their way add nothing
    // A late answer appended to the list would make this 2.
    EXPECT_EQ(immersive->stories.size(), 1u);
    EXPECT_FALSE(app.Maybe("StoriesMessage"));
}

TEST_F(ImmersiveSceneTest, OnlyTheBeginningOfTheFirstTouchOutsideTheInterfaceCounts) {
    LoadImmersive();
    // The test relies on no place lying under this point.
    const Vec2 sky{540, 1880};
    Input& input = app.engine().input();

    // A touch that begins on the sky and moves onto a place does nothing.
    input.SetFinger(0, sky);
    // This frame lets the touch begin on the sky; without it the finger's first seen position
    // would be the place.
    app.Frames(1);
    input.SetFinger(0, ScreenPointOf("Harbour Lighthouse"));
    app.Frames(2);
    input.ReleaseFinger(0);
    app.Frames(2);
    // With two fingers only the first counts.
    input.SetFinger(0, sky);
    input.SetFinger(1, ScreenPointOf("Harbour Lighthouse"));
    app.Frames(1);
    input.ReleaseFinger(0);
    input.ReleaseFinger(1);
    app.Frames(2);
    // Covers both gestures above, since nothing has cleared the records since loading.
    for (const auto& l : app.logs()) EXPECT_FALSE(l.text.starts_with("Hit: ")) << l.text;

    // A tap on the card's button stays with the button.
    Tap("Harbour Lighthouse");
    ASSERT_EQ(Cards(), 1u);
    app.ClearRecords();
    // Sent as a raw touch at the button's centre, not with Press, so the choice between interface
    // and scene is tested too.
    Tap(app.Object("CloseButton").GetComponent<RectTransform>()->ScreenRect().center());
    EXPECT_EQ(Cards(), 0u);
    EXPECT_FALSE(immersive->blockRaycast);
    for (const auto& l : app.logs()) EXPECT_FALSE(l.text.starts_with("Hit: ")) << l.text;
}

TEST_F(ImmersiveSceneTest, BeforeTheStoriesArriveTouchesOnlyLogTheHit) {
    // With the login refused the stories stay away, and the touch below finds none to open.
    server.Route("/api/auth/local", FixtureResponse::Status(400));
    LoadImmersive(false);
    app.Run(3);
    app.ClearRecords();
    Tap("Harbour Lighthouse");
    EXPECT_TRUE(app.Logged("Hit: Harbour Lighthouse"));
    EXPECT_EQ(Cards(), 0u);
    // Leaving for Home must work without stories as well.
    app.Press("SwitchToHomeScene");
    app.Frames(2);
    EXPECT_EQ(app.scene().name(), "Home");
}

}  // namespace
}  // namespace vesk

// The "Map" scene against an HTTP fixture server standing in for the story
// server, the place search and the tile service, with a fixed location
// service: markers, the user's position, cards and the panel, the place
// search and what it keeps, and the street-map layer.
#include <atomic>
#include <chrono>
#include <mutex>

#include "map/interactive_map.h"
#include "map/map_area.h"
#include "map/map_panner.h"
#include "map/osm_map_grid.h"
#include "map/slippy_tiles.h"
#include "map/street_map_layer.h"
#include "platform/engine/deployment_config.h"
#include "platform/services/location.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "story_view/stories_notice.h"
#include "story_view/story_text.h"
#include "support/detail_panel_fixture.h"

namespace vesk {
namespace {
using test::StoryItem;

// Drives the whole map scene from prepared answers: stories are put together as JSON, the fixture
// serves them next to a place search and a tile address, and the tests load the scene, run time
// forward and look at objects, logs and requests. Routes, services and deployment settings have to
// be in place before LoadMap, and the map pointer is null until then. Expected positions are
// worked out from the loaded map's own corners and size, so they follow the picture. A story
// without coordinates lacks the keys altogether instead of holding null.
Json Placed(int id, const std::string& title, std::optional<double> lat, std::optional<double> lon,
            bool published = true) {
    Json item = StoryItem(id, 1);
    item["attributes"]["title"] = title;
    item["attributes"]["content"] = "<p>Text of " + title + "</p>";
    item["attributes"]["link"] = "https://example.org/" + std::to_string(id);
    if (lat) item["attributes"]["latitude"] = *lat;
    if (lon) item["attributes"]["longitude"] = *lon;
    if (!published) item["attributes"]["isPublished"] = false;
    return item;
}

// Newest first, as the server lists them.
std::string ListAnswer() {
    Json data = Json::array({
        Placed(7, "Harbour Lighthouse", 44.393, 8.976),
        Placed(6, "Nowhere", std::nullopt, std::nullopt),  // no coordinates: the south-west corner
        Placed(5, "Far East", 44.39, 9.5),                 // outside: pinned to the east edge
        Placed(4, "Draft", 44.39, 8.98, false),            // not published: no marker
        Placed(3, "Twin", 44.3895, 8.9832),
        Placed(2, "Twin", 44.3921, 8.9795),
    });
    return JsonDumpCompact(Json{{"data", data}});
}
// Six stories are listed and one is a draft, which leaves five with markers. A change to the list
// has to change this number too.
constexpr std::size_t kPublished = 5;

// Lies within the default corners, yet differs from the map's default position (44.39123,
// 8.980497), so a marker at the fix can be told from one that has not moved.
constexpr LocationInfo kInside{44.3911f, 8.9815f, 9, 5, 5, 0};

// SetUp prepares the server and the services but does not load the scene, which leaves each test
// room to replace a route, a service or a setting first.
class MapSceneTest : public test::DetailPanelTest {
protected:
    InteractiveMap* map = nullptr;
    // Not owned: the service registry holds the object. Do not use this pointer in a test that
    // registers another location service.
    FixedLocationService* location = nullptr;

    void SetUp() override {
        DetailPanelTest::SetUp();
        // A test may route the same path again before loading; the later route then answers, which
        // the tests with other lists rely on.
        server.Route("/api/stories", FixtureResponse::Json(ListAnswer()));
        server.Route("/places/search", [](const RecordedRequest& r) { return SearchAnswer(r); });
        DeploymentConfig& config = app.engine().deployment();
        // The search appends its own last path segment, so requests for this base arrive at
        // /places/search.
        config.extra["map_search_url"] = server.BaseUrl() + "/places/";
        config.extra["map_tile_url"] = server.BaseUrl() + "/tiles/{z}/{x}/{y}.png";
        // Without a tile cache each tile shown costs a request, which the street-map test needs
        // for its exact tile counts.
        config.extra["map_tile_cache_mb"] = "0";
        auto& services = app.engine().services();
        auto fixed = std::make_unique<FixedLocationService>(kInside);
        // The plain pointer is taken before the move below empties the unique_ptr.
        location = fixed.get();
        services.Set<ILocationService>(std::move(fixed));
        services.Set<ICompass>(std::make_unique<FixedCompass>(0));
    }

    static FixtureResponse SearchAnswer(const RecordedRequest& r) {
        const std::string& q = r.query;
        // The query starts with the escaped name, and the "&" that ends the prefix makes the whole
        // name match: "Old Harbours" would fall through to the empty list at the end.
        if (q.starts_with("q=Old%20Harbour&"))
            return FixtureResponse::Json(R"([{"place_id":1,"lat":"44.3925","lon":"8.9768","name":"Old Harbour"}])");
        if (q.starts_with("q=Html&")) return FixtureResponse::Html();
        if (q.starts_with("q=Broken&")) return FixtureResponse::Text(200, "[{\"lat\":", "application/json");
        if (q.starts_with("q=Down&")) return FixtureResponse::Status(503);
        // The answer comes after 1.5 seconds, three times the time-out of 0.5 that LoadMap sets,
        // so the search has given up by then.
        if (q.starts_with("q=Slow&")) return FixtureResponse::Json("[]").After(std::chrono::milliseconds(1500));
        if (q.starts_with("q=Empty&")) return FixtureResponse::Text(200, "", "application/json");
        return FixtureResponse::Json("[]");
    }

    // Looks the components up afresh at each call, so a test may load the scene more than once;
    // pointers from the earlier load must not be kept.
    void LoadMap() {
        app.RegisterAppScenes();
        app.Load("Map");
        map = app.Object("InteractiveMap").GetComponent<InteractiveMap>();
        panel = app.Object("InteractiveMap").GetComponent<StoryDetailPanel>();
        // Shortened so that the slow answer runs into the time-out quickly. It is set after the
        // load because the component does not exist before.
        map->searchTimeoutSeconds = 0.5;
    }
    // Stops at the first moment the count is exactly n. Markers added later go unnoticed, so tests
    // that look for duplicates run on and count again.
    bool WaitForMarkers(std::size_t n) {
        return app.RunUntil([&] { return Markers().size() == n; }, 10);
    }
    // Gives the markers in child order, which is the order of the story list. Hidden ones are
    // included, and objects already destroyed but still listed as children are skipped.
    std::vector<SceneObject*> Markers() {
        std::vector<SceneObject*> out;
        for (auto& c : app.Object("mapContainer").children())
            if (!c->destroyed() && c->name().starts_with("StoryMarker_")) out.push_back(c.get());
        return out;
    }
    Vec2 PositionOf(SceneObject& o) { return o.GetComponent<RectTransform>()->anchoredPosition; }
    Vec2 MapSize() { return app.Object("StaticMap").GetComponent<RectTransform>()->size(); }
    // Uses the mapping that the map area tests check with fixed numbers, so here it can serve as
    // the reference for where the scene puts things.
    Vec2 Expected(float lat, float lon) { return MapPixelOffset(map->corners(), MapSize(), lat, lon); }
    // Brings a marker into the view, as the user drags the map to it, and taps it.
    void PressMarker(const std::string& name) {
        map->panner->CenterOn(PositionOf(app.Object(name)));
        app.Frames(1);
        app.Press(name);
    }
    std::size_t SearchRequests() { return server.RequestsTo("/places/search").size(); }
    std::size_t ListRequests() { return server.RequestsTo("/api/stories").size(); }
    // Typing through the app helper also ends the edit, which is what starts a search. A test
    // about single keystrokes has to use the input field directly.
    void Search(const std::string& text) { app.Type("SearchPlaceInput", text); }
    // A replaced card can still be among the children as destroyed; without the check, two cards
    // would be counted after a second marker is tapped.
    std::vector<SceneObject*> Cards() {
        std::vector<SceneObject*> out;
        for (auto& c : app.Object("MapView").children())
            if (!c->destroyed() && c->name() == "StoryCard") out.push_back(c.get());
        return out;
    }
};

TEST_F(MapSceneTest, PublishedStoriesGetMarkersAtTheirPlacesPinnedToTheEdges) {
    LoadMap();
    ASSERT_TRUE(WaitForMarkers(kPublished));
    EXPECT_TRUE(app.Object("StaticMap").GetComponent<RawImage>()->texture);
    EXPECT_EQ(MapSize(), Vec2(3072, 1774)) << "the 1536 x 887 picture at scale 2";

    std::vector<std::string> names;
    for (auto* m : Markers()) names.push_back(m->name());
    EXPECT_EQ(names, (std::vector<std::string>{"StoryMarker_Harbour Lighthouse", "StoryMarker_Nowhere",
                                               "StoryMarker_Far East", "StoryMarker_Twin", "StoryMarker_Twin"}));
    auto markers = Markers();
    EXPECT_EQ(PositionOf(*markers[0]), Expected(44.393f, 8.976f));
    // Half of 3072 x 1774 to the left and down from the centre.
    EXPECT_EQ(PositionOf(*markers[1]), Vec2(-1536, -887)) << "no coordinates: the south-west corner";
    EXPECT_EQ(PositionOf(*markers[2]).x, 1536) << "east of the area: the east edge";
    EXPECT_EQ(markers[0]->GetComponent<RectTransform>()->size(), Vec2(map->MarkerSize()));
    EXPECT_TRUE(markers[0]->GetComponent<UIImage>()->sprite);

    // Both twins answer with their own story.
    PressMarker("StoryMarker_Twin");
    EXPECT_TRUE(app.Logged("Story Clicked: Twin, Location: (44.3895, 8.9832)"));
    // The press by name reached the first twin. The second has the same name, so it is clicked
    // through its place in the list.
    markers[4]->GetComponent<Button>()->Click();
    EXPECT_TRUE(app.Logged("Story Clicked: Twin, Location: (44.3921, 8.9795)"));

    // The loader ended with its first answer.
    app.Run(12);
    EXPECT_EQ(ListRequests(), 1u);
    EXPECT_EQ(Markers().size(), kPublished);
}

// A sign-in that gave up and a list request that failed for good each show
// a message over the map with Retry, which loads the markers after all.
TEST_F(MapSceneTest, FailedSignInAndFailedListOfferARetryThatBringsTheMarkers) {
    // Atomics, because the route handlers read them while the test changes them. Each step below
    // lifts one obstacle: first the sign-in is refused, then the list fails, then both succeed.
    std::atomic<bool> refuse{true};
    std::atomic<int> listStatus{500};
    const std::string answer = ListAnswer();
    server.Route("/api/auth/local", [&refuse](const RecordedRequest&) {
        return refuse ? FixtureResponse::Status(400) : FixtureResponse::Json(R"({"jwt":"t"})");
    });
    server.Route("/api/stories", [&listStatus, answer](const RecordedRequest&) {
        return listStatus == 200 ? FixtureResponse::Json(answer) : FixtureResponse::Status(listStatus);
    });
    LoadMap();
    // No message may show right after loading, since the sign-in has not given up yet.
    EXPECT_FALSE(app.Maybe("StoriesMessage"));
    ASSERT_TRUE(app.RunUntil([&] { return app.Maybe("StoriesMessage") != nullptr; }, 30));
    EXPECT_EQ(app.TextOf("StoriesMessageText"), StoriesNotice::kLoginFailedMessage);

    refuse = false;
    app.Press("RetryButton");
    // Retry takes the message away at once. The wait below depends on this, as it would otherwise
    // be satisfied by the old message.
    EXPECT_FALSE(app.Maybe("StoriesMessage"));
    ASSERT_TRUE(app.RunUntil([&] { return app.Maybe("StoriesMessage") != nullptr; }, 60));
    EXPECT_EQ(app.TextOf("StoriesMessageText"), StoriesNotice::kRequestFailedMessage);
    EXPECT_TRUE(Markers().empty());

    listStatus = 200;
    app.Press("RetryButton");
    ASSERT_TRUE(WaitForMarkers(kPublished));
    EXPECT_FALSE(app.Maybe("StoriesMessage"));
    app.Run(20);  // the failed round's requests still on their way add nothing
    EXPECT_EQ(Markers().size(), kPublished);
    EXPECT_FALSE(app.Maybe("StoriesMessage"));
}

TEST_F(MapSceneTest, ThePlayerMarkerFollowsFixesInsideTheArea) {
    LoadMap();
    EXPECT_EQ(app.CountLogged("Player marker not instantiated."), 0)
        << "the map and the user's marker exist before the updater's first step";
    SceneObject& player = app.Object("PlayerMarker");
    // The updater steps every two seconds, so 2.1 seconds hold at least one step.
    app.Run(2.1);
    EXPECT_EQ(PositionOf(player), Expected(kInside.latitude, kInside.longitude));

    LocationInfo outside = kInside;
    outside.latitude = 44.5f;  // north of the area: ignored, the marker stays
    location->setLocation(outside);
    app.Run(2.1);
    EXPECT_EQ(PositionOf(player), Expected(kInside.latitude, kInside.longitude));
    // The stored latitude has to stay as well. Had the fix been taken over, the mapping would have
    // pinned the marker to the north edge, at y = 887.
    EXPECT_FLOAT_EQ(map->latitude, kInside.latitude);

    LocationInfo moved = kInside;
    moved.longitude = 8.985f;
    location->setLocation(moved);
    app.Run(2.1);
    EXPECT_EQ(PositionOf(player), Expected(moved.latitude, moved.longitude));
    EXPECT_EQ(app.CountLogged("Player marker not instantiated."), 0);

    // A map without the user's marker picture says so at every update.
    map->playerSprite = nullptr;
    // Building the map again drops the old marker and, with no picture for it, creates none. The
    // records are cleared afterwards so that the count starts here.
    map->InstantiateStaticMap();
    app.ClearRecords();
    // At one update every two seconds, 6.05 seconds hold three.
    app.Run(6.05);
    EXPECT_EQ(app.CountLogged("Player marker not instantiated."), 3);
    EXPECT_FALSE(app.Maybe("PlayerMarker"));
}

TEST_F(MapSceneTest, WithoutLocationTheMarkerStaysAtTheDefaultPosition) {
    // The service is replaced before the scene loads and reports itself unavailable. It still
    // carries the inside fix, so using it by mistake would show as latitude 44.3911 instead of
    // 44.39123.
    app.engine().services().Set<ILocationService>(std::make_unique<FixedLocationService>(kInside, false));
    LoadMap();
    ASSERT_TRUE(WaitForMarkers(kPublished));
    app.Run(2.5);
    EXPECT_FALSE(Compass(app.engine()).enabled());
    EXPECT_FLOAT_EQ(map->latitude, 44.39123f);
    EXPECT_FLOAT_EQ(map->longitude, 8.980497f);
    EXPECT_EQ(PositionOf(app.Object("PlayerMarker")), Expected(44.39123f, 8.980497f));
}

TEST_F(MapSceneTest, CardsReadMoreAndThePanel) {
    LoadMap();
    ASSERT_TRUE(WaitForMarkers(kPublished));
    // Makes the counts of vibrations and downloads below start at the first tap.
    app.ClearRecords();

    PressMarker("StoryMarker_Harbour Lighthouse");
    ASSERT_EQ(Cards().size(), 1u);
    EXPECT_EQ(PositionOf(*Cards()[0]), Vec2(0, -650));
    EXPECT_EQ(app.TextOf("StoryCardTitle"), "Harbour Lighthouse");
    EXPECT_EQ(Vibrations(), 1u);
    ASSERT_TRUE(WaitForDownloads(1));
    EXPECT_EQ(Downloads()[0], "/uploads/thumb_p0.png");

    // A second marker replaces the card.
    PressMarker("StoryMarker_Far East");
    ASSERT_EQ(Cards().size(), 1u);
    EXPECT_EQ(app.TextOf("StoryCardTitle"), "Far East");

    app.Press("ReadMoreButton");
    EXPECT_TRUE(app.Logged("Read More Clicked for Story: Far East"));
    EXPECT_TRUE(panel->panelShown());
    EXPECT_EQ(app.TextOf("title"), "Far East");
    EXPECT_EQ(app.TextOf("content"), "<p>Text of Far East</p>") << "shown as stored";
    EXPECT_EQ(app.TextOf("InfoTabStoryText"), StoryTextMarkup("<p>Text of Far East</p>")) << "drawn as a story view";
    EXPECT_NE(app.Maybe("ExternalLinkButton"), nullptr) << "the story's link opens from the map too";
    EXPECT_EQ(Cards().size(), 1u) << "the card stays open";
    // The panel opens before its picture has arrived, so the sprite is waited for and not checked
    // at once.
    ASSERT_TRUE(app.RunUntil([&] { return panel->InfoTabImage->sprite != nullptr; }, 5));

    // Back closes the panel with one vibration, also after a second Read More.
    app.Press("BackButton");
    EXPECT_FALSE(panel->panelShown());
    app.Press("ReadMoreButton");
    // Read after Read More, so a vibration of that button is not counted. If each opening added
    // one more handler to Back, the second round would vibrate twice here.
    const auto before = Vibrations();
    app.Press("BackButton");
    EXPECT_EQ(Vibrations(), before + 1);
    EXPECT_FALSE(panel->panelShown());

    app.Press("CloseButton");
    EXPECT_TRUE(Cards().empty());
}

TEST_F(MapSceneTest, ASearchMovesToThePlaceRebuildsTheMapOnceAndKeepsThePlace) {
    LoadMap();
    ASSERT_TRUE(WaitForMarkers(kPublished));
    app.Run(2.1);  // the user's marker is at the fix
    // Kept for comparing addresses. The search replaces this object, so it must not be used
    // through this pointer afterwards.
    SceneObject* oldMap = &app.Object("StaticMap");

    // Keystrokes do not search; the end of the edit does, once.
    auto* field = app.Object("SearchPlaceInput").GetComponent<InputField>();
    field->Click();
    field->TypeText("Old Harbour");
    // Longer than the one second that searches are kept apart, so a search started by a keystroke
    // and then held back would have gone out by now.
    app.Run(1.5);
    EXPECT_EQ(SearchRequests(), 0u);
    field->Submit();
    ASSERT_TRUE(app.RunUntil([&] { return app.Logged("Place found: Old Harbour (44.3925, 8.9768)"); }, 5));
    ASSERT_EQ(SearchRequests(), 1u);
    const auto request = server.RequestsTo("/places/search")[0];
    EXPECT_EQ(request.query, "q=Old%20Harbour&format=json&limit=1");
    EXPECT_TRUE(request.Header("User-Agent").value_or("").starts_with("Vesk/"));

    // The map is built anew around the place, the stories come again, and each has one marker.
    EXPECT_FLOAT_EQ(map->latitude, 44.3925f);
    EXPECT_FLOAT_EQ(map->longitude, 8.9768f);
    EXPECT_TRUE(map->isMapInstantiated);
    EXPECT_NE(&app.Object("StaticMap"), oldMap);
    // Both conditions are needed: the marker count alone could be right while the second list is
    // still on its way.
    ASSERT_TRUE(app.RunUntil([&] { return ListRequests() == 2u && Markers().size() == kPublished; }, 10));
    // Six seconds span several position updates, which must not move the held place, and give a
    // loader left over from the first map time to show up as extra markers or stories.
    app.Run(6);
    EXPECT_EQ(Markers().size(), kPublished);
    EXPECT_EQ(map->stories.size(), kPublished);

    // The searched place holds against the device's fixes, with a marker of
    // its own; the user's marker stays at the device...
    EXPECT_FLOAT_EQ(map->latitude, 44.3925f);
    EXPECT_EQ(PositionOf(app.Object("PlaceMarker")), Expected(44.3925f, 8.9768f));
    EXPECT_EQ(PositionOf(app.Object("PlayerMarker")), Expected(kInside.latitude, kInside.longitude));
    // ...until the user asks for their own position: the search's text and its marker go.
    app.Press("MyLocationButton");
    EXPECT_FLOAT_EQ(map->latitude, kInside.latitude);
    EXPECT_EQ(PositionOf(app.Object("PlayerMarker")), Expected(kInside.latitude, kInside.longitude));
    EXPECT_FALSE(app.Maybe("PlaceMarker"));
    EXPECT_EQ(app.TextOf("SearchPlaceInput"), "");
}

TEST_F(MapSceneTest, MyPositionClearsWhatAFruitlessSearchSaid) {
    LoadMap();
    ASSERT_TRUE(WaitForMarkers(kPublished));
    Search("Atlantis");
    ASSERT_TRUE(app.RunUntil([&] { return app.TextOf("searchStatus") == "Not found"; }, 5));
    EXPECT_EQ(app.TextOf("SearchPlaceInput"), "Atlantis");
    EXPECT_FALSE(app.Maybe("PlaceMarker")) << "nothing found, nothing marked";
    app.Press("MyLocationButton");
    EXPECT_EQ(app.TextOf("searchStatus"), "");
    EXPECT_EQ(app.TextOf("SearchPlaceInput"), "");
    EXPECT_EQ(SearchRequests(), 1u) << "emptying the field searches nothing";
}

// A marker is 48 density-independent pixels of the phone screen the window
// shows, at either window size, and never smaller than its 50 canvas units.
TEST_F(MapSceneTest, MarkersAreAFingerWideOnAPhoneScreenAtEitherWindowSize) {
    for (const Vec2 screen : {Vec2(1080, 1920), Vec2(540, 960)}) {
        SCOPED_TRACE(screen.x);
        // Set before the load, so the scene is built for this window size.
        app.engine().setScreenSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
        LoadMap();
        ASSERT_TRUE(WaitForMarkers(kPublished));
        SceneObject& marker = *Markers()[0];
        auto* rect = marker.GetComponent<RectTransform>();
        const float screenPixels = rect->size().x * rect->scaleFactor();
        // The phone is taken to be 411 dp wide. At 1080 pixels one dp is about 2.63 pixels and the
        // marker some 126 pixels wide; at 540 pixels it is about 63. The scale factor above turns
        // canvas units into these pixels.
        const float dp = screenPixels / (screen.x / 411.0f);
        EXPECT_NEAR(dp, 48, 0.5);
        EXPECT_GE(rect->size().x, 50);
        EXPECT_EQ(app.Object("PlayerMarker").GetComponent<RectTransform>()->size(), rect->size());
    }
}

TEST_F(MapSceneTest, StoriesAtOneSpotShowAsOneMarkerWithTheirCountAndTapsGoThroughThem) {
    // The first three lie within a few canvas units of each other: 0.00001 degrees of latitude is
    // 1774 / 0.00695 * 0.00001, about 2.6 units, and 0.00002 of longitude about 3.6. Markers are
    // at least 50 units wide, so these overlap. The fourth is more than 700 units away on both
    // axes.
    Json data = Json::array({Placed(13, "Quay A", 44.3910, 8.9800), Placed(12, "Quay B", 44.39101, 8.98001),
                             Placed(11, "Quay C", 44.3910, 8.98002), Placed(10, "Far", 44.394, 8.975)});
    server.Route("/api/stories", FixtureResponse::Json(JsonDumpCompact(Json{{"data", data}})));
    LoadMap();
    ASSERT_TRUE(WaitForMarkers(4));
    // Each story keeps its marker; the spot's first (the newest) shows for
    // them all, with their number.
    SceneObject& head = app.Object("StoryMarker_Quay A");
    ASSERT_TRUE(head.FindChild("StoryClusterCount"));
    EXPECT_EQ(head.FindChild("StoryClusterCountText")->GetComponent<Text>()->text(), "3");
    // Looked up through Markers(), which lists inactive children too. The found flag keeps a
    // missing marker from passing as a hidden one.
    for (const char* hidden : {"StoryMarker_Quay B", "StoryMarker_Quay C"}) {
        bool found = false;
        for (auto* m : Markers())
            if (m->name() == hidden) {
                found = true;
                EXPECT_FALSE(m->activeSelf()) << hidden;
            }
        EXPECT_TRUE(found) << hidden;
    }
    EXPECT_FALSE(app.Object("StoryMarker_Far").FindChild("StoryClusterCount"));
    // Tap after tap: the newest story's card, then the next, then round again.
    const struct {
        const char* title;
        const char* place;
    } taps[] = {{"Quay A", "(44.391, 8.98)"},
                {"Quay B", "(44.39101, 8.98001)"},
                {"Quay C", "(44.391, 8.98002)"},
                {"Quay A", "(44.391, 8.98)"}};
    // Four taps on three stories, so the last one proves the return to the first.
    for (const auto& tap : taps) {
        app.ClearRecords();
        PressMarker("StoryMarker_Quay A");
        bool logged = false;
        for (const auto& line : app.logs())
            logged = logged || line.text.starts_with(std::string("Story Clicked: ") + tap.title + ",");
        EXPECT_TRUE(logged) << tap.title;

        // The card of the previous tap has to be gone, or the cards would pile up.
        ASSERT_EQ(Cards().size(), 1u);
    }
}

TEST_F(MapSceneTest, MovingTheMapGivesTheSearchedPlaceBackToTheDevice) {
    LoadMap();
    ASSERT_TRUE(WaitForMarkers(kPublished));
    Search("Old Harbour");
    ASSERT_TRUE(app.RunUntil([&] { return map->holdingSearchedPlace(); }, 5));
    RectTransform* content = app.Object("mapContainer").GetComponent<RectTransform>();
    const Vec2 before = content->anchoredPosition;

    // A drag that starts on the map picture moves it.
    const Rect view = app.Object("MapView").GetComponent<RectTransform>()->ScreenRect();
    const Vec2 start = view.center() + Vec2(0, view.height * 0.3f);
    Input& input = app.engine().input();
    input.SetFinger(0, start);
    // One frame with the finger at rest registers the touch before it starts to move.
    app.Frames(1);
    // Ten steps of 20 pixels, one per frame, make 200 pixels to the left, which reads as a drag
    // and not as a tap or a single jump.
    for (int i = 1; i <= 10; ++i) {
        input.SetFinger(0, start + Vec2(-20.0f * i, 0));
        app.Frames(1);
    }
    input.ReleaseFinger(0);
    app.Frames(2);
    EXPECT_LT(content->anchoredPosition.x, before.x) << "the map moved with the finger";
    EXPECT_FALSE(map->holdingSearchedPlace());
    // With the hold released, the next position update may write the device's fix again, and it
    // comes within two seconds.
    app.Run(2.1);
    EXPECT_FLOAT_EQ(map->latitude, kInside.latitude);
}

TEST_F(MapSceneTest, AnswersWithoutAPlaceChangeNothing) {
    LoadMap();
    ASSERT_TRUE(WaitForMarkers(kPublished));
    // Lets the first fix arrive before the position is remembered. Otherwise that fix would change
    // it during the loop and look like the effect of a search.
    app.Run(2.1);
    const float lat = map->latitude, lon = map->longitude;
    struct Case {
        const char* name;
        const char* logged;  // a log line the case leaves, or null
    };
    // The status text checked after the loop is the one left by the last case, so a case added
    // behind "Slow" can change what is expected there.
    const Case cases[] = {
        {"Atlantis", "No place found for: Atlantis"},  // the service answers []
        {"Html", "No place found for: Html"},
        {"Broken", "No place found for: Broken"},
        {"Empty", "No place found for: Empty"},
        {"Down", "HTTP/1.1 503 Service Unavailable"},
        {"Slow", nullptr},  // longer than the search's time-out
    };
    for (const auto& c : cases) {
        app.ClearRecords();
        // The searches share one request record, so each case waits for the count to grow past its
        // own starting value.
        const std::size_t sent = SearchRequests();
        Search(c.name);
        ASSERT_TRUE(app.RunUntil([&] { return SearchRequests() > sent; }, 5)) << c.name;
        // Counted from the request's arrival, this outlasts the 0.5 second time-out but ends
        // before the slow answer at 1.5 seconds.
        app.Run(1.2);
        // The time-out's wording is left open; that case requires just that the last line logged
        // is an error.
        if (c.logged)
            EXPECT_TRUE(app.Logged(c.logged)) << c.name;
        else
            EXPECT_EQ(app.logs().back().level, LogLevel::Error) << c.name;
        EXPECT_FLOAT_EQ(map->latitude, lat) << c.name;
        EXPECT_FLOAT_EQ(map->longitude, lon) << c.name;
        EXPECT_FALSE(map->holdingSearchedPlace()) << c.name;
        EXPECT_EQ(ListRequests(), 1u) << c.name << ": no reload";
    }
    EXPECT_EQ(app.TextOf("searchStatus"), "Search failed");

    // A service that cannot be reached: the transfer's error is logged.
    RefusingPort refusing;
    // The scene is already loaded, so the component's own address is changed, not the deployment
    // setting.
    map->searchUrl = refusing.BaseUrl() + "/";
    app.ClearRecords();
    Search("Anywhere");
    ASSERT_TRUE(app.RunUntil([&] { return !app.logs().empty() && app.logs().back().level == LogLevel::Error; }, 5));
    EXPECT_NE(app.logs().back().text.find("Failed to connect"), std::string::npos) << app.logs().back().text;
    EXPECT_FLOAT_EQ(map->latitude, lat);
}

TEST_F(MapSceneTest, SearchesAreAtLeastASecondApartAndANameIsAskedOnce) {
    LoadMap();
    Search("First place");
    // Both texts are entered without a frame being run in between by the test, so whether the
    // first still goes out is left open.
    Search("Second place");  // supersedes the first if it has not gone out yet
    ASSERT_TRUE(app.RunUntil([&] { return app.Logged("No place found for: Second place"); }, 5));
    Search("Third place");
    ASSERT_TRUE(app.RunUntil([&] { return app.Logged("No place found for: Third place"); }, 5));
    std::vector<double> sent;
    for (const auto& l : app.logs())
        if (l.text.starts_with("Searching for place: ")) sent.push_back(l.time);
    // The second and third searches are certain to be logged; the first may have been superseded.
    ASSERT_GE(sent.size(), 2u);
    // The small allowance absorbs rounding in the log times.
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i] - sent[i - 1], 1.0 - 1e-6) << i;
    EXPECT_LE(SearchRequests(), sent.size()) << "a search superseded at once may never reach the service";

    const std::size_t before = SearchRequests();
    // The spaces around the name are trimmed before the lookup, so this equals the earlier search.
    // A fruitless answer is remembered too, and reported once more, which brings its log line to
    // two.
    Search("  Third place ");
    app.Run(1.5);
    EXPECT_EQ(SearchRequests(), before) << "answered from memory";
    EXPECT_EQ(app.CountLogged("No place found for: Third place"), 2);
}

TEST_F(MapSceneTest, WithoutASearchServiceTheFieldOnlySaysSo) {
    // Removed before loading, so the scene starts without a search address.
    app.engine().deployment().extra.erase("map_search_url");
    LoadMap();
    Search("Old Harbour");
    app.Run(1);
    EXPECT_TRUE(app.Logged("Place search: the deployment configuration names no search service (map_search_url)"));
    EXPECT_EQ(app.TextOf("searchStatus"), "Search unavailable");
}

TEST_F(MapSceneTest, TheStreetMapLayerShowsTheTileGridAroundThePosition) {
    // Counts tile requests as they reach the server, from the handler, while the test reads the
    // number.
    std::atomic<int> tiles{0};
    server.Route("/tiles/*", [&tiles](const RecordedRequest&) {
        ++tiles;
        return FixtureResponse::Bytes(test::SolidPng(256, 256, 200, 200, 190), "image/png");
    });
    LoadMap();
    ASSERT_TRUE(WaitForMarkers(kPublished));
    app.Run(2.1);
    EXPECT_FALSE(app.Maybe("StreetMapLayer"));
    app.Press("StreetMapToggle");
    ASSERT_TRUE(app.Maybe("StreetMapLayer"));
    EXPECT_FALSE(app.Maybe("MapView")) << "the layer takes the map's place";
    auto* grid = app.Object("StreetMapLayer").GetComponent<OSMMapGrid>();
    // The request count alone is not enough: the 28th request can have arrived while its picture
    // is still being fetched.
    ASSERT_TRUE(app.RunUntil([&] { return tiles == 28 && !grid->isFetchingTiles; }, 10));
    // The usual tile scheme gives x = floor((8.9815 + 180) / 360 * 2^18) = 137612 for the fix.
    const TileCoords centre = LatLonToTileCoords(kInside.latitude, kInside.longitude, 18);
    EXPECT_EQ(grid->centerTileCoords, centre);
    EXPECT_TRUE(app.Logged("Successfully fetched tile at " + server.BaseUrl() + "/tiles/18/" +
                           std::to_string(centre.x) + "/" + std::to_string(centre.y) + ".png"));
    std::size_t shown = 0;
    // Counts by name because the position marker is a child of the same container and must not be
    // taken for a tile.
    for (auto& c : app.Object("TileContainer").children()) shown += !c->destroyed() && c->name() == "Tile";
    EXPECT_EQ(shown, 28u);
    EXPECT_TRUE(app.Object("TileContainer").FindChild("Marker"));
    // The stories' markers lie over the tiles (drawn after them), where the
    // grid's projection puts them; a tap opens the story.
    SceneObject& streetMarkers = app.Object("StreetStoryMarkers");
    // Finds an object's place among its siblings, where a later one is drawn over an earlier one.
    // Comparing two results makes sense for objects with the same parent.
    const auto indexOf = [](const SceneObject& o) {
        const auto& siblings = o.parent()->children();
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == &o) return i;
        return siblings.size();
    };
    EXPECT_GT(indexOf(streetMarkers), indexOf(app.Object("TileContainer")));
    auto* layer = app.Object("StreetMapLayer").GetComponent<StreetMapLayer>();
    // At this zoom a tile spans about 0.00137 degrees of longitude, so longitude 8.976 lies some
    // four tiles west of the fix at 8.9815. The story at 8.9832 is little more than one tile east
    // and gets its marker.
    EXPECT_FALSE(streetMarkers.FindChild("StreetStoryMarker_Harbour Lighthouse")) << "beyond the tiles";
    SceneObject* lighthouse = streetMarkers.FindChild("StreetStoryMarker_Twin");
    ASSERT_TRUE(lighthouse);
    EXPECT_EQ(PositionOf(*lighthouse), layer->PlaceOffset(44.3895f, 8.9832f));
    EXPECT_EQ(lighthouse->GetComponent<RectTransform>()->size(), Vec2(map->MarkerSize()));
    lighthouse->GetComponent<Button>()->Click();

    // The panel has to open although the map view itself is hidden by the layer.
    EXPECT_TRUE(panel->InfoTab->activeInHierarchy());
    EXPECT_EQ(panel->InfoTabTitle->text(), "Twin");
    panel->InfoTabBackButtonClicked();
    const auto last = server.LastRequest();
    ASSERT_TRUE(last && last->path.starts_with("/tiles/18/"));
    EXPECT_EQ(last->Header("User-Agent"), std::string(kMapUserAgent));

    app.Press("ZoomOutButton");
    // Another 28 tiles on top of the first 28: each zoom level has tiles of its own, so none of
    // those already shown can be used again.
    ASSERT_TRUE(app.RunUntil([&] { return tiles == 56 && !grid->isFetchingTiles; }, 10));
    EXPECT_EQ(grid->zoom, 17);
    app.Press("StreetMapToggle");
    EXPECT_FALSE(app.Maybe("StreetMapLayer"));
    EXPECT_TRUE(app.Maybe("MapView"));
}

}  // namespace
}  // namespace vesk

// Hotspots, connection icons, the info box and story tab, the story models
// with their drift correction, and the move tool.
#include <gtest/gtest.h>

#include "ar_stories/connection.h"
#include "ar_stories/drag_axis.h"
#include "kg_scene_fixture.h"
#include "platform/ar/object_reporter.h"
#include "platform/engine/animator.h"
#include "platform/engine/render_components.h"
#include "platform/ui/ui_graphics.h"
#include "story_view/story_text.h"

namespace vesk::test {
namespace {

class Hotspots : public KGSceneTest {
protected:
    void SetUp() override {
        KGSceneTest::SetUp();
        Load();
        sim.world->SetCameraPose({0, 1.5f, 0}, 0, 0);
        app.Frames(1);
    }
    // A node table of `count` stories whose nodes have `neighbours[i]` related stories.
    void Nodes(const std::vector<int>& neighbours, const std::string& relation = "buildings") {
        std::vector<StorySpec> stories;
        for (std::size_t i = 0; i < neighbours.size(); ++i)
            stories.push_back({.id = static_cast<int>(i) + 1, .title = "Story " + std::to_string(i)});
        kg->ProcessJson(StoryList(stories));
        for (std::size_t i = 0; i < neighbours.size(); ++i)
            kg->ProcessRelatedStories(*kg->allNodes[i], Neighbours(neighbours[i], relation));
    }
};

TEST_F(Hotspots, ScaleFollowsDepthInFrontOfTheCamera) {
    struct Case {
        Vec3 at;
        float scale;
    } cases[] = {
        {{0, 1.5f, 2}, 0.05f},
        {{0, 1.5f, 4}, 0.1f},
        {{1.5f, 0.5f, 4}, 0.1f},  // off the axis: depth, not distance
        {{2, 1.5f, 0}, 0.0f},     // level with the camera
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
        SceneObject& h = Hotspot(0, c.at);
        app.Frames(1);
        EXPECT_NEAR(h.localScale.x, c.scale, 1e-5f);
        EXPECT_NEAR(h.localScale.z, c.scale, 1e-5f);
        // Facing: parallel to the screen.
        EXPECT_NEAR(glm::dot(h.forward(), rig.cameraObject->forward()), 1, 1e-5f);
        app.scene().Destroy(h);
    }
    sim.world->TurnCamera(30, 20);
    SceneObject& h = Hotspot(0, {0, 1, 3});
    app.Frames(1);
    EXPECT_NEAR(glm::dot(h.up(), rig.cameraObject->up()), 1, 1e-5f);
}

TEST_F(Hotspots, IconsUnfoldForTheFirstNeighbours) {
    Nodes({3, 8});
    SceneObject& three = Hotspot(0, {-0.4f, 1.5f, 2});
    SceneObject& eight = Hotspot(1, {0.4f, 1.5f, 2});
    ASSERT_EQ(three.GetComponent<ARObject>()->kg_connections.size(), 6u);
    EXPECT_TRUE(ShownIcons(three).empty()) << "folded at start";

    TapAt(three.position());
    auto shown = ShownIcons(three);
    ASSERT_EQ(shown.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto* c = shown[static_cast<std::size_t>(i)]->GetComponent<Connection>();
        EXPECT_EQ(c->HotspotID, 0);
        EXPECT_EQ(c->ConnectionID, i);
        auto* sprite = shown[static_cast<std::size_t>(i)]->GetComponent<SpriteRenderer>();
        ASSERT_TRUE(sprite->sprite);
        EXPECT_EQ(sprite->sprite->name, "square_red_white_outline_s");
    }
    EXPECT_TRUE(three.GetComponent<ARObject>()->shownConnections);
    EXPECT_EQ(three.GetComponent<Animator>()->currentState(), "show_kg_items");

    // Tapping another hotspot folds the first and unfolds the second, capped at its six icons.
    TapAt(eight.position());
    EXPECT_FALSE(three.GetComponent<ARObject>()->shownConnections);
    EXPECT_EQ(three.GetComponent<Animator>()->currentState(), "hide_kg_items");
    EXPECT_EQ(ShownIcons(eight).size(), 6u);
    // Tapping the open hotspot again folds it and unfolds it in the same tap.
    TapAt(eight.position());
    EXPECT_TRUE(eight.GetComponent<ARObject>()->shownConnections);
    EXPECT_EQ(eight.GetComponent<Animator>()->currentState(), "show_kg_items");
}

// Unfolded icons are targets a finger can hit: at least 48 logical pixels of
// a phone screen 960 pixels high, apart from each other and from the hub,
// near and far (the hotspot keeps its size on screen), and a tap on one
// reaches it.
TEST_F(Hotspots, UnfoldedIconsAreLargeEnoughToTapAndApart) {
    Nodes({6});
    const float pixelsPerScreen = 960.0f / app.engine().screenSize().y;
    for (float depth : {1.5f, 2.0f, 6.0f}) {
        SCOPED_TRACE(depth);
        SceneObject& h = Hotspot(0, {0, 1.5f, depth});
        TapAt(h.position());
        app.Run(0.5);  // unfolded
        auto screenRect = [&](SceneObject& o, Vec2 size) {
            const Vec3 a = rig.camera->WorldToScreenPoint(o.TransformPoint({-size.x / 2, -size.y / 2, 0}));
            const Vec3 b = rig.camera->WorldToScreenPoint(o.TransformPoint({size.x / 2, size.y / 2, 0}));
            return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
        };
        const Rect hub = screenRect(h, h.GetComponent<SpriteRenderer>()->size);
        std::vector<Rect> icons;
        for (SceneObject* icon : ShownIcons(h)) {
            auto* sprite = icon->GetComponent<SpriteRenderer>();
            EXPECT_TRUE(sprite->drawOnTop);
            const Rect r = screenRect(*icon, sprite->size);
            EXPECT_GE(r.width * pixelsPerScreen, 48);
            EXPECT_GE(r.height * pixelsPerScreen, 48);
            icons.push_back(r);
        }
        ASSERT_EQ(icons.size(), 6u);
        auto apart = [](const Rect& a, const Rect& b) {
            return a.xMax() <= b.x || b.xMax() <= a.x || a.yMax() <= b.y || b.yMax() <= a.y;
        };
        for (std::size_t i = 0; i < icons.size(); ++i) {
            EXPECT_TRUE(apart(icons[i], hub)) << "icon " << i << " over the hub";
            for (std::size_t j = i + 1; j < icons.size(); ++j) EXPECT_TRUE(apart(icons[i], icons[j])) << i << ", " << j;
        }
        // A tap at an icon's centre opens that related story.
        SceneObject* third = ShownIcons(h)[2];
        TapAt(third->position());
        EXPECT_EQ(kg->InfoParentTitle->text(), "Neighbour 2");
        app.scene().Destroy(h);
        app.Frames(1);
    }
}

// The info box lays out under a long title: the title wraps downward and the
// box grows, so the title, the text and the buttons never overlap.
TEST_F(Hotspots, InfoBoxGrowsWithALongTitle) {
    const std::string longTitle =
        "The Palazzo of the Painted Ceilings, Its Twelve Rooms and the Workshop That Painted Them";
    kg->ProcessJson(StoryList({{.id = 1, .title = "Short"}, {.id = 2, .title = longTitle}}));
    SceneObject& a = Hotspot(0, {-0.4f, 1.5f, 2});
    SceneObject& b = Hotspot(1, {0.4f, 1.5f, 2});
    auto rectOf = [&](const char* name) { return app.Object(name).GetComponent<RectTransform>()->WorldRect(); };
    float shortBox = 0;
    for (SceneObject* h : {&a, &b}) {
        TapAt(h->position());
        app.Frames(1);
        const Rect title = rectOf("InfoParentTitle"), text = rectOf("InfoParentContent"),
                   more = rectOf("HotspotReadMoreButton"), box = rectOf("info_parent");
        EXPECT_GE(title.height + 0.01f, kg->InfoParentTitle->preferredHeight());
        EXPECT_GE(title.y, text.yMax());
        EXPECT_GE(text.y, more.yMax());
        EXPECT_FLOAT_EQ(text.height, 311);
        EXPECT_GE(more.y, box.y);
        EXPECT_LE(title.yMax(), box.yMax());
        if (h == &a)
            shortBox = box.height;
        else
            EXPECT_GT(box.height, shortBox);
    }
}

TEST_F(Hotspots, IconByRelationTypeAndAShorterIconRow) {
    // A hotspot of five icons on a node with eight neighbours of an unknown relation.
    Template five = [](Scene& s, SceneObject* parent) -> SceneObject& {
        SceneObject& root = BuildStoryHotspot(s, parent);
        SceneObject& items = root.GetChild(0);
        SceneObject& spare = items.GetChild(0);  // six icons and the hub -> five and the hub
        spare.SetParent(nullptr);
        s.Destroy(spare);
        return root;
    };
    Nodes({8}, "mystery");
    SceneObject& h = app.scene().Instantiate(five, {0, 1.5f, 2}, Quat(1, 0, 0, 0));
    h.setName("HotspotObject0");
    app.Frames(2);
    ASSERT_EQ(h.GetComponent<ARObject>()->kg_connections.size(), 5u);
    TapAt(h.position());
    auto shown = ShownIcons(h);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0]->GetComponent<SpriteRenderer>()->sprite->name, "icon_empty");

    const ARObject& o = *h.GetComponent<ARObject>();
    EXPECT_EQ(o.IconFor("lifeEvents"), "connection_icons/triangle_green_white_outline_s");
    EXPECT_EQ(o.IconFor("food"), "connection_icons/triangle_green_white_outline_s");
    EXPECT_EQ(o.IconFor("instance of"), "connection_icons/circle_yellow_white_outline_s");
    EXPECT_EQ(o.IconFor(""), "connection_icons/icon_empty");
}

TEST_F(Hotspots, TapFillsTheInfoBoxAndTheStoryTab) {
    StorySpec withVideo{.id = 1, .title = "Filmed", .images = {"/u/1.jpg", "", "/u/3.jpg"}, .videos = {"/u/v.mp4"}};
    StorySpec still{.id = 2, .title = "Still"};
    kg->ProcessJson(StoryList({withVideo, still}));
    kg->ProcessRelatedStories(*kg->allNodes[0], Neighbours(2));
    SceneObject& a = Hotspot(0, {-0.4f, 1.5f, 2});
    SceneObject& b = Hotspot(1, {0.4f, 1.5f, 2});
    StoryDetailPanel& tab = *kg->storyTab;

    TapAt(a.position());
    EXPECT_TRUE(kg->inf->activeSelf());
    EXPECT_EQ(kg->InfoParentTitle->text(), "Filmed");
    EXPECT_EQ(kg->InfoParentText->text(), "Text of 1");
    EXPECT_EQ(kg->InfoParentContent->sizeDelta, Vec2(0, 311));
    // The box's text spans the box: a width delta of 0 on a stretched container.
    EXPECT_GT(kg->InfoParentText->rectTransform()->size().x, 500);
    EXPECT_EQ(kg->imageURL, "/u/1.jpg");
    EXPECT_EQ(kg->selectedHotspot.get(), &a);
    EXPECT_EQ(tab.otherImagesURL[0], "/u/1.jpg");
    EXPECT_FALSE(tab.otherImagesURL[1]);
    EXPECT_EQ(tab.otherImagesURL[2], "/u/3.jpg");
    EXPECT_EQ(tab.otherVideosURL[0], server.BaseUrl() + "/u/v.mp4");
    EXPECT_EQ(tab.videoPlayer().url(), server.BaseUrl() + "/u/v.mp4");
    EXPECT_EQ(tab.videoTextError->text(), "");
    EXPECT_TRUE(tab.InfoTabPlayButton->gameObject().activeSelf());
    EXPECT_EQ(tab.externalURL, "https://example.org/1");
    EXPECT_TRUE(tab.ExternalLinkButton->gameObject().activeSelf());

    // A related story without a link: the tab has none, and no link button.
    kg->ClickConnections(0, 0);
    EXPECT_FALSE(tab.externalURL);
    EXPECT_FALSE(tab.ExternalLinkButton->gameObject().activeSelf());

    // A related story: its text, first picture, no video, its own link; the play button stays as it was.
    kg->ClickConnections(0, 1);
    EXPECT_EQ(tab.externalURL, "https://example.org/n1");
    EXPECT_TRUE(tab.ExternalLinkButton->gameObject().activeSelf());
    EXPECT_EQ(kg->InfoParentTitle->text(), "Neighbour 1");
    EXPECT_EQ(kg->InfoParentText->text(), "About 1");
    EXPECT_EQ(kg->imageURL, "/uploads/n1.jpg");
    EXPECT_EQ(tab.otherImagesURL[0], "/uploads/n1.jpg");
    EXPECT_FALSE(tab.otherVideosURL[0]);
    EXPECT_EQ(tab.videoTextError->text(), "No video found");
    EXPECT_TRUE(tab.InfoTabPlayButton->gameObject().activeSelf());
    kg->ClickConnections(0, 7);  // no such neighbour: nothing changes
    kg->ClickConnections(9, 0);
    EXPECT_EQ(kg->InfoParentTitle->text(), "Neighbour 1");

    kg->OnReadMoreClicked();
    EXPECT_TRUE(tab.panelShown());
    EXPECT_EQ(tab.InfoTabTitle->text(), "Neighbour 1");
    EXPECT_EQ(tab.InfoTabContent->text(), "About 1");
    EXPECT_EQ(tab.InfoTabStoryText->text(), StoryTextMarkup("About 1")) << "drawn as a story view";
    EXPECT_EQ(kg->InfoParentStoryText->text(), StoryTextMarkup("About 1")) << "the box's text as well";
    ASSERT_TRUE(app.RunUntil([&] { return !server.RequestsTo("/uploads/n1.jpg").empty(); }, 3));

    // The open story tab covers the view: taps reach no hotspot until it closes.
    TapAt(b.position());
    EXPECT_EQ(kg->InfoParentTitle->text(), "Neighbour 1");
    tab.InfoTabBackButtonClicked();

    // A story without video: the player stops, "No video found", no play button.
    TapAt(b.position());
    EXPECT_EQ(kg->InfoParentTitle->text(), "Still");
    EXPECT_FALSE(kg->imageURL);
    EXPECT_EQ(tab.videoPlayer().url(), "");
    EXPECT_EQ(tab.videoTextError->text(), "No video found");
    EXPECT_FALSE(tab.InfoTabPlayButton->gameObject().activeSelf());
    kg->OnCloseHotspotBoxClicked();
    EXPECT_FALSE(kg->inf->activeSelf());
}

TEST_F(Hotspots, ModelTableByLowerCasedTitle) {
    struct Case {
        const char* title;
        const char* model;
    } cases[] = {
        {"Renzo Palmeri", "BoatModel"},
        {"RENZO PALMERI", "BoatModel"},
        {"renzo  palmeri", "BinocularsModel"},
        {" renzo palmeri", "BinocularsModel"},
        {"Chiara Donelli", "BenchModel"},
        {"lucia ferrandi", "ChairModel"},
        {"Fabio Cornaldi", "NoteModel"},
        {"Sara Tendolfi", "CanoeModel"},
        {"Ugo Sestrini", "LongSeashellModel"},
        {"Wanda Orsetti", "CoffeeModel"},
        {"Marta Colvenzi", "PaintingModel"},
        {"Elena Rovasco", "DonutModel"},
        {"Aldo Verrani", "SeashellModel"},
        {"Pietro Lambusi", "PostcardsModel"},
        {"Bruno Tavelli", "CupModel"},
        {"Harbour Lighthouse", "BinocularsModel"},
        {"", "BinocularsModel"},
    };
    for (const Case& c : cases) {
        kg->SpawnModelByName(c.title, {1, 2, 3}, Quat(1, 0, 0, 0), Vec3(0.1f), nullptr);
        ASSERT_FALSE(kg->spawnedModels.empty());
        SceneObject* m = kg->spawnedModels.back().get();
        EXPECT_EQ(m->name(), c.model) << c.title;
        EXPECT_EQ(m->localScale, Vec3(0.1f));
        EXPECT_EQ(m->position(), Vec3(1, 2, 3));
    }
    kg->models.binoculars = nullptr;  // a template the scene did not set: no model
    const auto before = kg->spawnedModels.size();
    kg->SpawnModelByName("Anyone", {}, Quat(1, 0, 0, 0), Vec3(1), nullptr);
    EXPECT_EQ(kg->spawnedModels.size(), before);
    kg->ClearAllSpawnedModels();
    EXPECT_TRUE(kg->spawnedModels.empty());
    app.Frames(1);
    EXPECT_EQ(app.scene().Find("BoatModel"), nullptr);
}

TEST_F(Hotspots, DelayedSpawnAndDriftCorrection) {
    SceneObject& near = Hotspot(0, {-1, 1, 3});
    SceneObject& far = Hotspot(1, {1, 1, 3});
    kg->CallSpawnWithDelay("Renzo Palmeri", near.position() + Vec3(0, 0.1f, 0), Quat(1, 0, 0, 0), Vec3(0.1f), &near);
    kg->CallSpawnWithDelay("Bruno Tavelli", far.position() + Vec3(0, 0.1f, 0), Quat(1, 0, 0, 0), Vec3(0.1f), &far);
    app.Run(0.05);
    EXPECT_TRUE(kg->spawnedModels.empty()) << "0.1 s later";
    app.Run(0.06);
    ASSERT_EQ(kg->spawnedModels.size(), 2u);
    app.Frames(1);
    SceneObject* boat = kg->spawnedModels[0].get();
    SceneObject* cup = kg->spawnedModels[1].get();
    EXPECT_EQ(app.EventsOf("object").back().text.rfind("created CupModel at (1.00, 1.10, 3.00)", 0), 0u);

    boat->setPosition(near.position() + Vec3(0, 0, 0.9f));
    cup->setPosition(far.position() + Vec3(1.5f, 0, 0));
    const Vec3 beside = KGSceneController::ModelPlaceFor(far.position(), 0);
    app.Run(3.8);
    EXPECT_NE(cup->position(), beside) << "the first test comes 4 s after the spawn";
    app.Run(0.3);
    EXPECT_EQ(cup->position(), beside) << "back beside its hotspot, not over it";
    EXPECT_EQ(boat->position(), near.position() + Vec3(0, 0, 0.9f));

    // Once its hotspot is gone the correction ends and the model stays.
    app.scene().Destroy(far);
    cup->setPosition({9, 9, 9});
    app.Run(4.5);
    EXPECT_EQ(cup->position(), Vec3(9, 9, 9));
}

TEST_F(Hotspots, MoveToolHandlesDragAlongTheirAxes) {
    // Off to the side and below the eye, so that no handle hides another from the camera.
    SceneObject& tool = app.scene().Instantiate(BuildMoveTool, {0.5f, 1.0f, 1.5f}, Quat(1, 0, 0, 0));
    app.Frames(1);
    auto drag = [&](const std::string& handle, Vec2 by) {
        Vec3 s = rig.camera->WorldToScreenPoint(tool.FindChild(handle)->position());
        const Vec2 from{s.x, s.y};
        app.engine().input().SetFinger(0, from);
        app.Frames(1);
        app.engine().input().SetFinger(0, from + by);
        app.Frames(1);
        app.engine().input().ReleaseFinger(0);
        app.Frames(1);
    };
    struct Case {
        const char* handle;
        Vec2 by;
        Vec3 moved;
    } cases[] = {
        {"XAxis", {100, 0}, {0.1f, 0, 0}},   {"XAxis", {-60, 0}, {-0.06f, 0, 0}},
        {"YAxis", {0, 50}, {0, 0.05f, 0}},   {"YAxis", {30, -40}, {0, -0.05f, 0}},  // 50 pixels, downwards
        {"ZAxis", {40, 0}, {0, 0, -0.04f}},                                         // rightwards pulls the tool nearer
        {"ZAxis", {-40, 30}, {0, 0, 0.05f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handle << " " << c.by.x << "," << c.by.y);
        const Vec3 before = tool.position();
        drag(c.handle, c.by);
        const Vec3 d = tool.position() - before;
        EXPECT_NEAR(d.x, c.moved.x, 1e-4f);
        EXPECT_NEAR(d.y, c.moved.y, 1e-4f);
        EXPECT_NEAR(d.z, c.moved.z, 1e-4f);
        EXPECT_FALSE(tool.GetComponent<DragAxis>()->isDragging) << "the lifted finger ends the drag";
    }
    // A drag that begins beside the tool moves nothing.
    const Vec3 before = tool.position();
    app.engine().input().SetFinger(0, {50, 50});
    app.Frames(1);
    app.engine().input().SetFinger(0, {250, 50});
    app.Frames(1);
    app.engine().input().ReleaseFinger(0);
    app.Frames(1);
    EXPECT_EQ(tool.position(), before);
}

TEST_F(Hotspots, DragSignsFollowTheCameraSide) {
    // Seen from behind (camera yaw 180), the X handle moves the other way.
    sim.world->SetCameraPose({0, 1.5f, 3}, 180, 0);
    app.Frames(1);
    SceneObject& tool = app.scene().Instantiate(BuildMoveTool, {0, 1.2f, 1.5f}, Quat(1, 0, 0, 0));
    app.Frames(1);
    auto& d = *tool.GetComponent<DragAxis>();
    d.selectedObject = tool.FindChild("XAxis");
    d.touchStartPosition = {500, 500};
    d.DragTo({600, 500});
    EXPECT_NEAR(tool.position().x, -0.1f, 1e-5f);
}

}  // namespace
}  // namespace vesk::test

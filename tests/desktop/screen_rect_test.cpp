// The pixel rectangles the renderer draws UI elements in: anchors, pivots and
// offsets on a canvas scaled from the 1080 x 1920 reference to the window.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

class ScreenRectTest : public ::testing::Test {
protected:
    ScreenRectTest() : engine_(EngineOptions{540, 960}) {
        engine_.scenes().Register("T", [](Scene&) {});
        engine_.scenes().LoadNow("T");
        canvas_ = &ui::CreateCanvas(scene());
    }
    Scene& scene() { return *engine_.activeScene(); }
    RectTransform& Make(SceneObject& parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size) {
        SceneObject& o = ui::CreateRect(scene(), parent, "R", pos, size);
        auto& rt = *o.GetComponent<RectTransform>();
        rt.anchorMin = aMin;
        rt.anchorMax = aMax;
        rt.pivot = pivot;
        return rt;
    }
    Engine engine_;
    SceneObject* canvas_ = nullptr;
};

TEST_F(ScreenRectTest, AnchorsAndPivotsOnAHalfScaleCanvas) {
    // The window is half the reference size: 0.5 pixels per canvas unit.
    struct Case {
        Vec2 aMin, aMax, pivot, pos, size;
        Rect expected;  // pixels
    } cases[] = {
        // Centred: an offset from the screen centre.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {220, 455, 100, 50}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -200}, {200, 100}, {270, 355, 100, 50}},
        // Top-left corner, pivot top-left, 32 units in and 48 down (the Back button).
        {{0, 1}, {0, 1}, {0, 1}, {32, -48}, {240, 110}, {16, 960 - 24 - 55, 120, 55}},
        // Bottom strip over the whole width (the snackbar).
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150}, {0, 0, 540, 75}},
        // Stretched with margins: left 28, right 80, bottom 10, top 20.
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {(28 - 80) * 0.5f, (10 - 20) * 0.5f}, {-108, -30}, {14, 5, 486, 945}},
        // Pivot at the right edge: the position is where the right edge goes.
        {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-40, 0}, {300, 100}, {540 - 20 - 150, 455, 150, 50}},
    };
    for (auto& c : cases) {
        RectTransform& rt = Make(*canvas_, c.aMin, c.aMax, c.pivot, c.pos, c.size);
        SCOPED_TRACE(testing::Message() << "pos " << c.pos.x << "," << c.pos.y);
        ExpectRect(rt.ScreenRect(), c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
}

TEST_F(ScreenRectTest, ChildrenFollowTheirParentAndTheWindowSize) {
    RectTransform& card = Make(*canvas_, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {920, 900});
    RectTransform& button = Make(card.gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -340}, {560, 130});
    RectTransform& fill = Make(button.gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-32, 0});
    ExpectRect(card.ScreenRect(), 40, 255, 460, 450);
    ExpectRect(button.ScreenRect(), 130, 480 - 170 - 32.5f, 280, 65);
    ExpectRect(fill.ScreenRect(), 138, 480 - 170 - 32.5f, 264, 65);
    // A wider window: the canvas keeps its height scale and grows wider.
    engine_.setScreenSize(1080, 960);
    EXPECT_NEAR(card.ScreenRect().x, 540 - 230, 1e-3f);
    EXPECT_NEAR(fill.ScreenRect().width, 264, 1e-3f);
}

}  // namespace
}  // namespace vesk

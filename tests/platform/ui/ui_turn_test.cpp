// UI elements turned about their pivot: the turned corners, children turning
// with their parent about the parent's pivot, and taps (and the script's
// press) that land on the turned shape rather than on the upright layout.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/sim/script_runner.h"
#include "platform/ui/event_system.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

class UiTurnTest : public ::testing::Test {
protected:
    Engine engine{{1080, 1920}};
    SceneObject* canvas = nullptr;
    void SetUp() override {
        engine.scenes().Register("S", [this](Scene& s) { canvas = &ui::CreateCanvas(s); });
        engine.scenes().LoadNow("S");
    }
    Scene& scene() { return *engine.activeScene(); }
    static void Turn(SceneObject& o, float degrees) { o.localRotation = EulerToQuat({0, 0, degrees}); }
};

void ExpectPoint(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(UiTurnTest, CornersTurnAboutThePivotAndChildrenTurnWithTheirParent) {
    // A 200 x 100 bar at the screen's centre (540, 960), pivot at its left end.
    SceneObject& bar = ui::CreateRect(scene(), *canvas, "bar", {0, 0}, {200, 100});
    auto* rt = bar.GetComponent<RectTransform>();
    rt->pivot = {0, 0.5f};
    Turn(bar, 90);  // counter-clockwise: it now points up from (540, 960)
    auto c = rt->ScreenCorners();
    ExpectPoint(c[0], {590, 960});   // bottom-left
    ExpectPoint(c[1], {590, 1160});  // bottom-right
    ExpectPoint(c[2], {490, 1160});
    ExpectPoint(c[3], {490, 960});

    // A child 100 units to the right of the bar's pivot ends up 100 units above it,
    // and its own turn adds to its parent's.
    SceneObject& child = ui::CreateRect(scene(), bar, "child", {0, 0}, {20, 20});
    auto* crt = child.GetComponent<RectTransform>();
    crt->anchorMin = crt->anchorMax = {0, 0.5f};
    crt->anchoredPosition = {100, 0};
    ExpectPoint(crt->LayoutToCanvas().Apply(crt->WorldRect().center()), {540, 1060});
    Turn(child, -90);
    EXPECT_NEAR(crt->LayoutToCanvas().degrees(), 0, 1e-3f);
    EXPECT_NEAR(child.eulerAngles().z, 0, 1e-3f);  // the world rotation agrees

    // Screen pixels follow the canvas scale, turns included.
    engine.setScreenSize(540, 960);
    ExpectPoint(rt->ScreenCorners()[1], {295, 580});
}

TEST_F(UiTurnTest, TapsAndPressesHitTheTurnedShape) {
    // A long thin button pivoting on its left end at the centre, turned to stand upright.
    Button& button = ui::CreateButton(scene(), *canvas, "Needle", "", {0, 0}, {400, 40});
    button.gameObject().GetComponent<RectTransform>()->pivot = {0, 0.5f};
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    Turn(button.gameObject(), 90);  // it now spans x 520 ... 560, y 960 ... 1360
    engine.Step(0);
    EventSystem& events = EventSystem::Of(engine);
    struct Case {
        Vec2 point;
        bool hits;
    } cases[] = {
        {{540, 1340}, true},   // near its top end
        {{740, 960}, false},   // the middle of the unturned bar
        {{540, 975}, true},    // just above the pivot
        {{555, 1100}, true},   // inside its width
        {{570, 1100}, false},  // just outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(events.IsPointerOverGameObject(c.point), c.hits) << c.point.x << ", " << c.point.y;

    // The script's press taps the middle of the turned shape.
    Result<Vec2> at = PressPoint(engine, "Needle");
    ASSERT_TRUE(at.ok()) << at.error();
    EXPECT_NEAR(at->x, 540, 1e-3f);
    EXPECT_NEAR(at->y, 1160, 1e-3f);
    engine.input().SetFinger(0, *at);
    engine.Step(1.0 / 60);
    engine.input().ReleaseFinger(0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace vesk

// The UI model: rect layout, controls' notifying and silent setters, taps
// routed to controls, layout groups and text measurement.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text_measure.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

// Runs each test against a fresh 1080 x 1920 engine holding one scene with just a canvas. Tests
// build controls on the canvas, then call them directly or feed finger positions to the input and
// step the engine, which turns them into touches and clicks. Layout y grows upwards.
class UiTest : public ::testing::Test {
protected:
    Engine engine{{1080, 1920}};
    SceneObject* canvas = nullptr;
    void SetUp() override {
        // The builder runs inside LoadNow, so canvas is set by the time SetUp returns; the tests
        // dereference it straight away.
        engine.scenes().Register("S", [this](Scene& s) { canvas = &ui::CreateCanvas(s); });
        engine.scenes().LoadNow("S");
    }
    Scene& scene() { return *engine.activeScene(); }
    // Press and release each get their own step, because a touch phase is worked out per step: the
    // first step sees the finger go down, the second sees it lifted.
    void Tap(Vec2 p) {
        engine.input().SetFinger(0, p);
        engine.Step(1.0 / 60);
        engine.input().ReleaseFinger(0);
        engine.Step(1.0 / 60);
    }
};

TEST_F(UiTest, AnchorsPivotAndSizeDeltaPlaceRects) {
    auto& panel = ui::CreateRect(scene(), *canvas, "panel", {0, 0}, {400, 200});
    auto* rt = panel.GetComponent<RectTransform>();
    struct Case {
        Vec2 anchorMin, anchorMax, pivot, pos, size;
        Rect expected;
    } cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}, {340, 860, 400, 200}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -50}, {400, 200}, {440, 810, 400, 200}},
        {{0, 1}, {0, 1}, {0, 1}, {32, -48}, {240, 110}, {32, 1762, 240, 110}},  // top-left corner
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150}, {0, 0, 1080, 150}},       // bottom bar
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1040, 1880}},
    };
    // The anchor gives a point or span of the canvas, sizeDelta adds to that span, and the pivot
    // says which point of the rect sits at the anchored position. Second case: 540 + 100 - 200 =
    // 440 and 960 - 50 - 100 = 810. Top-left case: the pivot lands at (32, 1920 - 48 = 1872), so
    // the bottom edge is 1872 - 110 = 1762. Last case: a full stretch with -40 leaves 1080 - 40 =
    // 1040, inset by 20 on both sides.
    for (auto& c : cases) {
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.pos;
        rt->sizeDelta = c.size;
        Rect r = rt->WorldRect();
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
    // A half-size screen halves the pixels, not the layout.
    engine.setScreenSize(540, 960);
    // The stretched rect of the last case is still in place: 1040 layout units at scale 0.5 are
    // 520 pixels.
    EXPECT_FLOAT_EQ(rt->ScreenRect().width, 520);
    EXPECT_FLOAT_EQ(rt->WorldRect().width, 1040);
}

TEST_F(UiTest, SettersNotifyOnlyOnChangeAndSilentSettersNever) {
    Toggle& toggle = ui::CreateToggle(scene(), *canvas, "t", "T", {0, 0});
    Slider& slider = ui::CreateSlider(scene(), *canvas, "s", {0, 0}, {800, 60}, 0.5f, 20);
    // Set before the first setValue, as the snapping expected below depends on it.
    slider.step = 0.5f;
    InputField& field = ui::CreateInputField(scene(), *canvas, "f", "hint", {0, 0});
    Dropdown& dropdown = ui::CreateDropdown(scene(), *canvas, "d", {"none", "place", "nature"}, {0, 0});
    // One shared log for the four controls, so the comparison checks the order of the
    // notifications as well as their number.
    std::vector<std::string> calls;
    toggle.onValueChanged.AddListener([&](bool v) { calls.push_back(v ? "t:on" : "t:off"); });
    slider.onValueChanged.AddListener([&](float v) { calls.push_back("s:" + std::to_string(v)); });
    field.onValueChanged.AddListener([&](const std::string& v) { calls.push_back("f:" + v); });
    dropdown.onValueChanged.AddListener([&](int v) { calls.push_back("d:" + std::to_string(v)); });

    toggle.setIsOn(true);
    toggle.setIsOn(true);
    toggle.SetIsOnWithoutNotify(false);
    slider.setValue(2.4f);  // snaps to 2.5
    slider.setValue(2.6f);  // snaps to 2.5 again: no change
    slider.setValue(100);   // clamps to 20
    slider.SetValueWithoutNotify(1);
    field.setText("abc");
    field.setText("abc");
    field.SetTextWithoutNotify("x");
    dropdown.setValue(2);
    // The three options have indexes 0 to 2, so 7 becomes 2, which is already selected.
    dropdown.setValue(7);  // clamps to the last option: no change
    EXPECT_EQ(calls, (std::vector<std::string>{"t:on", "s:2.500000", "s:20.000000", "f:abc", "d:2"}));
    EXPECT_FALSE(toggle.isOn());
    // The silent setters still store their value; only the callback is left out.
    EXPECT_FLOAT_EQ(slider.value(), 1);
    EXPECT_EQ(field.text(), "x");
    EXPECT_EQ(dropdown.captionText->text(), "nature");
    EXPECT_FALSE(field.placeholder->gameObject().activeSelf());
}

TEST_F(UiTest, ToggleGroupKeepsOneToggleOn) {
    auto& groupObj = ui::CreateRect(scene(), *canvas, "group");
    auto& group = groupObj.AddComponent<ToggleGroup>();
    Toggle& a = ui::CreateToggle(scene(), groupObj, "a", "A", {0, 0});
    Toggle& b = ui::CreateToggle(scene(), groupObj, "b", "B", {0, 200});
    // Both toggles join before the listeners are added, so the log holds nothing but what the
    // clicks cause.
    a.setGroup(&group);
    b.setGroup(&group);
    std::vector<std::string> calls;
    a.onValueChanged.AddListener([&](bool v) { calls.push_back(std::string("a") + (v ? "1" : "0")); });
    b.onValueChanged.AddListener([&](bool v) { calls.push_back(std::string("b") + (v ? "1" : "0")); });
    a.Click();
    b.Click();
    b.Click();  // tapping the one that is on keeps it on
    // The second click logs a0 before b1: the toggle that was on is switched off, with its own
    // notification, before the new one reports.
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a0", "b1"}));
    group.allowSwitchOff = true;
    b.Click();
    EXPECT_FALSE(group.AnyTogglesOn());
}

TEST_F(UiTest, TapsClickTheControlUnderTheFingerOnlyWhenInteractable) {
    Button& button = ui::CreateButton(scene(), *canvas, "b", "Go", {0, 0}, {400, 200});
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    const Vec2 centre{540, 960};
    // The button covers x 340 to 740 and y 860 to 1060. The bare canvas does not count as a hit,
    // so (10, 10) is over nothing.
    EXPECT_TRUE(EventSystem::Of(engine).IsPointerOverGameObject(centre));
    EXPECT_FALSE(EventSystem::Of(engine).IsPointerOverGameObject(Vec2{10, 10}));
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    Tap({10, 10});
    EXPECT_EQ(clicks, 1);
    // Began on the button, ended elsewhere: no click.
    engine.input().SetFinger(0, centre);
    engine.Step(1.0 / 60);
    // The move gets a step of its own, so the finger is already off the button when it is lifted.
    engine.input().SetFinger(0, {10, 10});
    engine.Step(1.0 / 60);
    engine.input().ReleaseFinger(0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(clicks, 1);
    auto& group = canvas->AddComponent<CanvasGroup>();
    // A group on the canvas blocks the button below it, although the button's own flag is still
    // true.
    group.interactable = false;
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    group.interactable = true;
    button.interactable = false;
    // Click() is called directly here, which shows that the button checks its flag itself and does
    // not leave that to touch routing.
    button.Click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, TouchPhasesFollowTheFinger) {
    std::vector<TouchPhase> phases;
    // The finger id is 3 but GetTouch takes an index into the current touches, so the only finger
    // is touch 0.
    engine.input().SetFinger(3, {100, 100});
    engine.Step(1.0 / 60);
    phases.push_back(engine.input().GetTouch(0).phase);
    engine.input().SetFinger(3, {100, 160});
    engine.Step(1.0 / 60);
    phases.push_back(engine.input().GetTouch(0).phase);
    EXPECT_EQ(engine.input().GetTouch(0).deltaPosition, Vec2(0, 60));  // a drag upwards is +y
    // With no new SetFinger the finger stays down where it was, and the phase becomes Stationary.
    engine.Step(1.0 / 60);
    phases.push_back(engine.input().GetTouch(0).phase);
    engine.input().ReleaseFinger(3);
    engine.Step(1.0 / 60);
    phases.push_back(engine.input().GetTouch(0).phase);
    // An ended touch can be read for one step; the next step removes it.
    engine.Step(1.0 / 60);
    EXPECT_EQ(engine.input().touchCount(), 0);
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary,
                                               TouchPhase::Ended}));
}

TEST_F(UiTest, VerticalLayoutStacksChildrenAndFitsTheContent) {
    auto list = ui::CreateScrollList(scene(), *canvas, "list", {0, 0}, {1000, 500}, 10);
    for (int i = 0; i < 3; ++i)
        ui::CreatePanel(scene(), *list.content, "item" + std::to_string(i), ui::colors::kSurface, {0, 0}, {0, 200});
    auto* content = list.content->GetComponent<RectTransform>();
    // Lays out at once, so the sizes can be read without stepping the engine.
    LayoutRebuilder::ForceRebuildLayoutImmediate(*content);
    // Three items of 200 and two gaps of 10: 600 + 20 = 620.
    EXPECT_FLOAT_EQ(content->size().y, 620);
    Rect top = scene().Find("item0")->GetComponent<RectTransform>()->WorldRect();
    Rect second = scene().Find("item1")->GetComponent<RectTransform>()->WorldRect();
    EXPECT_FLOAT_EQ(top.yMax(), content->WorldRect().yMax());
    EXPECT_FLOAT_EQ(top.y - second.yMax(), 10);
    // The panels were created with width 0, so the 1000 comes from the layout stretching them to
    // the list.
    EXPECT_FLOAT_EQ(top.width, 1000);
    // Content of 620 in a view of 500 can scroll by only 120, so asking for 1000 stops at the end,
    // where the normalized position is 0.
    list.scroll->ScrollBy({0, 1000});  // clamps at the bottom
    EXPECT_FLOAT_EQ(list.scroll->verticalNormalizedPosition(), 0);
}

TEST(TextMeasure, FixedMetricsWrapWordsAndIgnoreRichTextTags) {
    FixedTextMeasurer m;
    // A character is half the font size wide: 4 x 5 = 20. With rich text off, the tags count too:
    // 11 x 5 = 55.
    EXPECT_FLOAT_EQ(m.Measure("abcd", 10, 0, true, false).width, 20);
    EXPECT_FLOAT_EQ(m.Measure("<b>abcd</b>", 10, 0, true, false).width, 20);
    EXPECT_FLOAT_EQ(m.Measure("<b>abcd</b>", 10, 0, false, false).width, 55);
    // A line is 1.2 times the font size high, so two lines make 24. The wrap width of 0 sets no
    // limit, and the newline alone breaks the text.
    EXPECT_FLOAT_EQ(m.Measure("one\ntwo", 10, 0, true, false).height, 24);
    EXPECT_FLOAT_EQ(m.Measure("aaaa bbbb cccc", 10, 44, true, false).height, 36);  // "aaaa bbbb" needs 45 units
    // Empty text has no lines at all, not one empty line of 12.
    EXPECT_FLOAT_EQ(m.Measure("", 10, 45, true, false).height, 0);
}

}  // namespace
}  // namespace vesk

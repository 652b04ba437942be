/*
 * Builds UI elements in layers: a rect is the base, a panel adds an image to it, and the buttons,
 * toggles, sliders, input fields and drop-downs add their control to a panel that is also its
 * target graphic. Captions, knobs and other parts become child objects whose names extend the
 * element's own. The functions hand back references or pointers into the scene, so callers can go
 * on adjusting an element after it is built. The palette supplies the default colours, and
 * ApplyAppLook copies part of it into the engine's control style.
 */
#include "ui_kit/ui_factory.h"

#include "platform/ui/ui_system.h"
#include "ui_kit/snackbar_band.h"

namespace vesk::ui {

void ApplyAppLook(Engine& engine) {
    // Taken by reference: the assignments must reach the engine's own style, not a copy.
    ControlStyle& style = UiSystem::Of(engine).style;
    style.background = colors::kBackground;
    style.accent = colors::kAccent;
    style.accentSoft = colors::kAccentSoft;
    style.surfaceRaised = colors::kSurfaceRaised;
    style.text = colors::kText;
    style.textMuted = colors::kTextMuted;
    style.link = colors::kLink;
}

void Pin(SceneObject& element, Vec2 anchor, Vec2 pivot, Vec2 position) {
    auto* rt = element.GetComponent<RectTransform>();
    if (!rt) return;
    // With both anchors on one point the element does not stretch with its parent, so sizeDelta is
    // its actual size and `position` runs from that point to the pivot.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
}

SceneObject& CreateCanvas(Scene& scene, const std::string& name) {
    SceneObject& root = scene.CreateObject(name);
    root.AddComponent<Canvas>();
    auto& rt = root.AddComponent<RectTransform>();
    rt.StretchToParent();
    return root;
}

SceneObject& CreateRect(Scene& scene, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size) {
    SceneObject& o = scene.CreateObject(name, &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return o;
}

UIImage& CreatePanel(Scene& scene, SceneObject& parent, const std::string& name, Vec4 color, Vec2 position, Vec2 size) {
    SceneObject& o = CreateRect(scene, parent, name, position, size);
    auto& img = o.AddComponent<UIImage>();
    img.color = color;
    return img;
}

Text& CreateLabel(Scene& scene, SceneObject& parent, const std::string& name, const std::string& text, Vec2 position,
                  Vec2 size, float fontSize, TextAlignment align, Vec4 color) {
    SceneObject& o = CreateRect(scene, parent, name, position, size);
    auto& label = o.AddComponent<Text>();
    label.fontSize = fontSize;
    label.alignment = align;
    label.color = color;
    // Set for every label, so links in any text get the palette's colour whatever `color` is.
    label.linkColor = colors::kLink;
    label.setText(text);
    return label;
}

Button& CreateButton(Scene& scene, SceneObject& parent, const std::string& name, const std::string& caption,
                     Vec2 position, Vec2 size, Vec4 color, float fontSize) {
    UIImage& bg = CreatePanel(scene, parent, name, color, position, size);
    bg.cornerRadius = 24;
    auto& button = bg.gameObject().AddComponent<Button>();
    button.targetGraphic = &bg;
    Text& label = CreateLabel(scene, bg.gameObject(), name + "Text", caption, {0, 0}, size, fontSize);
    // The stretch replaces the size given above: the caption follows the button's rectangle, 16
    // units in from the left and right.
    label.gameObject().GetComponent<RectTransform>()->StretchToParent(16, 0, 16, 0);
    label.bold = true;
    return button;
}

Toggle& CreateToggle(Scene& scene, SceneObject& parent, const std::string& name, const std::string& caption,
                     Vec2 position, Vec2 size, bool isOn) {
    UIImage& bg = CreatePanel(scene, parent, name, colors::kSurface, position, size);
    bg.cornerRadius = 20;
    auto& toggle = bg.gameObject().AddComponent<Toggle>();
    toggle.targetGraphic = &bg;
    // The switch track on the right, with the knob shown while on.
    UIImage& track =
        CreatePanel(scene, bg.gameObject(), name + "Track", colors::kSurfaceRaised, {size.x * 0.5f - 90, 0}, {120, 64});
    // Half the height of 64, for round ends. In a toggle 800 wide the track's centre lies 310
    // right of the middle, so it spans 250 to 370 and ends 30 short of the edge at 400.
    track.cornerRadius = 32;
    // Track and knob take no taps themselves, so that a tap on them counts for the toggle's
    // background.
    track.raycastTarget = false;
    UIImage& knob = CreatePanel(scene, track.gameObject(), name + "Checkmark", colors::kAccent, {0, 0}, {112, 56});
    knob.cornerRadius = 28;
    knob.raycastTarget = false;
    toggle.graphic = &knob;
    // The knob's visibility and the toggle's state are set from the same value, and without a
    // notification, so building a screen does not look like a user's change.
    knob.gameObject().SetActive(isOn);
    toggle.SetIsOnWithoutNotify(isOn);
    // At width 800 the label is 600 wide and centred at -70, so it spans -370 to 230 and stops 20
    // units before the track.
    Text& label = CreateLabel(scene, bg.gameObject(), name + "Label", caption, {-70, 0}, {size.x - 200, size.y}, 40,
                              TextAlignment::Left);
    (void)label;
    return toggle;
}

Slider& CreateSlider(Scene& scene, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                     float minValue, float maxValue, bool wholeNumbers) {
    UIImage& bg = CreatePanel(scene, parent, name, colors::kSurfaceRaised, position, size);
    // Half the height gives the bar fully round ends at any size.
    bg.cornerRadius = size.y * 0.5f;
    auto& slider = bg.gameObject().AddComponent<Slider>();
    slider.targetGraphic = &bg;
    slider.minValue = minValue;
    slider.maxValue = maxValue;
    slider.wholeNumbers = wholeNumbers;
    // The range is in place before the value, which starts at the lower end without a change
    // notification.
    slider.SetValueWithoutNotify(minValue);
    return slider;
}

InputField& CreateInputField(Scene& scene, SceneObject& parent, const std::string& name, const std::string& placeholder,
                             Vec2 position, Vec2 size, ContentType type) {
    UIImage& bg = CreatePanel(scene, parent, name, colors::kSurface, position, size);
    bg.cornerRadius = 16;
    auto& field = bg.gameObject().AddComponent<InputField>();
    field.targetGraphic = &bg;
    field.contentType = type;
    Text& hint = CreateLabel(scene, bg.gameObject(), name + "Placeholder", placeholder, {0, 0}, size, 38,
                             TextAlignment::Left, colors::kTextMuted);
    // Placeholder and typed text get the same insets, so the first typed character appears where
    // the hint began.
    hint.gameObject().GetComponent<RectTransform>()->StretchToParent(28, 0, 28, 0);
    Text& text = CreateLabel(scene, bg.gameObject(), name + "Text", "", {0, 0}, size, 38, TextAlignment::Left);
    text.gameObject().GetComponent<RectTransform>()->StretchToParent(28, 0, 28, 0);
    // Typed text is shown literally; characters that look like markup must not style it.
    text.richText = false;
    field.placeholder = &hint;
    field.textComponent = &text;
    return field;
}

Dropdown& CreateDropdown(Scene& scene, SceneObject& parent, const std::string& name,
                         const std::vector<std::string>& options, Vec2 position, Vec2 size) {
    UIImage& bg = CreatePanel(scene, parent, name, colors::kSurface, position, size);
    bg.cornerRadius = 16;
    auto& dropdown = bg.gameObject().AddComponent<Dropdown>();
    dropdown.targetGraphic = &bg;
    Text& caption = CreateLabel(scene, bg.gameObject(), name + "Label", "", {0, 0}, size, 38, TextAlignment::Left);
    // The wider right inset keeps the caption clear of the arrow: at width 800 the caption ends at
    // 320 from the middle, and the arrow spans 325 to 385.
    caption.gameObject().GetComponent<RectTransform>()->StretchToParent(28, 0, 80, 0);
    dropdown.captionText = &caption;
    CreateLabel(scene, bg.gameObject(), name + "Arrow", "v", {size.x * 0.5f - 45, 0}, {60, size.y}, 36,
                TextAlignment::Center, colors::kTextMuted);
    dropdown.AddOptions(options);
    return dropdown;
}

ScrollList CreateScrollList(Scene& scene, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                            float spacing) {
    UIImage& view = CreatePanel(scene, parent, name, Vec4(0, 0, 0, 0), position, size);
    auto& scroll = view.gameObject().AddComponent<ScrollRect>();
    SceneObject& content = scene.CreateObject(name + "Content", &view.gameObject());
    auto& crt = content.AddComponent<RectTransform>();
    // The content spans the view's width and hangs from its top edge. With the pivot at the top as
    // well, added rows make it grow downwards while the first row stays in place.
    crt.anchorMin = {0, 1};
    crt.anchorMax = {1, 1};
    crt.pivot = {0.5f, 1};
    // Between stretched anchors a width of 0 means exactly the view's width; the height starts at
    // 0 until the fitter sets it.
    crt.sizeDelta = {0, 0};
    auto& layout = content.AddComponent<VerticalLayoutGroup>();
    layout.spacing = spacing;
    content.AddComponent<ContentSizeFitter>();
    scroll.content = &crt;
    // The struct only points at the scene's objects and owns neither; rows are added as children
    // of `content`.
    return {&scroll, &content};
}

Text& CreateSnackbarText(Scene& scene, SceneObject& canvas) {
    UIImage& bar = CreatePanel(scene, canvas, "SnackBarPanel", Vec4(0.05f, 0.06f, 0.09f, 0.85f), {0, 0}, {0, 150});
    auto* rt = bar.gameObject().GetComponent<RectTransform>();
    // Anchored along the whole bottom edge with the pivot there too: the 0 in sizeDelta means full
    // screen width, and 150 is the height upwards from the edge.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 0};
    rt->sizeDelta = {0, 150};
    // The bar must not catch taps meant for controls beneath it, which it covers even while it is
    // not drawn.
    bar.raycastTarget = false;
    Text& text = CreateLabel(scene, bar.gameObject(), "SnackBar", "", {0, 0}, {0, 0}, 34, TextAlignment::Center);
    text.gameObject().GetComponent<RectTransform>()->StretchToParent(32, 8, 32, 8);
    text.eventKind = "snackbar";
    // The text starts empty, so the band stays hidden from its first Apply until a message is set.
    auto& band = bar.gameObject().AddComponent<SnackbarBand>();
    band.label = &text;
    band.band = &bar;
    return text;
}

Button& CreateBackButton(Scene& scene, SceneObject& canvas, const std::string& name) {
    Button& b = CreateButton(scene, canvas, name, "< Back", {0, 0}, {240, 110}, colors::kSurfaceRaised, 38);
    auto* rt = b.gameObject().GetComponent<RectTransform>();
    // Replaces the centred placement CreateButton gave. With anchor and pivot both in the top-left
    // corner, the button spans 32 to 272 from the left and 48 to 158 below the top.
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {32, -48};
    return b;
}

}  // namespace vesk::ui

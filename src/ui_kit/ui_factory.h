#pragma once
// Builds the app's standard UI elements with the app's look, so scene
// builders stay short: a canvas, panels, labels, buttons, toggles, sliders,
// input fields, drop-downs, scroll lists. Sizes are canvas units of the
// 1080 x 1920 reference canvas.
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/scene.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk::ui {

// The app's palette. Every text colour reads at a contrast of at least 4.5:1
// on every background it is drawn on (kText on all the surfaces and on the
// accent and danger buttons; kTextMuted, kAccentText and kLink on the
// surfaces; anything over a picture or the camera image has kScrim under it),
// also under the desktop's hover lightening of a button (7 %: kText on kAccent
// 5.3:1, hovered 4.6:1).
// tests/app/text_contrast_test.cpp checks every label of every scene.
namespace colors {
inline constexpr Vec4 kBackground{0.07f, 0.09f, 0.13f, 1};
inline constexpr Vec4 kSurface{0.13f, 0.16f, 0.22f, 1};
inline constexpr Vec4 kSurfaceRaised{0.18f, 0.22f, 0.30f, 1};
inline constexpr Vec4 kAccent{0.09f, 0.39f, 0.76f, 1};
inline constexpr Vec4 kAccentSoft{0.16f, 0.36f, 0.56f, 1};
inline constexpr Vec4 kText{0.95f, 0.96f, 0.98f, 1};
inline constexpr Vec4 kTextMuted{0.66f, 0.71f, 0.80f, 1};
inline constexpr Vec4 kDanger{0.78f, 0.18f, 0.18f, 1};
// Web addresses in texts (the markup's link blue is drawn in it).
inline constexpr Vec4 kLink{0.55f, 0.76f, 1.0f, 1};
inline constexpr Vec4 kOverlay{0, 0, 0, 0.6f};
// Under texts drawn over pictures or the camera image, whatever they show.
inline constexpr Vec4 kScrim{0.07f, 0.09f, 0.13f, 0.85f};
// Text in the accent's hue (values, highlights), readable on the surfaces.
inline constexpr Vec4 kAccentText{0.51f, 0.74f, 1.0f, 1};
}  // namespace colors

// Gives the engine's UI the palette for what a renderer draws of the controls.
void ApplyAppLook(Engine& engine);

// Places an element by one anchor point of its parent, its own pivot and an offset.
void Pin(SceneObject& element, Vec2 anchor, Vec2 pivot, Vec2 position);
// Anchors an element to the top centre of its parent, `top` units below the edge.
inline void PinTop(SceneObject& element, float top, float x = 0) {
    Pin(element, {0.5f, 1}, {0.5f, 1}, {x, -top});
}
// Anchors an element's top-right corner to its parent's, offset by `offset`.
inline void PinTopRight(SceneObject& element, Vec2 offset) {
    Pin(element, {1, 1}, {1, 1}, offset);
}

// A full-screen canvas root.
SceneObject& CreateCanvas(Scene& scene, const std::string& name = "Canvas");

// An element with a rect transform; anchors and pivot at the centre.
SceneObject& CreateRect(Scene& scene, SceneObject& parent, const std::string& name, Vec2 position = {0, 0},
                        Vec2 size = {100, 100});

// A coloured (or pictured) rectangle.
UIImage& CreatePanel(Scene& scene, SceneObject& parent, const std::string& name, Vec4 color, Vec2 position = {0, 0},
                     Vec2 size = {100, 100});

Text& CreateLabel(Scene& scene, SceneObject& parent, const std::string& name, const std::string& text, Vec2 position,
                  Vec2 size, float fontSize = 40, TextAlignment align = TextAlignment::Center,
                  Vec4 color = colors::kText);

// A button with a centred caption; the caption object is named name + "Text".
Button& CreateButton(Scene& scene, SceneObject& parent, const std::string& name, const std::string& caption,
                     Vec2 position, Vec2 size = {640, 140}, Vec4 color = colors::kAccent, float fontSize = 44);

Toggle& CreateToggle(Scene& scene, SceneObject& parent, const std::string& name, const std::string& caption,
                     Vec2 position, Vec2 size = {800, 110}, bool isOn = false);

Slider& CreateSlider(Scene& scene, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size = {800, 60},
                     float minValue = 0, float maxValue = 1, bool wholeNumbers = false);

InputField& CreateInputField(Scene& scene, SceneObject& parent, const std::string& name, const std::string& placeholder,
                             Vec2 position, Vec2 size = {800, 110}, ContentType type = ContentType::Standard);

Dropdown& CreateDropdown(Scene& scene, SceneObject& parent, const std::string& name,
                         const std::vector<std::string>& options, Vec2 position, Vec2 size = {800, 110});

// A scroll view whose content (named name + "Content") stacks its children
// from the top with a vertical layout group and fits its height to them.
struct ScrollList {
    ScrollRect* scroll = nullptr;
    SceneObject* content = nullptr;
};
ScrollList CreateScrollList(Scene& scene, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                            float spacing = 16);

// The scene's one-line status text at the bottom of the screen, named "SnackBar".
Text& CreateSnackbarText(Scene& scene, SceneObject& canvas);

// A "Back" button in the top-left corner, named `name`.
Button& CreateBackButton(Scene& scene, SceneObject& canvas, const std::string& name);

}  // namespace vesk::ui

#pragma once
// UI layout: rect transforms with anchors and pivot, canvases, canvas
// groups (opacity and interactivity of a subtree), vertical layout groups and
// content-size fitting, and layout-rebuild requests.
//
// Units are canvas units: the canvas is `referenceResolution` scaled to the
// screen by `scaleFactor` (screen pixels per unit). Rects have their origin
// at the bottom-left, y up.
//
// An element turns about its pivot by the Euler z angle of its object's
// rotation (counter-clockwise on screen), and its children turn with it:
// layout places every rectangle unturned, in its parent's frame, and the
// turns of an element and of the elements above it then map that layout to
// the canvas (LayoutToCanvas). Drawing and hit tests use the turned corners.
#include <array>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace vesk {

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0};  // the pivot's offset from the anchor reference point
    Vec2 sizeDelta{100, 100};  // size minus the anchors' span

    // The parent's rect transform, or null at a canvas root.
    RectTransform* parentRect() const;
    // This element's rectangle in canvas units, as laid out before any turn.
    Rect WorldRect() const;
    // The same in screen pixels.
    Rect ScreenRect() const;

    // The element's own turn about its pivot, degrees counter-clockwise.
    float localTurnDegrees() const;
    // Layout (WorldRect's canvas units) -> canvas units, with the turns of
    // this element and every element above it; the identity when none turns.
    Turn2D LayoutToCanvas() const;
    // The same from ScreenRect's pixels to screen pixels.
    Turn2D LayoutToScreen() const;
    // The turned rectangle's corners in screen pixels: bottom-left,
    // bottom-right, top-right, top-left.
    std::array<Vec2, 4> ScreenCorners() const;
    // Whether a screen point lies on the turned rectangle.
    bool ContainsScreenPoint(Vec2 screenPoint) const;
    // Width and height of the rectangle (Unity's rect.width / rect.height).
    Vec2 size() const;
    // Sets the size along one axis (0 = horizontal, 1 = vertical) keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float value);
    float scaleFactor() const;

    // Convenience layouts.
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    void StretchToParent(float left = 0, float bottom = 0, float right = 0, float top = 0);

protected:
    // Every UI element installs its engine's UI (touch routing, layout).
    void Awake() override;
};

// A root of UI. Its rect fills the screen.
class Canvas : public Component {
public:
    Vec2 referenceResolution{1080, 1920};
    float scaleFactor() const;
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    // Opacity fade on the scaled clock; a new fade replaces the running one.
    void FadeTo(float target, float duration);

protected:
    void Update() override;

private:
    float from_ = 1, to_ = 1, duration_ = 0, elapsed_ = 0;
    bool fading_ = false;
};

// Product of the alphas of the canvas groups above (and on) an object, and
// whether they let it be clicked.
float GroupAlpha(const SceneObject& object);
bool GroupInteractable(const SceneObject& object);
bool GroupBlocksRaycasts(const SceneObject& object);

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Stacks the active children from the top down.
class VerticalLayoutGroup : public Component {
public:
    Padding padding;
    float spacing = 0;
    bool childControlWidth = true;    // children stretch to the inner width
    bool childControlHeight = false;  // children get their preferred height
    void Apply();
    float PreferredHeight() const;
};

// Sets an element's height to its preferred height.
class ContentSizeFitter : public Component {
public:
    bool fitVertical = true;
    void Apply();
};

// Overrides what an element asks of its layout group.
class LayoutElement : public Component {
public:
    float preferredHeight = -1;  // < 0: not set
    float minHeight = -1;
    bool ignoreLayout = false;
};

float PreferredHeightOf(const RectTransform& rect);

// Layout is rebuilt at the end of the frame for marked elements, or at once.
class LayoutRebuilder {
public:
    static void MarkLayoutForRebuild(RectTransform& rect);
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
};

}  // namespace vesk

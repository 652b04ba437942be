/*
 * Computes element rectangles from anchors and rewrites them for vertical stacks and fitted
 * heights. WorldRect recurses up to the canvas root on every call, and the screen, turn and size
 * queries build on it, so a changed anchor or size shows at the next read. Layout passes write
 * sizeDelta and anchoredPosition, which WorldRect then reads back. Rebuilding works from the
 * deepest children upwards, since a stack's height is summed from its children. Canvas groups are
 * combined by walking the parents in the same uncached way.
 */
#include "platform/ui/ui_rect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_system.h"

namespace vesk {

void RectTransform::Awake() {
    UiSystem::Of(engine());
}

RectTransform* RectTransform::parentRect() const {
    // A canvas ends the chain even when it is nested under other elements, so its rect is the
    // whole screen. Below a canvas, ancestors without a RectTransform are simply passed over.
    if (gameObject().GetComponent<Canvas>()) return nullptr;
    for (SceneObject* p = gameObject().parent(); p; p = p->parent())
        if (auto* r = p->GetComponent<RectTransform>()) return r;
    return nullptr;
}

float Canvas::scaleFactor() const {
    Vec2 screen = engine().screenSize();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // The smaller ratio keeps the whole reference area on screen. For 1080x1920 on a 1080x2400
    // screen the ratios are 1 and 1.25, so the scale is 1 and the canvas is 2400 units high.
    return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
}

float RectTransform::scaleFactor() const {
    if (auto* canvas = gameObject().GetComponentInParent<Canvas>()) return canvas->scaleFactor();
    return 1;
}

Rect RectTransform::WorldRect() const {
    RectTransform* parent = parentRect();
    Rect p;
    if (parent) {
        p = parent->WorldRect();
    } else {
        Vec2 screen = engine().screenSize();
        float s = scaleFactor();
        p = {0, 0, screen.x / s, screen.y / s};
        // A canvas ignores its own anchors and size. An element with neither canvas nor parent
        // rect goes on to be anchored within the screen.
        if (gameObject().GetComponent<Canvas>()) return p;
    }
    Vec2 aMin{p.x + p.width * anchorMin.x, p.y + p.height * anchorMin.y};
    Vec2 aMax{p.x + p.width * anchorMax.x, p.y + p.height * anchorMax.y};
    Vec2 sz = (aMax - aMin) + sizeDelta;
    // Along x, with a parent 400 wide at 0, anchors 0 and 1, sizeDelta -40, pivot 0.5 and
    // anchoredPosition 10, the size is 360, the pivot lands at 210 and the left edge at 30.
    Vec2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
    Vec2 minCorner = pivotPos - sz * pivot;
    return {minCorner.x, minCorner.y, sz.x, sz.y};
}

Rect RectTransform::ScreenRect() const {
    Rect r = WorldRect();
    float s = scaleFactor();
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

float RectTransform::localTurnDegrees() const {
    const Quat& q = gameObject().localRotation;
    // Returning an exact 0 for an unturned element lets LayoutToCanvas compare with 0 and add no
    // turn.
    if (q.x == 0 && q.y == 0 && q.z == 0) return 0;
    // The angle by which the turn takes the x axis within the screen's plane.
    const Vec3 x = q * Vec3(1, 0, 0);
    return std::atan2(x.y, x.x) * kRadToDeg;
}

Turn2D RectTransform::LayoutToCanvas() const {
    Turn2D above;
    if (RectTransform* parent = parentRect()) above = parent->LayoutToCanvas();
    const float degrees = localTurnDegrees();
    if (degrees == 0) return above;
    const Rect r = WorldRect();
    // The pivot is taken from the unturned layout, so this element's turn has to apply first and
    // the turns above it afterwards.
    return above * Turn2D::About({r.x + r.width * pivot.x, r.y + r.height * pivot.y}, degrees);
}

Turn2D RectTransform::LayoutToScreen() const {
    Turn2D t = LayoutToCanvas();
    t.offset *= scaleFactor();  // a turn commutes with the uniform scale; the shift scales
    return t;
}

std::array<Vec2, 4> RectTransform::ScreenCorners() const {
    const Rect r = ScreenRect();
    const Turn2D t = LayoutToScreen();
    return {t.Apply({r.x, r.y}), t.Apply({r.xMax(), r.y}), t.Apply({r.xMax(), r.yMax()}), t.Apply({r.x, r.yMax()})};
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPoint) const {
    const Turn2D t = LayoutToScreen();
    // Turning the point back into layout space allows a plain test against the upright rectangle.
    return ScreenRect().Contains(t.identity() ? screenPoint : t.ApplyInverse(screenPoint));
}

Vec2 RectTransform::size() const {
    Rect r = WorldRect();
    return {r.width, r.height};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float value) {
    RectTransform* parent = parentRect();
    Vec2 parentSize = parent ? parent->size() : engine().screenSize() / scaleFactor();
    int a = axis == 0 ? 0 : 1;
    // Solves WorldRect's size formula for sizeDelta. With a parent 800 high, anchors at 0.25 and
    // 0.75 and a wanted height of 500, the anchors span 400 and sizeDelta becomes 100.
    sizeDelta[a] = value - parentSize[a] * (anchorMax[a] - anchorMin[a]);
}

void RectTransform::StretchToParent(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // Margins of 30 left and 10 right give a width delta of -40 and, with the centred pivot, an x
    // offset of 10, so each edge sits at its own margin.
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

// --- canvas groups ---

void CanvasGroup::FadeTo(float target, float duration) {
    // Handling zero and negative durations here, which also cancels a running fade, keeps Update
    // from dividing by zero.
    if (duration <= 0) {
        alpha = target;
        fading_ = false;
        return;
    }
    from_ = alpha;
    to_ = target;
    duration_ = duration;
    elapsed_ = 0;
    fading_ = true;
    SetProcessing(true);
}

void CanvasGroup::Update() {
    // Off the frame list while nothing animates; FadeTo puts it back.
    if (!fading_) {
        SetProcessing(false);
        return;
    }
    elapsed_ += engine().time().deltaTime();
    float t = std::clamp(elapsed_ / duration_, 0.0f, 1.0f);
    alpha = from_ + (to_ - from_) * t;
    if (t >= 1) fading_ = false;
}

// Starts at the object itself, and nested groups multiply: two groups at 0.5 give 0.25. Without a
// group the result is 1.
float GroupAlpha(const SceneObject& object) {
    float a = 1;
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* g = o->GetComponent<CanvasGroup>()) a *= g->alpha;
    return a;
}

bool GroupInteractable(const SceneObject& object) {
    // One group that refuses is enough; a group further in cannot switch its subtree back on.
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* g = o->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
    return true;
}

bool GroupBlocksRaycasts(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* g = o->GetComponent<CanvasGroup>(); g && !g->blocksRaycasts) return false;
    return true;
}

// --- layout ---

float PreferredHeightOf(const RectTransform& rect) {
    const SceneObject& o = rect.gameObject();
    // The first source found wins: an explicit height (0 counts as set), then the stack's sum,
    // then the label's text. An element with none of these reports its current height, so fitting
    // it changes nothing.
    if (auto* le = o.GetComponent<LayoutElement>(); le && le->preferredHeight >= 0) return le->preferredHeight;
    if (auto* group = o.GetComponent<VerticalLayoutGroup>()) return group->PreferredHeight();
    if (auto* text = o.GetComponent<Text>()) return text->preferredHeight();
    return rect.size().y;
}

namespace {
// Both PreferredHeight and Apply take their children from here, so the measured height and the
// actual stacking cover the same elements in the same order.
std::vector<RectTransform*> LayoutChildren(const SceneObject& o) {
    std::vector<RectTransform*> out;
    for (auto& child : o.children()) {
        if (child->destroyed() || !child->activeSelf()) continue;
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        if (auto* le = child->GetComponent<LayoutElement>(); le && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}
}  // namespace

float VerticalLayoutGroup::PreferredHeight() const {
    float h = padding.top + padding.bottom;
    auto children = LayoutChildren(gameObject());
    for (std::size_t i = 0; i < children.size(); ++i) {
        h += childControlHeight ? PreferredHeightOf(*children[i]) : children[i]->size().y;
        // Spacing goes only between children. Three children of 40 with spacing 5 and padding 10
        // at top and bottom need 150.
        if (i + 1 < children.size()) h += spacing;
    }
    return h;
}

void VerticalLayoutGroup::Apply() {
    auto* self = gameObject().GetComponent<RectTransform>();
    if (!self) return;
    Vec2 size = self->size();
    float y = padding.top;  // distance from the top edge
    for (RectTransform* child : LayoutChildren(gameObject())) {
        // Must choose heights as PreferredHeight does, or a fitted stack would not match its
        // contents.
        float h = childControlHeight ? PreferredHeightOf(*child) : child->size().y;
        float w = childControlWidth ? size.x - padding.left - padding.right : child->size().x;
        // Anchor every child to the top-left corner so positions are offsets from it.
        child->anchorMin = {0, 1};
        child->anchorMax = {0, 1};
        Vec2 piv = child->pivot;
        // The two anchors coincide, so their span is zero and sizeDelta is the size itself.
        child->sizeDelta = {w, h};
        // Offsets are negative because y points up. With y = 10, h = 40 and a pivot at 0.5 the
        // offset is -30, so the child covers 10 to 50 below the top edge.
        child->anchoredPosition = {padding.left + w * piv.x, -(y + h * (1 - piv.y))};
        y += h + spacing;
    }
}

void ContentSizeFitter::Apply() {
    auto* self = gameObject().GetComponent<RectTransform>();
    if (!self || !fitVertical) return;
    self->SetSizeWithCurrentAnchors(1, PreferredHeightOf(*self));
}

namespace {
void RebuildSubtree(SceneObject& o) {
    // Children first: a parent's preferred size depends on theirs.
    for (auto& child : o.children())
        if (!child->destroyed() && child->activeSelf()) RebuildSubtree(*child);
    if (auto* fitter = o.GetComponent<ContentSizeFitter>()) fitter->Apply();
    if (auto* group = o.GetComponent<VerticalLayoutGroup>()) group->Apply();
}
}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
    // The request waits for the UI system's pass after late update. Marking a rect twice queues it
    // twice.
    UiSystem::Of(rect.engine()).MarkForRebuild(rect);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
    RebuildSubtree(rect.gameObject());
    // Fitters above may depend on this element's new size.
    for (SceneObject* p = rect.gameObject().parent(); p; p = p->parent()) {
        // Goes from the nearest parent outwards, so each level measures heights already updated
        // below it. Only the ancestors' own fitters and groups run here, not their other subtrees.
        if (auto* fitter = p->GetComponent<ContentSizeFitter>()) fitter->Apply();
        if (auto* group = p->GetComponent<VerticalLayoutGroup>()) group->Apply();
    }
}

}  // namespace vesk

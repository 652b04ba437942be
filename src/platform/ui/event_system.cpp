/*
 * Turns each frame's touches, wheel movements and keys into actions on UI controls. Every hit test
 * starts from the topmost raycast graphic under the point and climbs its parents to find the
 * control and the scroll view. A touch is remembered per finger from its beginning to its end,
 * which is how a tap is told from a drag. Presses and the focused field are held as raw pointers
 * paired with lifetime tokens, and a token has to be checked before its pointer is used, since
 * objects can be destroyed between frames.
 */
#include "platform/ui/event_system.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"

namespace vesk {
namespace {
constexpr float kDragThreshold = 12.0f;  // screen pixels before a press becomes a drag

// With several lists open, the last one visited wins, because each match overwrites the one
// before.
Dropdown* OpenDropdown(Scene& scene) {
    Dropdown* open = nullptr;
    scene.ForEachObject(
        [&](SceneObject& o, int) {
            if (auto* d = o.GetComponent<Dropdown>(); d && d->expanded() && d->isActiveAndEnabled()) open = d;
        },
        true);
    return open;
}
// Whether the element clips what lies on it: scroll views, input fields, masks.
bool Clips(const SceneObject& o) {
    return o.GetComponent<ScrollRect>() || o.GetComponent<InputField>() || o.GetComponent<RectMask>();
}
}  // namespace

EventSystem& EventSystem::Of(Engine& engine) {
    return UiSystem::Of(engine).eventSystem();
}

Rect EventSystem::OptionScreenRect(const Dropdown& dropdown, int index) {
    Rect r = dropdown.gameObject().GetComponent<RectTransform>()->ScreenRect();
    // Screen y grows upwards, so options stack below the control by subtracting heights. With r.y
    // = 100 and a height of 20, option 0 lies at y = 80 and option 1 at y = 60.
    return {r.x, r.y - r.height * static_cast<float>(index + 1), r.width, r.height};
}

Rect EventSystem::VisibleScreenRect(const RectTransform& rect, const SceneObject** clippedBy) {
    const Vec2 screen = rect.engine().screenSize();
    // An element wholly off the screen is empty before the walk starts, so `clippedBy` stays
    // untouched; the caller should initialise it.
    Rect visible = rect.ScreenRect().Intersect({0, 0, screen.x, screen.y});
    for (const SceneObject* p = rect.gameObject().parent(); p && !visible.empty(); p = p->parent()) {
        if (!Clips(*p)) continue;
        if (auto* clip = p->GetComponent<RectTransform>()) {
            visible = visible.Intersect(clip->ScreenRect());
            // The loop ends once nothing is left, so the ancestor named is the nearest one whose
            // clip emptied the rectangle.
            if (visible.empty() && clippedBy) *clippedBy = p;
        }
    }
    return visible;
}

namespace {
// Whether the point lies in what the element's clipping ancestors show.
bool InsideClips(const SceneObject& o, Vec2 p) {
    // Starts at the parent because a clipping element cuts what lies on it, not itself.
    for (const SceneObject* a = o.parent(); a; a = a->parent()) {
        if (!Clips(*a)) continue;
        if (auto* clip = a->GetComponent<RectTransform>(); clip && !clip->ContainsScreenPoint(p)) return false;
    }
    return true;
}
}  // namespace

Graphic* EventSystem::RaycastUI(Vec2 p) const {
    Scene* scene = engine_.activeScene();
    if (!scene) return nullptr;
    Graphic* top = nullptr;
    scene->ForEachObject(
        [&](SceneObject& o, int) {
            auto* g = o.GetComponent<Graphic>();
            if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) return;
            auto* rt = o.GetComponent<RectTransform>();
            if (!rt || !rt->ContainsScreenPoint(p) || !GroupBlocksRaycasts(o) || !InsideClips(o, p)) return;
            top = g;  // later in scene order is drawn on top
        },
        true);
    return top;
}

EventSystem::TapTarget EventSystem::TargetAt(Vec2 p) const {
    TapTarget t;
    // The three answers are found independently: an open list is reported beside the control under
    // the point and does not replace it.
    if (Scene* scene = engine_.activeScene()) t.openDropdown = OpenDropdown(*scene);
    t.graphic = RaycastUI(p);
    ScrollRect* scroll = nullptr;
    t.control = SelectableUnder(p, &scroll);
    return t;
}

bool EventSystem::IsPointerOverGameObject(int fingerId) const {
    for (auto& t : engine_.input().touches())
        if (t.fingerId == fingerId) return IsPointerOverGameObject(t.position);
    return false;
}

InputField* EventSystem::focusedInput() const {
    // Once the field has been destroyed its token has expired, and the stale pointer is never
    // handed out.
    return focusedToken_.expired() ? nullptr : focused_;
}

void EventSystem::Focus(InputField* field) {
    InputField* old = focusedInput();
    // The new field is recorded before the old one is told, so the old field no longer counts as
    // focused while setFocused(false) runs.
    focused_ = field;
    focusedToken_ = field ? field->lifetime() : LifetimeToken{};
    if (old && old != field) old->setFocused(false);
}

// Climbs from the graphic that was hit, so a tap on a button's label reaches the button. The
// nearest active control and the nearest active scroll view are sought separately, and either may
// be null. `scroll` must not be null.
Selectable* EventSystem::SelectableUnder(Vec2 p, ScrollRect** scroll) const {
    *scroll = nullptr;
    Graphic* g = RaycastUI(p);
    if (!g) return nullptr;
    Selectable* target = nullptr;
    for (SceneObject* o = &g->gameObject(); o; o = o->parent()) {
        if (!target)
            if (auto* s = o->GetComponent<Selectable>(); s && s->isActiveAndEnabled()) target = s;
        if (!*scroll)
            if (auto* sr = o->GetComponent<ScrollRect>(); sr && sr->isActiveAndEnabled()) *scroll = sr;
    }
    return target;
}

// Returns true whenever a list was open, even if the tap missed its options, so that the same tap
// does not also reach what lies behind.
bool EventSystem::HandleOpenDropdown(Vec2 p) {
    Scene* scene = engine_.activeScene();
    if (!scene) return false;
    Dropdown* d = OpenDropdown(*scene);
    if (!d) return false;
    for (int i = 0; i < static_cast<int>(d->options.size()); ++i) {
        if (OptionScreenRect(*d, i).Contains(p)) {
            d->ChooseOption(i);
            return true;
        }
    }
    d->Hide();  // a tap elsewhere closes the list
    return true;
}

void EventSystem::ProcessScrollsAndKeys() {
    Input& input = engine_.input();
    for (const ScrollInput& s : input.scrolls()) {
        ScrollRect* scroll = nullptr;
        SelectableUnder(s.position, &scroll);
        if (scroll) scroll->ScrollBy(s.delta);
    }
    for (const KeyInput& k : input.keys()) HandleKey(k);
}

void EventSystem::HandleKey(const KeyInput& k) {
    InputField* field = focusedInput();
    if (!field) return;
    switch (k.key) {
        case EditKey::None:
            field->TypeText(k.text);
            break;
        case EditKey::Backspace:
            field->Backspace();
            break;
        case EditKey::Enter:
            // In a multi-line field plain Enter adds a line and Enter with control submits; in a
            // single-line field both submit.
            if (field->multiLine && !k.control)
                field->TypeText("\n");
            else
                field->Submit();
            break;
        case EditKey::Escape:
            Focus(nullptr);
            break;
    }
}

void EventSystem::ProcessTouches() {
    for (const Touch& t : engine_.input().touches()) {
        switch (t.phase) {
            case TouchPhase::Began: {
                if (HandleOpenDropdown(t.position)) {
                    // The list has used up this touch. Without a stored press, the later phases of
                    // the same finger find nothing to drag or click.
                    presses_.erase(t.fingerId);
                    break;
                }
                Press press;
                ScrollRect* scroll = nullptr;
                press.target = SelectableUnder(t.position, &scroll);
                // The control may be destroyed while the finger is down, so its token is kept next
                // to the pointer.
                if (press.target) press.token = press.target->lifetime();
                press.scroll = scroll;
                if (scroll) press.scrollToken = scroll->lifetime();
                press.start = t.position;
                presses_[t.fingerId] = press;
                // A press on anything but an input field, empty space included, takes the focus
                // away.
                if (!press.target || !dynamic_cast<InputField*>(press.target)) {
                    if (auto* f = focusedInput()) f->setFocused(false);
                }
                break;
            }
            case TouchPhase::Moved:
            case TouchPhase::Stationary: {
                auto it = presses_.find(t.fingerId);
                if (it == presses_.end()) break;
                Press& press = it->second;
                auto* slider = press.token.expired() ? nullptr : dynamic_cast<Slider*>(press.target);
                if (slider && slider->IsInteractable()) {
                    Rect r = slider->gameObject().GetComponent<RectTransform>()->ScreenRect();
                    // The finger's place along the track becomes the value: with r.x = 100 and a
                    // width of 200, a finger at x = 150 gives 0.25. Positions beyond the ends are
                    // clamped, and a track without width is left alone to avoid dividing by zero.
                    if (r.width > 0) slider->setNormalizedValue(std::clamp((t.position.x - r.x) / r.width, 0.0f, 1.0f));
                    // A slider press stops here, so it never scrolls a view that contains the
                    // slider.
                    break;
                }
                // Once set, dragging stays set until the finger lifts, so a finger that wanders
                // off and returns does not click.
                if (!press.dragging && glm::length(t.position - press.start) > kDragThreshold) press.dragging = true;
                if (press.dragging && press.scroll && !press.scrollToken.expired()) {
                    float s = press.scroll->gameObject().GetComponent<RectTransform>()->scaleFactor();
                    // The finger moves in screen pixels while the view scrolls in its own units:
                    // at a scale of 2, a move of 10 pixels scrolls by 5.
                    press.scroll->ScrollBy(t.deltaPosition / (s > 0 ? s : 1));
                }
                break;
            }
            case TouchPhase::Ended:
            case TouchPhase::Canceled: {
                auto it = presses_.find(t.fingerId);
                if (it == presses_.end()) break;
                // Copied because erasing the entry would leave a reference dangling. The entry is
                // gone before Click runs, so the handler meets no half-finished press.
                Press press = it->second;
                presses_.erase(it);
                if (t.phase == TouchPhase::Canceled || press.dragging || press.token.expired()) break;
                ScrollRect* scroll = nullptr;
                Selectable* under = SelectableUnder(t.position, &scroll);
                // The finger must lift over the control it pressed. Sliders are left out because
                // they already followed the finger.
                if (under == press.target && !dynamic_cast<Slider*>(under)) under->Click();
                break;
            }
        }
    }
}

}  // namespace vesk

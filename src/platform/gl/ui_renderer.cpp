/*
 * Turns the active scene's UI components into quads and text in the shared batch. Draw sets up a
 * Frame for the call and walks the scene, handing each object to DrawObject, which draws the
 * object's own graphics at once. Work that has to wait until the object's descendants are drawn,
 * such as restoring a clip or drawing a focus ring, is queued as a closure in Frame::exits and run
 * when the walk leaves that subtree. The clip and turn live in the batch and carry over from
 * object to object, so a narrowed clip needs an exit that puts it back. Expanded drop-downs are
 * collected on the way and their lists drawn last.
 */
#include "platform/gl/ui_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"

namespace vesk {
namespace {

// An empty `a` means no clip, so `b` alone applies. Areas that don't meet give a rectangle of size
// zero, not an empty optional, which would lift the clip: x ranges 0..100 and 150..200 give x0 =
// 150, x1 = 100 and a width of max(0, -50) = 0.
std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
    if (!a) return b;
    float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    float x1 = std::min(a->xMax(), b.xMax()), y1 = std::min(a->yMax(), b.yMax());
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The smallest upright rectangle around the four corners, which for a turned element can reach
// beyond its layout rectangle.
Rect Bounds(const std::array<Vec2, 4>& corners) {
    Vec2 lo = corners[0], hi = corners[0];
    for (const Vec2& c : corners) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Without a clip everything overlaps. The comparisons are strict, so a rectangle ending at x = 100
// does not overlap a clip starting there.
bool Overlaps(const std::optional<Rect>& clip, const Rect& r) {
    return !clip || (r.xMax() > clip->x && r.x < clip->xMax() && r.yMax() > clip->y && r.y < clip->yMax());
}

Vec4 WithAlpha(Vec4 c, float a) {
    c.a = a;
    return c;
}

// Fits a picture of w x h inside r keeping its aspect ratio, centred.
Rect FitAspect(const Rect& r, float w, float h) {
    // Sizes of zero or less would break the divisions below, so r is returned whole. Otherwise the
    // tighter axis sets the scale: 200 x 100 in a 100 x 100 rectangle gives s = min(0.5, 1) = 0.5,
    // so 100 x 50 with 25 left free below and above.
    if (w <= 0 || h <= 0 || r.width <= 0 || r.height <= 0) return r;
    float s = std::min(r.width / w, r.height / h);
    float fw = w * s, fh = h * s;
    return {r.x + (r.width - fw) * 0.5f, r.y + (r.height - fh) * 0.5f, fw, fh};
}

// Climbs from the graphic through its parents to the nearest active, enabled Selectable, so
// pointing at a label inside a button finds the button. A null graphic gives null.
Selectable* SelectableAbove(Graphic* g) {
    for (SceneObject* o = g ? &g->gameObject() : nullptr; o; o = o->parent())
        if (auto* s = o->GetComponent<Selectable>(); s && s->isActiveAndEnabled()) return s;
    return nullptr;
}

}  // namespace

// State of a single Draw call. Queued exits may hold a reference to it, so they all have to run
// before Draw returns.
struct UIRenderer::Frame {
    Engine& engine;
    double seconds;
    const ControlStyle& style;
    Selectable* hovered = nullptr;
    bool pressing = false;
    Vec2 mouse{0};
    // Work to do once the walk has left the object at `depth` and everything below it. Exits run
    // last in, first out, so inner clips are undone before outer ones.
    struct Exit {
        int depth;
        std::function<void()> fn;
    };
    std::vector<Exit> exits;
    std::vector<const Dropdown*> openDropdowns;
    int depth = 0;
};

// Only the graphic that a Selectable on the same object names as its target shows the control's
// state; others keep their colour. Under the pointer, a held button darkens the channels to 78 %,
// otherwise they move 7 % of the way to white: 0.5 becomes 0.5 + 0.5 * 0.07 = 0.535.
Vec4 UIRenderer::ControlTint(Frame& f, const Graphic& g, Vec4 color) const {
    auto* sel = g.gameObject().GetComponent<Selectable>();
    if (!sel || sel->targetGraphic != &g) return color;
    if (!sel->IsInteractable()) {
        color.a *= 0.45f;
        return color;
    }
    if (sel == f.hovered) {
        if (f.pressing) return {color.r * 0.78f, color.g * 0.78f, color.b * 0.78f, color.a};
        return {color.r + (1 - color.r) * 0.07f, color.g + (1 - color.g) * 0.07f, color.b + (1 - color.b) * 0.07f,
                color.a};
    }
    return color;
}

void UIRenderer::Draw(Engine& engine, double seconds) {
    drawn_ = 0;
    Scene* scene = engine.activeScene();
    if (!scene) return;
    Frame f{engine, seconds, UiSystem::Of(engine).style};
    const Input& input = engine.input();
    f.mouse = input.mousePosition();
    f.pressing = input.GetMouseButton(0);
    // A held button looks up the control under it even when no pointer is reported inside the
    // window.
    if (pointerInside_ || f.pressing) f.hovered = SelectableAbove(EventSystem::Of(engine).RaycastUI(f.mouse));
    const Vec2 screen = engine.screenSize();
    batch_.SetClip(Rect{0, 0, screen.x, screen.y});

    scene->ForEachObject(
        [&](SceneObject& o, int depth) {
            // An object at this depth or higher up ends every subtree at its depth or deeper. With
            // exits waiting at depths 1 and 3, an object at depth 2 runs the one at 3; the one at
            // 1 stays, as the walk is still inside that object.
            while (!f.exits.empty() && f.exits.back().depth >= depth) {
                // Moved out first, because pop_back destroys the entry that holds the closure.
                auto fn = std::move(f.exits.back().fn);
                f.exits.pop_back();
                fn();
            }
            f.depth = depth;
            DrawObject(f, o);
        },
        true);
    // No further object comes to trigger the exits of the last branch, so they run here.
    while (!f.exits.empty()) {
        auto fn = std::move(f.exits.back().fn);
        f.exits.pop_back();
        fn();
    }
    // The lists get the whole screen as their clip and come after all exits, so neither a
    // surrounding scroll view cuts them nor a later element covers them.
    batch_.SetClip(Rect{0, 0, screen.x, screen.y});
    for (const Dropdown* d : f.openDropdowns) DrawDropdownList(f, *d);
}

// Draws one object; Draw visits its children separately, so returning early for an object without
// a RectTransform does not hide them. The components are drawn first, in their order, then the
// parts of controls, some at once and some as exits.
void UIRenderer::DrawObject(Frame& f, SceneObject& o) {
    auto* rt = o.GetComponent<RectTransform>();
    if (!rt) return;
    const Rect rect = rt->ScreenRect();
    const float scale = rt->scaleFactor();
    // Read before any control below narrows the clip. Each exit restores this same value, so an
    // object with several clipping components still ends with its parent's clip.
    const auto clip = batch_.clip();
    // A turned element (and what lies on it) is drawn on its upright layout through the turn.
    const Turn2D turn = rt->LayoutToScreen();
    // A turned element covers other pixels than its layout rectangle, so its real corners decide.
    const bool visible = Overlaps(clip, turn.identity() ? rect : Bounds(rt->ScreenCorners()));
    batch_.SetTurn(turn);

    for (auto& c : o.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        if (auto* img = dynamic_cast<UIImage*>(c.get())) {
            float alpha = img->EffectiveAlpha();
            // Tested before the texture is asked for, so a picture out of view or fully faded
            // causes no upload.
            if (!visible || alpha <= 0) continue;
            QuadShape shape{img->cornerRadius * scale};
            // A nonzero id also means that sprite is not null, so its size can be read below.
            if (GLuint tex = textures_.Get(img->sprite)) {
                // The picture replaces the colour; only its opacity (and a control's state) still applies.
                Vec4 color = WithAlpha(ControlTint(f, *img, Vec4(1)), alpha);
                Rect r = img->preserveAspect ? FitAspect(rect, static_cast<float>(img->sprite->width()),
                                                         static_cast<float>(img->sprite->height()))
                                             : rect;
                batch_.Picture(r, tex, {0, 0}, {1, 1}, color, shape);
            } else {
                batch_.Rect(rect, WithAlpha(ControlTint(f, *img, img->color), alpha), shape);
            }
            // Counts images, raw images and texts; the parts of controls drawn further down are
            // not added.
            ++drawn_;
        } else if (auto* raw = dynamic_cast<RawImage*>(c.get())) {
            float alpha = raw->EffectiveAlpha();
            if (!visible || alpha <= 0) continue;
            if (GLuint tex = textures_.Get(raw->texture)) {
                const Rect& uv = raw->uvRect;  // origin bottom-left; the GL picture's first row is its top
                // Turns the bottom-up v range over: the bottom quarter, y = 0 and height = 0.25,
                // becomes v from 0.75 to 1.
                batch_.Picture(rect, tex, {uv.x, 1 - (uv.y + uv.height)}, {uv.x + uv.width, 1 - uv.y},
                               WithAlpha(Vec4(1), alpha));
            } else {
                batch_.Rect(rect, WithAlpha(raw->color, alpha));
            }
            ++drawn_;
        } else if (auto* text = dynamic_cast<Text*>(c.get())) {
            if (text->text().empty()) continue;
            float groupFade = text->fadeAlpha() * GroupAlpha(o);
            // The colour's own alpha is not part of groupFade, so it needs its own test.
            if (groupFade <= 0 || text->color.a <= 0) continue;
            // Layout works in unscaled units, and the scale is applied when drawing. The caret
            // code of the input field has to use the same layout arguments to land on this text.
            float wrap = text->wrap ? rt->size().x : 0;
            TextLayoutPtr layout = layouter_.Layout(text->text(), text->fontSize, wrap, text->richText, text->bold);
            text_.Draw(*layout, rect, text->alignment, scale, text->color, groupFade, text->linkColor);
            ++drawn_;
        }
    }

    // Exits rely on this too: they run before the next DrawObject sets a turn of its own.
    batch_.SetTurn({});  // the controls' own parts below are drawn upright

    const int depth = f.depth;
    if (auto* slider = o.GetComponent<Slider>(); slider && slider->isActiveAndEnabled() && visible) {
        float alpha = GroupAlpha(o) * (slider->IsInteractable() ? 1.0f : 0.45f);
        float t = std::clamp(slider->normalizedValue(), 0.0f, 1.0f);
        float h = rect.height;
        // The fill is never narrower than it is high, so its round ends keep their shape: a slider
        // 200 wide and 20 high shows a fill of 20 at t = 0.
        batch_.Rect({rect.x, rect.y, std::max(h, rect.width * t), h}, WithAlpha(f.style.accent, alpha), {h * 0.5f});
        float d = h * 1.5f;
        float cx = std::clamp(rect.x + rect.width * t, rect.x + h * 0.5f, rect.xMax() - h * 0.5f);
        Rect knob{cx - d * 0.5f, rect.center().y - d * 0.5f, d, d};
        // The shadow, drawn before the knob so that it lies beneath it, and slightly lower.
        batch_.Rect({knob.x, knob.y - 2 * scale, d, d}, Vec4(0, 0, 0, 0.35f * alpha), {d * 0.5f, 0, 6 * scale});
        batch_.Rect(knob, WithAlpha(f.style.text, alpha), {d * 0.5f});
    }
    if (auto* toggle = o.GetComponent<Toggle>(); toggle && toggle->isActiveAndEnabled() && toggle->graphic) {
        // A switch: a white knob at the track's end that matches the state.
        SceneObject* trackObj = toggle->graphic->gameObject().parent();
        // The track is the parent of the toggle's graphic, and counts only if it is not the
        // toggle's own object.
        auto* track = trackObj && trackObj != &o ? trackObj->GetComponent<RectTransform>() : nullptr;
        if (track) {
            // Queued so that the knob lies above the track and the other descendants, which are
            // drawn after this point.
            f.exits.push_back({depth, [this, toggle, track, &o, &style = f.style] {
                                   if (toggle->destroyed() || !track->gameObject().activeInHierarchy()) return;
                                   Rect tr = track->ScreenRect();
                                   float alpha = GroupAlpha(o);
                                   // A track 50 high gives a pad of 7 and a knob of 36, which
                                   // starts 7 from the left end when off and 43 before the right
                                   // end when on.
                                   float pad = tr.height * 0.14f, d = tr.height - 2 * pad;
                                   float x = toggle->isOn() ? tr.xMax() - pad - d : tr.x + pad;
                                   batch_.Rect({x, tr.y + pad, d, d},
                                               WithAlpha(toggle->isOn() ? style.text : style.textMuted, alpha),
                                               {d * 0.5f});
                               }});
        }
    }
    if (auto* field = o.GetComponent<InputField>(); field && field->isActiveAndEnabled()) {
        const auto oldClip = clip;
        batch_.SetClip(Intersect(clip, rect));
        f.exits.push_back(
            {depth, [this, field, rect, scale, oldClip, &f] {
                 // Comes before the early returns, or an unfocused field would leave its clip on
                 // the objects after it. It also frees the ring from the field's own clip.
                 batch_.SetClip(oldClip);
                 if (!field->focused() || field->destroyed()) return;
                 float alpha = GroupAlpha(field->gameObject());
                 float radius = 16 * scale;
                 if (auto* bg = dynamic_cast<UIImage*>(field->targetGraphic)) radius = bg->cornerRadius * scale;
                 batch_.Rect(rect, WithAlpha(f.style.accent, alpha), {radius, std::max(2.0f, 4 * scale)});
                 Text* tc = field->textComponent;
                 // The caret shows for the first 0.6 of each second: at 12.3 s it is drawn, at
                 // 12.7 s it is not.
                 if (!tc || !tc->isActiveAndEnabled() || std::fmod(f.seconds, 1.0) >= 0.6) return;
                 auto* trt = tc->rectTransform();
                 if (!trt) return;
                 Rect tr = trt->ScreenRect();
                 const FontFace& face = layouter_.fonts().face(FontStyle::Regular);
                 float lineH = face.lineHeight() * tc->fontSize * scale;
                 // Starting values for an empty text: a line of no width, placed by the alignment.
                 // A text with lines replaces them below.
                 float x = TextRenderer::LineLeft(LaidLine{}, tr, tc->alignment, scale), top;
                 float wrap = tc->wrap ? trt->size().x : 0;
                 TextLayoutPtr layout = layouter_.Layout(tc->text(), tc->fontSize, wrap, tc->richText, tc->bold);
                 if (layout->lines.empty()) {
                     // A layout without lines but one line high, so the caret stands where a first
                     // line would.
                     top = TextRenderer::BlockTop(TextLayout{{}, {}, {}, {}, 0, tc->fontSize * face.lineHeight()}, tr,
                                                  tc->alignment, scale);
                 } else {
                     const LaidLine& last = layout->lines.back();
                     float blockTop = TextRenderer::BlockTop(*layout, tr, tc->alignment, scale);
                     // The caret stands at the end of the last line. Line measures are unscaled,
                     // and `top` counts down from the block's top while screen y grows upwards.
                     x = TextRenderer::LineLeft(last, tr, tc->alignment, scale) + last.width * scale;
                     top = blockTop - last.top * scale;
                     lineH = last.height * scale;
                 }
                 float w = std::max(2.0f, 3 * scale);
                 // Leaves a tenth of the line free above and below: with top = 100 and lineH = 40
                 // the caret runs from y = 64 to 96.
                 batch_.Rect({std::round(x + scale * 2), top - lineH * 0.9f, w, lineH * 0.8f},
                             WithAlpha(f.style.accent, alpha));
             }});
    }
    if (auto* dropdown = o.GetComponent<Dropdown>(); dropdown && dropdown->isActiveAndEnabled() && dropdown->expanded())
        f.openDropdowns.push_back(dropdown);
    if (auto* mask = o.GetComponent<RectMask>(); mask && mask->isActiveAndEnabled()) {
        const auto oldClip = clip;
        batch_.SetClip(Intersect(clip, rect));
        f.exits.push_back({depth, [this, oldClip] { batch_.SetClip(oldClip); }});
    }
    if (auto* scroll = o.GetComponent<ScrollRect>(); scroll && scroll->isActiveAndEnabled()) {
        const auto oldClip = clip;
        batch_.SetClip(Intersect(clip, rect));
        f.exits.push_back({depth, [this, scroll, rect, scale, oldClip] {
                               // The bar lies over the content, and outside the view's own clip.
                               batch_.SetClip(oldClip);
                               // A hidden list has no bar to show.
                               if (scroll->destroyed() || !scroll->content ||
                                   !scroll->content->gameObject().activeInHierarchy())
                                   return;
                               float contentH = scroll->content->size().y * scale;
                               // Content that fits, with one pixel of tolerance, needs no bar.
                               // Past this test contentH is above zero, so the division below is
                               // sound.
                               if (contentH <= rect.height + 1 || rect.height <= 0) return;
                               // The bar takes the share of the view that the view takes of the
                               // content: 400 high over 1600 gives 100, but no less than 40 scaled
                               // units.
                               float barH = std::max(40 * scale, rect.height * rect.height / contentH);
                               float t = scroll->verticalNormalizedPosition();
                               float w = 8 * scale;
                               // Position 1 is the top: with a view of 400 and a bar of 100 it
                               // starts 300 above the view's lower edge, and at 0 on that edge.
                               Rect bar{rect.xMax() - w - 6 * scale, rect.y + (rect.height - barH) * t, w, barH};
                               batch_.Rect(bar, Vec4(1, 1, 1, 0.28f * GroupAlpha(scroll->gameObject())), {w * 0.5f});
                           }});
    }
}

// Takes the row rectangles from the EventSystem instead of working them out here, so a change of
// the list's geometry belongs there.
void UIRenderer::DrawDropdownList(Frame& f, const Dropdown& d) {
    const int n = static_cast<int>(d.options.size());
    // Without options there is no last row to measure; n - 1 would be -1.
    if (n == 0) return;
    auto* rt = d.gameObject().GetComponent<RectTransform>();
    const float scale = rt ? rt->scaleFactor() : 1;
    const float alpha = GroupAlpha(d.gameObject());
    Rect first = EventSystem::OptionScreenRect(d, 0), last = EventSystem::OptionScreenRect(d, n - 1);
    // Rows run downwards, so the last one gives the lower edge. Three rows of 50 with first.y =
    // 200 and last.y = 100 give a height of 250 - 100 = 150.
    Rect list{first.x, last.y, first.width, first.yMax() - last.y};
    const float radius = 16 * scale;
    batch_.Rect({list.x, list.y - 6 * scale, list.width, list.height}, Vec4(0, 0, 0, 0.5f * alpha),
                {radius, 0, 24 * scale});
    batch_.Rect(list, WithAlpha(f.style.surfaceRaised, alpha), {radius});
    const float fontSize = d.captionText ? d.captionText->fontSize : 38;
    for (int i = 0; i < n; ++i) {
        Rect r = EventSystem::OptionScreenRect(d, i);
        // The chosen row keeps its own colour even under the pointer.
        if (i == d.value())
            batch_.Rect(r, WithAlpha(f.style.accentSoft, alpha), {radius});
        else if (pointerInside_ && r.Contains(f.mouse))
            batch_.Rect(r, Vec4(1, 1, 1, 0.06f * alpha), {radius});
        // Inset by 28 units on both sides, hence 56 off the width.
        Rect textRect{r.x + 28 * scale, r.y, r.width - 56 * scale, r.height};
        TextLayoutPtr layout = layouter_.Layout(d.options[static_cast<std::size_t>(i)].text, fontSize, 0, false, false);
        text_.Draw(*layout, textRect, TextAlignment::Left, scale, f.style.text, alpha, f.style.link);
    }
}

}  // namespace vesk

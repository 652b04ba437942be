/*
 * Advances opacity fades of drawable elements and answers size and link queries for labels.
 * CrossFadeAlpha records a fade and puts the element on the frame list, Update moves fadeAlpha_
 * along, and EffectiveAlpha multiplies it into the colour and canvas group alphas. Label queries
 * pass the text and its style to the text measuring functions, so their results follow the current
 * fields.
 */
#include "platform/ui/ui_graphics.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/text_measure.h"
#include "platform/ui/ui_rect.h"

namespace vesk {

RectTransform* Graphic::rectTransform() const {
    return gameObject().GetComponent<RectTransform>();
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    if (duration <= 0) {
        fadeAlpha_ = alpha;
        fading_ = false;
        return;
    }
    // Starting from the present multiplier lets a new fade replace a running one without a jump.
    fadeFrom_ = fadeAlpha_;
    fadeTo_ = alpha;
    fadeDuration_ = duration;
    fadeElapsed_ = 0;
    fadeUnscaled_ = ignoreTimeScale;
    fading_ = true;
    SetProcessing(true);
}

void Graphic::Update() {
    // Off the frame list while nothing animates; CrossFadeAlpha puts it back.
    if (!fading_) {
        SetProcessing(false);
        return;
    }
    const Time& t = engine().time();
    fadeElapsed_ += fadeUnscaled_ ? t.unscaledDeltaTime() : t.deltaTime();
    // The duration is above zero here, because CrossFadeAlpha handles the rest at once. Fading 1
    // to 0 over 0.5 s, 0.2 s in, gives k = 0.4 and alpha 0.6.
    float k = std::clamp(fadeElapsed_ / fadeDuration_, 0.0f, 1.0f);
    fadeAlpha_ = fadeFrom_ + (fadeTo_ - fadeFrom_) * k;
    if (k >= 1) fading_ = false;
}

float Graphic::EffectiveAlpha() const {
    return color.a * fadeAlpha_ * GroupAlpha(gameObject());
}

void Text::setText(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    if (!eventKind.empty()) engine().events().Emit(eventKind, text_);
}

float Text::preferredHeight() const {
    auto* rt = rectTransform();
    float width = (wrap && rt) ? rt->size().x : 0;
    return MeasureText(engine(), text_, fontSize, width, richText, bold).height;
}

std::string Text::LinkAt(Vec2 screenPoint) const {
    auto* rt = rectTransform();
    if (!rt || text_.empty()) return "";
    const Rect rect = rt->ScreenRect();
    const float scale = rt->scaleFactor();
    if (scale <= 0) return "";
    // Screen y runs up but this point counts down from the label's top. With rect.x 100, yMax 500
    // and scale 2, the pixel (140, 460) becomes (20, 20).
    const Vec2 point{(screenPoint.x - rect.x) / scale, (rect.yMax() - screenPoint.y) / scale};
    const TextBox box{rt->size(), wrap, alignment};
    return LinkAtPoint(engine(), text_, fontSize, richText, bold, box, point);
}

float Text::preferredWidth() const {
    return MeasureText(engine(), text_, fontSize, 0, richText, bold).width;
}

}  // namespace vesk

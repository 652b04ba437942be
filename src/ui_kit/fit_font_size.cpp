/*
 * Starts again from the largest font size and steps down until the text's preferred height fits,
 * remembering the text and size last measured to skip unchanged labels.
 */
#include "ui_kit/fit_font_size.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk {

void FitFontSize::LateUpdate() {
    Fit();
}

void FitFontSize::Fit() {
    Text* text = gameObject().GetComponent<Text>();
    RectTransform* rect = gameObject().GetComponent<RectTransform>();
    if (!text || !rect) return;
    const Vec2 size = rect->size();
    if (text->text() == fittedText_ && size == fittedSize_) return;
    fittedText_ = text->text();
    fittedSize_ = size;
    text->fontSize = maxFontSize;
    // From 44 to 28 by 2 takes at most eight steps; std::max stops at the minimum, even if the
    // text is still too tall.
    while (text->fontSize > minFontSize && text->preferredHeight() > size.y)
        text->fontSize = std::max(minFontSize, text->fontSize - step);
}

}  // namespace vesk

#pragma once
// Drawable UI elements: images, raw images and rich-text labels.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/image.h"
#include "platform/engine/math.h"

namespace vesk {

class RectTransform;

class Graphic : public Component {
public:
    Vec4 color{1, 1, 1, 1};
    bool raycastTarget = true;

    // Animates the element's own opacity multiplier (not `color`) to `alpha`
    // over `duration` seconds; on the scaled clock unless ignoreTimeScale.
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    float fadeAlpha() const { return fadeAlpha_; }
    void setFadeAlpha(float alpha) {
        fadeAlpha_ = alpha;
        fading_ = false;
    }
    // What the renderer draws with: color alpha x fade x canvas groups.
    float EffectiveAlpha() const;
    RectTransform* rectTransform() const;

protected:
    void Update() override;

private:
    float fadeAlpha_ = 1, fadeFrom_ = 1, fadeTo_ = 1, fadeDuration_ = 0, fadeElapsed_ = 0;
    bool fading_ = false, fadeUnscaled_ = false;
};

// A picture element (a sprite stretched over its rect, or a plain colour).
class UIImage : public Graphic {
public:
    TexturePtr sprite;  // null: a plain rectangle in `color`
    bool preserveAspect = false;
    float cornerRadius = 0;  // look only
};

class RawImage : public Graphic {
public:
    TexturePtr texture;
    Rect uvRect{0, 0, 1, 1};
};

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A label. With rich text on it shows its text as platform/ui/rich_text.h
// describes: the app's style tags, and a story's HTML rendered (block tags as
// line breaks, other tags hidden, character references decoded). text()
// stays exactly what was set.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    const std::string& text() const { return text_; }
    void setText(std::string value);

    float fontSize = 36;
    // Runs in the markup's link blue (#0000FF, kMarkupLinkColor) are drawn in
    // this colour, which the app chooses readable on the label's background.
    Vec4 linkColor{0.55f, 0.76f, 1.0f, 1};
    bool bold = false;
    bool richText = true;
    bool wrap = true;
    TextAlignment alignment = TextAlignment::TopLeft;
    // When set, every change of the text is published on the engine's event
    // bus under this kind (the snackbar uses "snackbar").
    std::string eventKind;

    // Height the text needs at the element's current width.
    float preferredHeight() const;
    float preferredWidth() const;
    // The link target of the run drawn at a screen point (pixels, origin
    // bottom-left), as the renderer lays the text out; "" where no link is.
    std::string LinkAt(Vec2 screenPoint) const;

private:
    std::string text_;
};

}  // namespace vesk

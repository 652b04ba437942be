#pragma once
// Keeps a title label to its box: the font is set smaller, a step at a time
// and no smaller than `minFontSize` (still readable on a phone), until the
// text fits; a text that needs more room even then is cut at the end of what
// fits and closed with an ellipsis, so it never runs over the line below.
// The whole text stays at hand (fullText). Looks once a frame, and measures
// only when the text or the box changed, and only while the label lies in
// its scroll view's viewport (one outside waits until it scrolls in).
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace vesk {

class RectTransform;

class TitleLines : public Component {
public:
    float maxFontSize = 44;
    float minFontSize = 36;
    float step = 2;

    // Fits the label now (the component also does it in LateUpdate).
    void Fit();
    // The text as set, before any cut.
    const std::string& fullText() const { return full_; }

protected:
    void LateUpdate() override;

private:
    std::string full_;
    std::string shown_;  // what Fit last set on the label
    Vec2 fittedSize_{-1, -1};
    const RectTransform* viewport_ = nullptr;  // of the scroll view that holds the label
    bool viewportFound_ = false;
};

}  // namespace vesk

#pragma once
// Shrinks a label's font, a step at a time and no smaller than
// `minFontSize`, until its text fits the label's height, so a long title
// keeps to a row of fixed height; a shorter text gets `maxFontSize` again.
// Looks once a frame, and measures only when the text or the size changed.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace vesk {

class FitFontSize : public Component {
public:
    float maxFontSize = 44;
    float minFontSize = 28;
    float step = 2;

    // Fits the label now (the component also does it in LateUpdate).
    void Fit();

protected:
    void LateUpdate() override;

private:
    std::string fittedText_;
    Vec2 fittedSize_{-1, -1};
};

}  // namespace vesk

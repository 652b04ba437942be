#pragma once
// Lays the detail panel's scrolling content out after every frame's updates:
// its active children stacked from the top in order, each centred, at the
// height its content needs now — a label at its text's preferred height, the
// picture frame at the height of its picture (the picture keeps the story
// client's size rule, parent width + 60 with the picture's aspect ratio) but
// never lower than its navigation buttons, anything else at its own height —
// and the content as tall as the stack, so it scrolls. Whatever a download,
// a new title or a longer text changes, nothing overlaps.
#include "platform/component.h"

namespace vesk {

class RectTransform;
class UIImage;

class StoryPanelLayout : public Component {
public:
    UIImage* picture = nullptr;              // the frame's picture
    RectTransform* pictureFrame = nullptr;   // the child whose height follows `picture`
    float minFrameHeight = 0;                // the navigation buttons' height
    float spacing = 28;
    float paddingTop = 16;
    float paddingBottom = 48;

    void Apply();

protected:
    void LateUpdate() override { Apply(); }
};

}  // namespace vesk

#pragma once
// Lays a story's elements out after every frame's updates (the detail
// panel's scrolling column, the hotspot info box): the active children
// stacked from the top in order, each keeping its horizontal place, at the
// height its content needs now — a label at its text's preferred height (a
// disabled one, kept but not drawn, at none), the
// picture frame at the height of its picture (the picture keeps the story
// client's size rule, parent width + 60 with the picture's aspect ratio) but
// never lower than its navigation buttons nor, while it shows, than the video
// view that lies over the picture, anything else at its own height —
// and the object itself as tall as the stack (a column scrolls, a box grows
// from its pinned edge). Whatever a download, a new title or a longer text
// changes, nothing overlaps. With `collapseHiddenRows`, a child whose own
// children are all hidden (a row of buttons none of which applies) takes no
// room until one of them shows again.
#include <unordered_map>

#include "platform/engine/component.h"

namespace vesk {

class RectTransform;
class UIImage;

class StoryPanelLayout : public Component {
public:
    UIImage* picture = nullptr;             // the frame's picture
    RectTransform* pictureFrame = nullptr;  // the child whose height follows `picture`
    float minFrameHeight = 0;               // the navigation buttons' height
    RectTransform* videoView = nullptr;     // a child of the frame, over the picture while active
    float spacing = 28;
    float paddingTop = 16;
    float paddingBottom = 48;
    bool collapseHiddenRows = false;

    void Apply();

protected:
    // Also as soon as it shows: its elements are never where they were built,
    // not even before the frame's late update.
    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    // The built heights of the rows collapsed now.
    std::unordered_map<const RectTransform*, float> collapsed_;
};

}  // namespace vesk

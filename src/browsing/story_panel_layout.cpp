#include "browsing/story_panel_layout.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk {

void StoryPanelLayout::Apply() {
    auto* content = gameObject().GetComponent<RectTransform>();
    if (!content) return;
    float y = paddingTop;  // from the content's top edge, down
    bool first = true;
    for (auto& child : gameObject().children()) {
        if (child->destroyed() || !child->activeSelf()) continue;
        auto* rect = child->GetComponent<RectTransform>();
        if (!rect) continue;
        float height = rect->size().y;
        // Top anchoring: positions are offsets from the content's top edge;
        // the horizontal anchors and width stay as built (centred or stretched).
        rect->anchorMin.y = rect->anchorMax.y = 1;
        rect->pivot.y = 1;
        if (Text* text = child->GetComponent<Text>()) {
            height = text->text().empty() ? 0 : text->preferredHeight();
        } else if (rect == pictureFrame && picture) {
            height = std::max(picture->rectTransform() ? picture->rectTransform()->size().y : 0.0f, minFrameHeight);
            if (videoView && videoView->gameObject().activeSelf()) height = std::max(height, videoView->size().y);
        }
        if (height <= 0) {  // an empty element takes no room and no spacing
            rect->sizeDelta.y = 0;
            rect->anchoredPosition.y = -y;
            continue;
        }
        if (!first) y += spacing;
        first = false;
        rect->sizeDelta.y = height;
        rect->anchoredPosition.y = -y;
        y += height;
    }
    content->SetSizeWithCurrentAnchors(1, y + paddingBottom);
}

}  // namespace vesk

#include "browsing/story_panel_layout.h"

#include <algorithm>

#include "platform/scene_object.h"
#include "platform/ui_graphics.h"
#include "platform/ui_rect.h"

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
        const float width = rect->size().x;
        // Top-centre anchoring: positions are offsets from the content's top edge.
        rect->anchorMin = rect->anchorMax = {0.5f, 1};
        rect->pivot = {0.5f, 1};
        float height = rect->size().y;
        if (Text* text = child->GetComponent<Text>()) {
            rect->sizeDelta = {width, 0};
            height = text->text().empty() ? 0 : text->preferredHeight();
        } else if (rect == pictureFrame && picture) {
            height = std::max(picture->rectTransform() ? picture->rectTransform()->size().y : 0.0f, minFrameHeight);
        }
        if (height <= 0) {  // an empty element takes no room and no spacing
            rect->sizeDelta = {width, 0};
            rect->anchoredPosition = {0, -y};
            continue;
        }
        if (!first) y += spacing;
        first = false;
        rect->sizeDelta = {width, height};
        rect->anchoredPosition = {0, -y};
        y += height;
    }
    content->SetSizeWithCurrentAnchors(1, y + paddingBottom);
}

}  // namespace vesk

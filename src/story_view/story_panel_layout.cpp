#include "story_view/story_panel_layout.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk {
namespace {

bool AllChildrenHidden(const SceneObject& o) {
    bool any = false;
    for (const auto& child : o.children()) {
        if (child->destroyed()) continue;
        if (child->activeSelf()) return false;
        any = true;
    }
    return any;
}

}  // namespace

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
            height = text->text().empty() || !text->enabled() ? 0 : text->preferredHeight();
        } else if (rect == pictureFrame && picture) {
            height = std::max(picture->rectTransform() ? picture->rectTransform()->size().y : 0.0f, minFrameHeight);
            if (videoView && videoView->gameObject().activeSelf()) height = std::max(height, videoView->size().y);
        } else if (collapseHiddenRows && AllChildrenHidden(*child)) {
            // A row of controls all hidden (a story without video or link) leaves no gap.
            if (height > 0) collapsed_[rect] = height;
            height = 0;
        } else if (auto it = collapsed_.find(rect); it != collapsed_.end()) {
            height = it->second;
            collapsed_.erase(it);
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

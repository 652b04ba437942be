/*
 * Re-chooses the typed text's alignment on each late update by comparing its preferred width with
 * its rect.
 */
#include "story_list/single_line_scroll.h"

#include "platform/engine/scene_object.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk {

void SingleLineScroll::Start() {
    // The placeholder gets its wrap setting only here; LateUpdate touches just the typed text.
    if (auto* field = gameObject().GetComponent<InputField>())
        for (Text* text : {field->textComponent, field->placeholder})
            if (text) text->wrap = false;
}

void SingleLineScroll::LateUpdate() {
    auto* field = gameObject().GetComponent<InputField>();
    Text* text = field ? field->textComponent : nullptr;
    RectTransform* rect = text ? text->rectTransform() : nullptr;
    if (!rect) return;
    text->wrap = false;
    // In a rect 900 wide, a text of 1000 aligns right, its first 100 units passing the left edge;
    // exactly 900 stays left.
    text->alignment = text->preferredWidth() > rect->size().x ? TextAlignment::Right : TextAlignment::Left;
}

}  // namespace vesk

#include "story_list/title_lines.h"

#include <algorithm>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk {
namespace {

constexpr const char* kEllipsis = "\u2026";

// Byte offsets where a UTF-8 code point starts (and the end).
std::vector<std::size_t> CodePointStarts(const std::string& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

std::string Cut(const std::string& s, std::size_t bytes) {
    std::string head = s.substr(0, bytes);
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
    return head + kEllipsis;
}

// The viewport of the scroll view that holds `label`, or null.
const RectTransform* ViewportOf(const SceneObject& label) {
    for (const SceneObject* up = label.parent(); up; up = up->parent())
        if (up->GetComponent<ScrollRect>()) return up->GetComponent<RectTransform>();
    return nullptr;
}

}  // namespace

void TitleLines::LateUpdate() {
    // A list of fifty stories fits the few it shows; the rest as they scroll in.
    if (!viewportFound_) {
        viewport_ = ViewportOf(gameObject());  // goes with its descendants, this label among them
        viewportFound_ = true;
    }
    if (viewport_) {
        const RectTransform* rect = gameObject().GetComponent<RectTransform>();
        const Rect shown = rect ? rect->WorldRect().Intersect(viewport_->WorldRect()) : Rect{};
        if (shown.width <= 0 || shown.height <= 0) return;
    }
    Fit();
}

void TitleLines::Fit() {
    Text* text = gameObject().GetComponent<Text>();
    RectTransform* rect = gameObject().GetComponent<RectTransform>();
    if (!text || !rect) return;
    const Vec2 size = rect->size();
    const bool newText = text->text() != shown_;
    if (!newText && size == fittedSize_) return;
    if (newText) full_ = text->text();
    fittedSize_ = size;
    text->setText(full_);
    text->fontSize = maxFontSize;
    while (text->fontSize > minFontSize && text->preferredHeight() > size.y)
        text->fontSize = std::max(minFontSize, text->fontSize - step);
    if (text->preferredHeight() > size.y) {
        // The longest head of the text that fits with the ellipsis.
        const std::vector<std::size_t> starts = CodePointStarts(full_);
        std::size_t lo = 0, hi = starts.size() - 1;
        while (lo < hi) {
            const std::size_t mid = (lo + hi + 1) / 2;
            text->setText(Cut(full_, starts[mid]));
            if (text->preferredHeight() <= size.y)
                lo = mid;
            else
                hi = mid - 1;
        }
        text->setText(Cut(full_, starts[lo]));
    }
    shown_ = text->text();
}

}  // namespace vesk

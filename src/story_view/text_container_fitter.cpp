#include "story_view/text_container_fitter.h"

#include "platform/engine/scene_object.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk {

Text* TextContainerFitter::textComponent() {
    // A container without a label looks again next time, so a label added
    // later is found; a found label is kept even if another is added beside
    // it, until it is destroyed.
    if (text_ && textLife_.expired()) text_ = nullptr;
    if (!text_) {
        text_ = gameObject().GetComponentInChildren<Text>();
        textLife_ = text_ ? text_->lifetime() : LifetimeToken{};
        textRect_ = text_ ? text_->gameObject().GetComponent<RectTransform>() : nullptr;
    }
    return text_;
}

RectTransform* TextContainerFitter::rectTransform() {
    if (rect_ && rectLife_.expired()) rect_ = nullptr;
    if (!rect_) {
        rect_ = gameObject().GetComponent<RectTransform>();
        rectLife_ = rect_ ? rect_->lifetime() : LifetimeToken{};
    }
    return rect_;
}

RectTransform* TextContainerFitter::textRectTransform() {
    textComponent();
    return textRect_;
}

void TextContainerFitter::SetHeight() {
    Text* text = textComponent();
    RectTransform* rect = rectTransform();
    if (!text || !rect) return;
    m_PreferredHeight = text->preferredHeight();
    rect->SetSizeWithCurrentAnchors(1, m_PreferredHeight);
    RememberSize();
    SetDirty();
}

void TextContainerFitter::SetDirty() {
    if (!IsActive()) return;
    if (RectTransform* rect = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

bool TextContainerFitter::IsActive() const {
    return isActiveAndEnabled();
}

void TextContainerFitter::OnEnable() {
    SetHeight();
}

void TextContainerFitter::Start() {
    SetHeight();
}

void TextContainerFitter::Update() {
    // The engine has no size-change notification; the size is compared here,
    // once a frame, after the previous frame's layout.
    if (RectTransform* rect = rectTransform()) {
        const Vec2 size = rect->size();
        if (lastSize_.x >= 0 && size != lastSize_) {
            lastSize_ = size;
            OnRectTransformDimensionsChange();
        }
        lastSize_ = size;
    }
    Text* text = textComponent();
    if (text && m_PreferredHeight != text->preferredHeight()) SetHeight();
}

void TextContainerFitter::OnRectTransformDimensionsChange() {
    SetDirty();
}

void TextContainerFitter::RememberSize() {
    if (RectTransform* rect = rectTransform()) lastSize_ = rect->size();
}

}  // namespace vesk

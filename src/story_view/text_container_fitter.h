#pragma once
// Keeps a container's height equal to the preferred height of the first text
// label below it, so a long text can scroll inside a fixed viewport, and asks
// for a layout rebuild whenever it applies a height or the container's size
// changes. Scenes attach it to their text containers; no code calls it.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"

namespace vesk {

class RectTransform;
class Text;

class TextContainerFitter : public Component {
public:
    // The first label below the container (depth first, the container itself
    // included), looked up on first use and kept.
    Text* textComponent();
    RectTransform* rectTransform();
    RectTransform* textRectTransform();
    float PreferredHeight() const { return m_PreferredHeight; }

    // Applies the label's preferred height to the container, keeping its width.
    virtual void SetHeight();

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    virtual bool IsActive() const;
    // Called when the container's rectangle has changed size.
    virtual void OnRectTransformDimensionsChange();

    void SetDirty();

    float m_PreferredHeight = 0;

private:
    void RememberSize();

    // The cached label with its lifetime: once it is destroyed (and freed at the
    // frame's end) the next use looks again rather than reading it.
    Text* text_ = nullptr;
    LifetimeToken textLife_;
    RectTransform* textRect_ = nullptr;
    RectTransform* rect_ = nullptr;
    LifetimeToken rectLife_;
    Vec2 lastSize_{-1, -1};
};

}  // namespace vesk

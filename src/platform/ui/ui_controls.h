#pragma once
// Interactive UI controls. Setting a control's value from code reports the
// change like a user's edit when the value differs; each has a silent setter.
#include <string>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/image.h"
#include "platform/ui/ui_graphics.h"

namespace vesk {

class Selectable : public Component {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;
    // Interactable here and in the canvas groups above, active and enabled.
    bool IsInteractable() const;
    // What a tap (or a script's press) on the control does.
    virtual void Click() {}
};

class Button : public Selectable {
public:
    Event<> onClick;
    void Click() override;
};

class ToggleGroup;

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    Graphic* graphic = nullptr;  // the check mark, shown while on

    bool isOn() const { return isOn_; }
    void setIsOn(bool value);  // notifies when it changes
    void SetIsOnWithoutNotify(bool value);
    void setGroup(ToggleGroup* group);
    ToggleGroup* group() const { return group_; }
    void Click() override;

protected:
    void OnDestroy() override;

private:
    void Set(bool value, bool notify);
    bool isOn_ = false;
    ToggleGroup* group_ = nullptr;
};

// At most one toggle of the group is on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
    void SetAllTogglesOff(bool sendCallback = true);
    bool AnyTogglesOn() const;
    const std::vector<Toggle*>& toggles() const { return toggles_; }

private:
    std::vector<Toggle*> toggles_;
};

class Slider : public Selectable {
public:
    Event<float> onValueChanged;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float step = 0;  // > 0: values snap to minValue + k * step

    float value() const { return value_; }
    void setValue(float v);  // clamps, rounds for whole numbers, notifies on change
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }

private:
    float Clamp(float v) const;
    float value_ = 0;
};

enum class ContentType { Standard, IntegerNumber, DecimalNumber, Name, EmailAddress, Password };

class InputField : public Selectable {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;  // Enter, leaving the field, or a script's edit
    Text* textComponent = nullptr;        // shows the text
    Text* placeholder = nullptr;          // shown while the text is empty
    int characterLimit = 0;               // 0: none (counted in code points)
    ContentType contentType = ContentType::Standard;
    bool multiLine = false;

    const std::string& text() const { return text_; }
    void setText(std::string value);  // notifies onValueChanged on change
    void SetTextWithoutNotify(std::string value);
    // A user's edit: replace the text, then end the edit.
    void UserEdit(std::string value);
    // Keyboard input while focused.
    void TypeText(const std::string& utf8);
    void Backspace();
    void Submit();
    bool focused() const { return focused_; }
    void setFocused(bool f);
    void Click() override;

private:
    std::string Filter(std::string value) const;
    void Show();
    std::string text_;
    bool focused_ = false;
};

class Dropdown : public Selectable {
public:
    struct OptionData {
        std::string text;
        TexturePtr image;
    };
    Event<int> onValueChanged;
    std::vector<OptionData> options;
    Text* captionText = nullptr;

    int value() const { return value_; }
    void setValue(int v);  // clamps to the options, notifies on change
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();
    bool expanded() const { return expanded_; }
    void Show() { expanded_ = true; }
    void Hide() { expanded_ = false; }
    void Click() override { expanded_ = !expanded_; }
    // A tap on option `index` of the open list.
    void ChooseOption(int index);

private:
    int value_ = 0;
    bool expanded_ = false;
};

// A scrollable viewport: dragging moves `content` inside this element.
class ScrollRect : public Component {
public:
    class RectTransform* content = nullptr;
    bool vertical = true;
    bool horizontal = false;
    // 1 = top, 0 = bottom (vertical).
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float t);
    void ScrollBy(Vec2 delta);  // canvas units, a drag upwards is +y
};

// Clips what lies on this element to its rectangle, as a scroll view does:
// its children are drawn, and can be tapped, only inside it (a picture frame
// whose picture is sized by its own rule).
class RectMask : public Component {};

}  // namespace vesk

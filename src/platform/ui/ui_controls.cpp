/*
 * Behaviour of the interactive UI controls: buttons, toggles and their groups, sliders, text
 * inputs, dropdowns and scroll areas. The value setters bring the new value into its allowed form,
 * return early if nothing changed, store it, update what is shown and only then raise the event,
 * so listeners see the finished state. The WithoutNotify variants do the same without the event.
 * Taps come in through methods that check IsInteractable first, while setters called from code do
 * not. Toggles and their group hold plain pointers to each other, which setGroup and OnDestroy
 * keep in step.
 */
#include "platform/ui/ui_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"

namespace vesk {

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupInteractable(gameObject());
}

void Button::Click() {
    if (IsInteractable()) onClick.Invoke();
}

// --- Toggle ---

void Toggle::Set(bool value, bool notify) {
    // Also ends the recursion: the group calls back into Set on the other toggles, with false,
    // which never notifies the group again.
    if (isOn_ == value) return;
    isOn_ = value;
    if (graphic) graphic->gameObject().SetActive(value);
    // The others are switched off before this toggle's own event, so its listeners already find it
    // the only one on in the group.
    if (group_ && value) group_->NotifyToggleOn(*this, notify);
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::setIsOn(bool value) {
    Set(value, true);
}
void Toggle::SetIsOnWithoutNotify(bool value) {
    Set(value, false);
}

void Toggle::setGroup(ToggleGroup* g) {
    if (group_) group_->UnregisterToggle(*this);
    group_ = g;
    if (group_) {
        group_->RegisterToggle(*this);
        // A toggle that joins while on wins over the members that were on before it.
        if (isOn_) group_->NotifyToggleOn(*this);
    }
}

void Toggle::Click() {
    if (!IsInteractable()) return;
    // In a group that must keep one toggle on, tapping the one that is on does nothing.
    if (isOn_ && group_ && !group_->allowSwitchOff) return;
    setIsOn(!isOn_);
}

// Leaves the group so that it keeps no pointer to a destroyed toggle.
void Toggle::OnDestroy() {
    if (group_) group_->UnregisterToggle(*this);
    group_ = nullptr;
}

void ToggleGroup::RegisterToggle(Toggle& t) {
    if (std::find(toggles_.begin(), toggles_.end(), &t) == toggles_.end()) toggles_.push_back(&t);
}
void ToggleGroup::UnregisterToggle(Toggle& t) {
    std::erase(toggles_, &t);
}

void ToggleGroup::NotifyToggleOn(Toggle& on, bool sendCallback) {
    // Loops over a copy because a listener may register or unregister a toggle, which would
    // invalidate iterators into toggles_.
    auto copy = toggles_;
    for (Toggle* t : copy) {
        if (t == &on || !t->isOn()) continue;
        if (sendCallback)
            t->setIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool old = allowSwitchOff;
    // Set does not look at this flag but Click does, so it matters to listeners that run during
    // the loop. The former value is put back afterwards.
    allowSwitchOff = true;
    auto copy = toggles_;
    for (Toggle* t : copy) {
        if (sendCallback)
            t->setIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff = old;
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->isOn(); });
}

// --- Slider ---

float Slider::Clamp(float v) const {
    // The bounds may be given in either order; std::clamp needs the lower one first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    // Steps count from the lower bound, not from zero, and the second clamp catches rounding past
    // the end: with 0 to 10 and step 4, 10 rounds to 12 and comes back to 10.
    if (step > 0) v = std::clamp(lo + std::round((v - lo) / step) * step, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::setValue(float v) {
    // Clamped before the comparison, so a drag that snaps to the same step raises no event.
    v = Clamp(v);
    if (v == value_) return;
    value_ = v;
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamp(v);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero.
    if (maxValue == minValue) return 0;
    return (value_ - minValue) / (maxValue - minValue);
}

// --- InputField ---

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Cuts before the first character over the limit, never inside one: "aéb" with limit 2 keeps the
// three bytes of "aé". A limit of 0 or less means none.
std::string TruncateCodePoints(const std::string& s, int limit) {
    if (limit <= 0) return s;
    int count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == limit) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}
}  // namespace

// Number fields keep digits, a '-' only as the first kept character and, for decimals, the first
// '.': "-1.2.3" becomes "-1.23". The limit is applied last, so dropped characters do not use it
// up.
std::string InputField::Filter(std::string value) const {
    if (!multiLine) std::erase_if(value, [](char c) { return c == '\n' || c == '\r'; });
    if (contentType == ContentType::IntegerNumber || contentType == ContentType::DecimalNumber) {
        std::string out;
        bool dot = false;
        for (char c : value) {
            if (IsDigit(c) || (c == '-' && out.empty()) ||
                (c == '.' && contentType == ContentType::DecimalNumber && !dot)) {
                if (c == '.') dot = true;
                out.push_back(c);
            }
        }
        value = std::move(out);
    }
    return TruncateCodePoints(value, characterLimit);
}

void InputField::Show() {
    if (textComponent)
        textComponent->setText(contentType == ContentType::Password ? std::string(text_.size(), '*') : text_);
    if (placeholder) placeholder->gameObject().SetActive(text_.empty());
}

void InputField::setText(std::string value) {
    value = Filter(std::move(value));
    if (value == text_) return;
    text_ = std::move(value);
    Show();
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string value) {
    text_ = Filter(std::move(value));
    Show();
}

// Raises onEndEdit even if the text stayed the same, unlike onValueChanged.
void InputField::UserEdit(std::string value) {
    setText(std::move(value));
    onEndEdit.Invoke(text_);
}

void InputField::TypeText(const std::string& utf8) {
    setText(text_ + utf8);
}

void InputField::Backspace() {
    // The size() - 1 below would wrap around on empty text. From the last byte it steps back to
    // the start of the character, so a multi-byte one goes as a whole.
    if (text_.empty()) return;
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    setText(text_.substr(0, i));
}

void InputField::Submit() {
    if (focused_)
        setFocused(false);  // ends the edit
    else
        onEndEdit.Invoke(text_);
}

void InputField::setFocused(bool f) {
    if (focused_ == f) return;
    // Stored before the event system is called, so a nested call with the same value returns at
    // once.
    focused_ = f;
    if (f) {
        EventSystem::Of(engine()).Focus(this);
        return;
    }
    // Focus is cleared only if this field still holds it; another field may have taken it already.
    if (EventSystem::Of(engine()).focusedInput() == this) EventSystem::Of(engine()).Focus(nullptr);
    // Leaving the field ends the edit, as Enter does.
    onEndEdit.Invoke(text_);
}

void InputField::Click() {
    if (IsInteractable()) setFocused(true);
}

// --- Dropdown ---

void Dropdown::setValue(int v) {
    v = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    if (v == value_) return;
    value_ = v;
    RefreshShownValue();
    onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int v) {
    value_ = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back({t, nullptr});
    // Text for the current index may exist only now, as when the list was empty before.
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (!captionText) return;
    // An index outside the list, as with no options, shows an empty caption.
    captionText->setText(
        value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(value_)].text : "");
}

void Dropdown::ChooseOption(int index) {
    // The list closes even if the control cannot be used or the choice is the current one.
    expanded_ = false;
    if (IsInteractable()) setValue(index);
}

// --- ScrollRect ---

namespace {
// How far the content can move: content height beyond the viewport.
float ScrollRange(const ScrollRect& s) {
    auto* view = s.gameObject().GetComponent<RectTransform>();
    if (!view || !s.content) return 0;
    return std::max(0.0f, s.content->size().y - view->size().y);
}
}  // namespace

// 1 is the top and 0 the bottom. With content 500 high in a view of 200 the range is 300, so an
// offset of 75 gives 0.75. Content that fits counts as being at the top.
float ScrollRect::verticalNormalizedPosition() const {
    float range = ScrollRange(*this);
    if (range <= 0 || !content) return 1;
    // anchoredPosition.y = 0 shows the top; range shows the bottom.
    return 1 - std::clamp(content->anchoredPosition.y / range, 0.0f, 1.0f);
}

void ScrollRect::setVerticalNormalizedPosition(float t) {
    if (!content) return;
    // The inverse of the getter: 0.75 of a 300 range gives an offset of 75.
    content->anchoredPosition.y = (1 - std::clamp(t, 0.0f, 1.0f)) * ScrollRange(*this);
}

void ScrollRect::ScrollBy(Vec2 delta) {
    if (!content) return;
    if (vertical)
        content->anchoredPosition.y = std::clamp(content->anchoredPosition.y + delta.y, 0.0f, ScrollRange(*this));
    if (horizontal) content->anchoredPosition.x += delta.x;
}

}  // namespace vesk

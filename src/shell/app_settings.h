#pragma once
// The settings screen: search distance, story-server address and the
// acknowledgement panel flag, edited in a record that is saved when the
// scene is left.
#include <optional>
#include <string>

#include "platform/engine/component.h"
#include "shell/app_data.h"

namespace vesk {

class Slider;
class Text;
class InputField;
class Toggle;
class Button;

class AppSettings : public Component {
public:
    Slider* kgDistanceSlider = nullptr;
    Text* kgDistanceValue = nullptr;
    InputField* storyIpValue = nullptr;
    Toggle* showAck = nullptr;
    Button* resetButton = nullptr;
    std::optional<AppData> data;

    void OnKgDistanceChanged(float value);
    void OnIpChanged(const std::string& value);
    void OnAckToggle();
    void OnReset();

    void LoadData();
    void UpdateSettings();
    void SaveDataOnExit();

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace vesk

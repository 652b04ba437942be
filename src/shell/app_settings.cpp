#include "shell/app_settings.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/text_format.h"
#include "platform/ui/ui_controls.h"
#include "shell/save_system.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {

void AppSettings::Start() {
    LoadData();
    if (resetButton) resetButton->onClick.AddListener(lifetime(), [this] { OnReset(); });
}

void AppSettings::OnDestroy() {
    SaveDataOnExit();
}

void AppSettings::LoadData() {
    if (auto loaded = SaveSystem::Load(engine())) {
        data = std::move(loaded);
        UpdateSettings();
        engine().log().Info("Data loaded successfully.");
    } else {
        data = AppData::Defaults(engine().deployment());
        UpdateSettings();
        engine().log().Info("No saved data found.");
    }
}

void AppSettings::UpdateSettings() {
    if (!data) return;
    // The controls show the record; they never write back into it. The slider
    // snaps to its range and step, so a stored 1.2 or 50 sits at the nearest
    // place on it while the label and the record keep the stored value until
    // the user moves the slider.
    if (kgDistanceSlider) kgDistanceSlider->SetValueWithoutNotify(data->kgMaxDistance);
    if (kgDistanceValue) kgDistanceValue->setText(FormatGeneral(data->kgMaxDistance));
    if (storyIpValue) storyIpValue->SetTextWithoutNotify(data->serverIp);
    if (showAck) showAck->SetIsOnWithoutNotify(data->showAck);
}

void AppSettings::OnKgDistanceChanged(float value) {
    if (kgDistanceValue) kgDistanceValue->setText(FormatGeneral(value));
    if (data) data->kgMaxDistance = value;
}

void AppSettings::OnIpChanged(const std::string& value) {
    if (storyIpValue) storyIpValue->setText(value);
    if (data) data->serverIp = value;
}

void AppSettings::OnAckToggle() {
    if (data && showAck) data->showAck = showAck->isOn();
}

void AppSettings::OnReset() {
    engine().log().Info("Reset to default values");
    data = AppData::Defaults(engine().deployment());
    UpdateSettings();
}

void AppSettings::SaveDataOnExit() {
    if (!data) return;
    // The scene is on its way out: the next scene's snackbar tells a failure.
    if (!SaveSystem::Save(engine(), *data)) CarrySnackbarNotice(engine(), SaveSystem::kNotSavedMessage);
    engine().log().Info("Data saved on exit.");
}

}  // namespace vesk

#pragma once
// The home menu: one button per experience, the one-time acknowledgement
// panel, and Exit. Other scenes use the same component for their way back
// (SwitchToHome).
#include <optional>

#include "platform/engine/component.h"
#include "shell/app_data.h"

namespace vesk {

class SnackbarTextManager;

class HomePage : public Component {
public:
    SceneObject* ackObj = nullptr;            // optional: without it the panel steps are skipped
    SnackbarTextManager* snackbar = nullptr;  // optional: tells a failed save
    bool showAck = true;
    std::optional<AppData> data;

    void SwitchToOutdoorScene();
    void SwitchToIndoorScene();
    void SwitchToMapScene();
    void SwitchToStoryScene();
    void SwitchToImmersiveScene();
    void SwitchToRecordingScene();
    void SwitchToSettings();
    void SwitchToHome();
    void AckCloseBtn();
    void Exit();

    void LoadData();
    void SaveDataOnExit();

protected:
    void Start() override;

private:
    void SwitchTo(const char* sceneName);
};

}  // namespace vesk

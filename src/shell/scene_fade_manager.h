#pragma once
// The start scene: asks for the camera and location permissions, makes sure
// the settings file exists, shows a random background, fades in, waits,
// fades out and loads "Home".
#include <optional>
#include <string>

#include "platform/engine/component.h"
#include "shell/app_data.h"

namespace vesk {

class UIImage;

class SceneFadeManager : public Component {
public:
    std::string folderPath = "backgrounds";
    UIImage* targetObject = nullptr;
    float delayBeforeSceneChange = 3;
    float fadeDuration = 1;
    UIImage* fadeImage = nullptr;
    std::optional<AppData> data;

    Routine Permissions();
    void SetRandomImage();
    void StartFadeIn();
    void StartFadeOut();
    void ChangeScene();
    void DataCheck();

protected:
    void Start() override;
};

}  // namespace vesk

#pragma once
// What a person capturing a place sees besides the snackbar: how many of
// the pictures are taken while recording (and how many wait to be sent),
// and while sending a bar of the bytes sent so far.
#include <string>

#include "platform/engine/component.h"

namespace vesk {

class RecordSceneController;
class RectTransform;
class SceneObject;
class Text;

class CaptureProgressView : public Component {
public:
    RecordSceneController* controller = nullptr;
    Text* picturesText = nullptr;
    SceneObject* picturesPanel = nullptr;  // shown while there are pictures to tell of
    SceneObject* uploadBar = nullptr;      // shown while sending
    RectTransform* uploadFill = nullptr;   // spans the bar's share that is sent
    Text* uploadText = nullptr;

    // "850 kB", "12.4 MB": sizes as a person reads them.
    static std::string FormatBytes(double bytes);
    static std::string PicturesLine(const RecordSceneController& controller);

protected:
    void LateUpdate() override;
};

}  // namespace vesk

#pragma once
// The scene's one-line status text, and the fixed table of message states.
#include <cstdint>
#include <map>
#include <string>

#include "platform/engine/component.h"

namespace vesk {

class Engine;
class Text;

enum class SnackbarState : std::int32_t {
    LoginErr = 0,
    DataErr = 1,
    NoAR = 2,
    Localizing = 3,
    Initializing = 4,
    CreatingAnchor = 5,
    Instruction = 6,
    MovingAnchor = 7,
    TrackingFailed = 8,
    LocalizationFailed = 9,
    LocalizationCompleted = 10,
    ResolvingTimeout = 11,
    EarthStateErr = 12,
    ARCoreErr = 13,
    CloudAnchorHostingInstruction = 14,
    HostingCloudAnchor = 15,
    CloudAnchorHostingFailed = 16,
    CameraClose = 17,
    CameraFar = 18,
    CameraTop = 19,
    CameraAllSides = 20,
    GPSErr = 21,
    GPSFailed = 22,
    CloudAnchorHostingProcess = 23,
    CloudAnchorSuccess = 24,
    CloudAnchorResolvingFailed = 25,
    ChoosingNode = 26,
};

// The text of each state (empty for a value outside the table).
const std::string& SnackbarText(SnackbarState state);

class SnackbarTextManager : public Component {
public:
    SnackbarTextManager();

    Text* snackBarText = nullptr;
    const std::map<SnackbarState, std::string> messageDictionary;

    // Shows the state's text; a state outside the table clears the line.
    void SnackbarTextUpdate(SnackbarState currentMessageState);
    // Shows any text unchanged.
    void SnackbarTextUpdate(const std::string& message);

protected:
    // Shows a notice carried over from the scene before (CarrySnackbarNotice).
    void Start() override;
};

// A message for the next snackbar to start, for what fails as a scene is
// left (the settings saved on the way out): the scene that shows it is gone.
void CarrySnackbarNotice(Engine& engine, std::string message);

}  // namespace vesk

/*
 * Turns message states into display text and puts text on the scene's status label. The state
 * overload looks its text up and hands it to the string overload, which is the one place here that
 * writes to the label. A notice can also cross a scene change: it is parked among the engine's
 * services, and the next manager to start takes it out and shows it.
 */
#include "shell/snackbar_text_manager.h"

#include "platform/engine/engine.h"
#include "platform/ui/ui_graphics.h"

namespace vesk {
namespace {
// Built on the first call and kept for the rest of the run, so code that runs during static
// initialization can use it too, and references into it stay valid.
const std::map<SnackbarState, std::string>& Table() {
    static const std::map<SnackbarState, std::string> table = {
        {SnackbarState::LoginErr, "Login Error"},
        {SnackbarState::DataErr, "Error - no Data"},
        {SnackbarState::NoAR, "There is no AR content nearby.\n Go back to the main app to find some."},
        {SnackbarState::Localizing, "Localizing your device to set anchor."},
        {SnackbarState::Initializing, "Initializing Geospatial functionalities."},
        {SnackbarState::CreatingAnchor, "Tap on a plane to create anchor."},
        {SnackbarState::Instruction, "Point your camera at buildings, stores, and signs near you."},
        {SnackbarState::MovingAnchor, "Move the anchor by dragging the move tool."},
        {SnackbarState::TrackingFailed, "GEOSPATIAL POSE: not tracking"},
        {SnackbarState::LocalizationFailed,
         "Localization not possible.\nClose and open the app to restart the session."},
        {SnackbarState::LocalizationCompleted, "Localization completed."},
        {SnackbarState::ResolvingTimeout,
         "Still resolving the terrain anchor.\nPlease make sure you're in an area that has VPS coverage."},
        {SnackbarState::EarthStateErr, "Geospatial sample encountered an EarthState error."},
        {SnackbarState::ARCoreErr, "ARCore encountered an error state {0}. Please start the app again."},
        {SnackbarState::CloudAnchorHostingInstruction,
         " To save this location, walk around the object to capture it from different angles"},
        {SnackbarState::HostingCloudAnchor, "Mapping quality has reached sufficient threshold."},
        {SnackbarState::CloudAnchorHostingFailed, "Failed to host a Cloud Anchor."},
        {SnackbarState::CameraClose, "You are too close, move backward."},
        {SnackbarState::CameraFar, "You are too far, come closer."},
        {SnackbarState::CameraTop, "You are looking from the top view, move around from all sides."},
        {SnackbarState::CameraAllSides, "Save the object here by capturing it from all sides."},
        {SnackbarState::GPSErr, "GPS Error. Please make sure GPS is enabled and try again."},
        {SnackbarState::GPSFailed, "Failed to initialize location services."},
        {SnackbarState::CloudAnchorHostingProcess, "Hosting..."},
        {SnackbarState::CloudAnchorSuccess, "Anchor is successfully hosted."},
        {SnackbarState::CloudAnchorResolvingFailed, "Failed to resolve a Cloud Anchor."},
        {SnackbarState::ChoosingNode, "Choose a nearby place or story."},
    };
    return table;
}
}  // namespace

const std::string& SnackbarText(SnackbarState state) {
    // The function returns a reference, so the fallback has to outlive the call; a local string
    // would leave the caller with a dangling one.
    static const std::string empty;
    auto it = Table().find(state);
    return it == Table().end() ? empty : it->second;
}

namespace {
// The service registry is keyed by type. As this type is local to the file, only the two functions
// below can store or fetch a notice.
struct CarriedNotice {
    std::string message;
};
}  // namespace

// Each manager holds its own const copy of the table, whereas SnackbarText reads the shared one.
SnackbarTextManager::SnackbarTextManager() : messageDictionary(Table()) {}

void CarrySnackbarNotice(Engine& engine, std::string message) {
    engine.services().Set(std::make_unique<CarriedNotice>(CarriedNotice{std::move(message)}));
}

void SnackbarTextManager::Start() {
    CarriedNotice* notice = engine().services().Get<CarriedNotice>();
    if (!notice) return;
    // Taken out before the removal below, since the registry owns the notice and the pointer must
    // not be used after it.
    const std::string message = std::move(notice->message);
    // Removed so that a notice shows once; otherwise the manager of each later scene would find it
    // again.
    engine().services().Remove<CarriedNotice>();
    SnackbarTextUpdate(message);
}

void SnackbarTextManager::SnackbarTextUpdate(SnackbarState currentMessageState) {
    auto it = messageDictionary.find(currentMessageState);
    // A state such as 99 has no entry, so an empty string goes on and blanks the line.
    SnackbarTextUpdate(it == messageDictionary.end() ? std::string() : it->second);
}

void SnackbarTextManager::SnackbarTextUpdate(const std::string& message) {
    // The label is optional: without one the text is dropped, not kept for later.
    if (snackBarText) snackBarText->setText(message);
}

}  // namespace vesk

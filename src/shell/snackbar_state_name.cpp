/*
 * Maps a message state to the spelling of its enumerator through a switch with one case for each
 * of the 27 values, and falls through to a fixed word for anything else. The names are typed by
 * hand, so renaming or adding an enumerator means changing this switch as well.
 */
#include "shell/snackbar_state_name.h"

namespace vesk {

// Returns string literals, so the result is never null, stays valid for the whole run and must not
// be freed.
const char* SnackbarStateName(SnackbarState state) {
    // There is no default case on purpose of coverage: a compiler that warns about unhandled
    // enumerators can then point here when a state is added.
    switch (state) {
        case SnackbarState::LoginErr:
            return "LoginErr";
        case SnackbarState::DataErr:
            return "DataErr";
        case SnackbarState::NoAR:
            return "NoAR";
        case SnackbarState::Localizing:
            return "Localizing";
        case SnackbarState::Initializing:
            return "Initializing";
        case SnackbarState::CreatingAnchor:
            return "CreatingAnchor";
        case SnackbarState::Instruction:
            return "Instruction";
        case SnackbarState::MovingAnchor:
            return "MovingAnchor";
        case SnackbarState::TrackingFailed:
            return "TrackingFailed";
        case SnackbarState::LocalizationFailed:
            return "LocalizationFailed";
        case SnackbarState::LocalizationCompleted:
            return "LocalizationCompleted";
        case SnackbarState::ResolvingTimeout:
            return "ResolvingTimeout";
        case SnackbarState::EarthStateErr:
            return "EarthStateErr";
        case SnackbarState::ARCoreErr:
            return "ARCoreErr";
        case SnackbarState::CloudAnchorHostingInstruction:
            return "CloudAnchorHostingInstruction";
        case SnackbarState::HostingCloudAnchor:
            return "HostingCloudAnchor";
        case SnackbarState::CloudAnchorHostingFailed:
            return "CloudAnchorHostingFailed";
        case SnackbarState::CameraClose:
            return "CameraClose";
        case SnackbarState::CameraFar:
            return "CameraFar";
        case SnackbarState::CameraTop:
            return "CameraTop";
        case SnackbarState::CameraAllSides:
            return "CameraAllSides";
        case SnackbarState::GPSErr:
            return "GPSErr";
        case SnackbarState::GPSFailed:
            return "GPSFailed";
        case SnackbarState::CloudAnchorHostingProcess:
            return "CloudAnchorHostingProcess";
        case SnackbarState::CloudAnchorSuccess:
            return "CloudAnchorSuccess";
        case SnackbarState::CloudAnchorResolvingFailed:
            return "CloudAnchorResolvingFailed";
        case SnackbarState::ChoosingNode:
            return "ChoosingNode";
    }
    // Reached only by a value without an enumerator, such as 27 cast to SnackbarState. The enum
    // has a fixed underlying type, so holding such a value is legal.
    return "Unknown";
}

}  // namespace vesk

/*
 * Runs the home menu on its own copy of the settings record: loading it decides whether the
 * acknowledgement panel shows, and closing the panel clears the flag and saves. The scene buttons
 * share one helper that vibrates and asks the scene manager for a scene by name. Scenes that use
 * this component just for their way back leave the panel and snackbar pointers null.
 */
#include "shell/home_page.h"

#include "platform/engine/engine.h"
#include "shell/phone_haptic.h"
#include "shell/quit_application_utility.h"
#include "shell/save_system.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {

void HomePage::Start() {
    LoadData();
}

void HomePage::LoadData() {
    auto loaded = SaveSystem::Load(engine());
    data = loaded ? *loaded : AppData::Defaults(engine().deployment());  // defaults stay in memory only
    showAck = data->showAck;
    if (ackObj) ackObj->SetActive(showAck);
}

void HomePage::SaveDataOnExit() {
    // With no record loaded there is nothing to write, so this ends as quietly as a successful
    // save.
    if (!data || SaveSystem::Save(engine(), *data)) return;
    if (snackbar)
        snackbar->SnackbarTextUpdate(SaveSystem::kNotSavedMessage);
    else
        CarrySnackbarNotice(engine(), SaveSystem::kNotSavedMessage);
}

void HomePage::AckCloseBtn() {
    if (!ackObj) return;
    PhoneHaptic::Vibrate(engine(), 10);
    // Changed before the save below, which writes this record; otherwise the panel would be back
    // at the next load.
    if (data) data->showAck = false;
    showAck = false;
    ackObj->SetActive(false);
    SaveDataOnExit();
}

void HomePage::SwitchTo(const char* sceneName) {
    PhoneHaptic::Vibrate(engine(), 10);
    engine().scenes().LoadScene(sceneName);
}

void HomePage::SwitchToOutdoorScene() {
    SwitchTo("Outdoor");
}
void HomePage::SwitchToIndoorScene() {
    SwitchTo("Indoor");
}
void HomePage::SwitchToMapScene() {
    SwitchTo("Map");
}
void HomePage::SwitchToStoryScene() {
    SwitchTo("Story");
}
void HomePage::SwitchToImmersiveScene() {
    SwitchTo("Immersive");
}
void HomePage::SwitchToRecordingScene() {
    SwitchTo("Record");
}
void HomePage::SwitchToSettings() {
    SwitchTo("Settings");
}
void HomePage::SwitchToHome() {
    SwitchTo("Home");
}

void HomePage::Exit() {
    QuitApplicationUtility::MoveAndroidApplicationToBack(engine());
}

}  // namespace vesk

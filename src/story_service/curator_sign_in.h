#pragma once
// The curator sign-in of the settings scene: an identifier, a password
// (masked, never logged or kept), a sign-in and a sign-out button and a line
// that says who is signed in or why the sign-in failed. The sign-in is a form
// login against the story-server address in the settings; what is kept is
// the session (curator_session.h), which every scene's story client then uses.
#include <string>

#include "platform/engine/component.h"

namespace vesk {

class AppSettings;
class Button;
class InputField;
class Scene;
class SceneObject;
class Text;

class CuratorSignIn : public Component {
public:
    InputField* identifierInput = nullptr;
    InputField* passwordInput = nullptr;
    Button* signInButton = nullptr;
    Button* signOutButton = nullptr;
    Text* statusLabel = nullptr;
    AppSettings* settings = nullptr;  // the server address as edited; the settings file without it

    static constexpr const char* kSignedOutText = "Not signed in: stories are read as a visitor.";

    void OnSignIn();
    void OnSignOut();
    // The server address the sign-in goes to.
    std::string ServerUrl();

protected:
    void Start() override;

private:
    Routine SignIn(std::string serverUrl, std::string identifier, std::string password);
    void ShowStatus(const std::string& text);
    void ShowSession();
    bool signingIn_ = false;
};

// Adds the curator block to the settings scene's form (after BuildSettingsScene).
void AddCuratorSignIn(Scene& scene);

}  // namespace vesk

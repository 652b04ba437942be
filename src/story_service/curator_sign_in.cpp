/*
 * Runs the curator's sign-in and sign-out from the settings form and reports each outcome on a
 * status line. A tap on sign-in checks the inputs and starts a coroutine that posts the form,
 * sorts the answer into a failure text or a token, and stores the token through the session file.
 * Sign-out deletes that file, and the status shown at start is read from it. The block is built by
 * a free function that creates the controls and hands their pointers to the component.
 */
#include "story_service/curator_sign_in.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/net/http_awaitable.h"
#include "platform/net/http_form.h"
#include "platform/ui/ui_controls.h"
#include "shell/app_settings.h"
#include "shell/save_system.h"
#include "story_service/curator_session.h"
#include "story_service/secret_mask.h"
#include "story_service/story_messages.h"
#include "story_service/story_urls.h"
#include "ui_kit/ui_factory.h"

namespace vesk {

void CuratorSignIn::Start() {
    // The lambdas capture this, so the listeners are registered with the component's lifetime.
    if (signInButton) signInButton->onClick.AddListener(lifetime(), [this] { OnSignIn(); });
    if (signOutButton) signOutButton->onClick.AddListener(lifetime(), [this] { OnSignOut(); });
    ShowSession();
}

std::string CuratorSignIn::ServerUrl() {
    // The address as edited in this scene wins, then the saved settings file, then the
    // deployment's defaults.
    if (settings && settings->data) return settings->data->serverIp;
    std::optional<AppData> stored = SaveSystem::Load(engine());
    return stored ? stored->serverIp : AppData::Defaults(engine().deployment()).serverIp;
}

void CuratorSignIn::ShowStatus(const std::string& text) {
    if (statusLabel) statusLabel->setText(text);
}

void CuratorSignIn::ShowSession() {
    // Loads the session whatever server it belongs to, which is why the line names the session's
    // own server and not the one in the settings.
    std::optional<CuratorSession> session = LoadCuratorSession(engine());
    if (!session) {
        ShowStatus(kSignedOutText);
        return;
    }
    ShowStatus("Signed in as curator " + session->username + " on " + session->serverUrl + ".");
}

void CuratorSignIn::OnSignIn() {
    // A second tap is ignored while a request is on its way; the flag is lowered once the answer
    // is in.
    if (signingIn_) return;
    const std::string identifier = identifierInput ? identifierInput->text() : std::string();
    const std::string password = passwordInput ? passwordInput->text() : std::string();
    if (identifier.empty() || password.empty()) {
        ShowStatus("Type your curator name and password first.");
        return;
    }
    // The address is fixed at the tap: editing the settings during the request changes neither
    // where it goes nor which server the session is stored for.
    StartRoutine(SignIn(ServerUrl(), identifier, password));
}

void CuratorSignIn::OnSignOut() {
    // The signed-out text appears only after the file is really gone; if removal fails the session
    // is still in force and the user is told so.
    if (Status cleared = ClearCuratorSession(engine()); !cleared) {
        engine().log().Error("Curator sign-out failed: " + cleared.error());
        ShowStatus("Could not sign out: the phone's storage cannot be written.");
        return;
    }
    engine().log().Info("Curator signed out.");
    ShowStatus("Signed out: stories are read as a visitor.");
}

// The arguments are taken by value because the coroutine goes on after OnSignIn has returned and
// its local strings are gone.
Routine CuratorSignIn::SignIn(std::string serverUrl, std::string identifier, std::string password) {
    signingIn_ = true;
    ShowStatus("Signing in\xE2\x80\xA6");
    HttpForm form;
    form.AddField("identifier", identifier);
    form.AddField("password", password);
    // The password variable is emptied before the wait, and the form is replaced below for the
    // same reason. The form can go only after SetFormBody has written the request from it.
    password.clear();
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = LoginUrl(serverUrl);
    SetFormBody(request, form);
    form = HttpForm();
    HttpResponse response = co_await SendHttp(std::move(request));
    // Lowered before any of the exits below, so each outcome lets the user try again.
    signingIn_ = false;

    std::string failure;
    // Status 0 means no HTTP answer came at all. The specific cases stand before the general !ok
    // test, which would otherwise swallow them: a 429 gives the "too many tries" text, a 500 the
    // server's masked error.
    if (response.status == 0) {
        failure = "the story server at " + serverUrl + " cannot be reached.";
    } else if (response.status == 400 || response.status == 401 || response.status == 403) {
        failure = "the name or the password is wrong.";
    } else if (response.status == 429) {
        failure = "too many tries; wait a minute and try again.";
    } else if (!response.ok) {
        failure = "the story server answered " + MaskSecrets(response.error) + ".";
    }
    LoginAnswer answer;
    // A successful status is not enough; the body must also yield a non-empty token.
    if (failure.empty()) {
        answer = ReadLoginAnswer(response.body);
        if (answer.kind != LoginAnswer::Kind::Token || answer.token.empty())
            failure = "the story server's answer holds no sign-in.";
    }
    if (!failure.empty()) {
        engine().log().Warning("Curator sign-in failed for " + identifier + ": " + failure +
                               (response.ok ? "" : " (" + MaskSecrets(response.error) + ")"));
        ShowStatus("Sign-in failed: " + failure);
        co_return;
    }
    // Reached only on success, so after a failed try the typed password stays in the field for
    // correction.
    if (passwordInput) passwordInput->SetTextWithoutNotify("");
    // The session keeps the identifier as typed and the address the request went to, so a later
    // load for that server matches.
    if (Status saved = SaveCuratorSession(engine(), {serverUrl, identifier, std::move(answer.token)}); !saved) {
        engine().log().Error("Curator sign-in not kept: " + saved.error());
        ShowStatus("Signed in, but the sign-in could not be kept: the phone's storage cannot be written.");
        co_return;
    }
    engine().log().Info("Curator signed in: " + identifier);
    ShowStatus("Signed in as curator " + identifier + " on " + serverUrl + ".");
}

void AddCuratorSignIn(Scene& scene) {
    using namespace ui;
    // Without the settings form nothing is added, not even the component.
    SceneObject* form = scene.Find("SettingsForm");
    if (!form) return;
    // Form coordinates: between the reset button and the developer tools.
    CreateLabel(scene, *form, "CuratorLabel", "Curator sign-in", {0, -80}, {860, 70}, 40, TextAlignment::Left);
    InputField& identifier =
        CreateInputField(scene, *form, "curatorIdentifier", "Curator name", {0, -170}, {860, 100}, ContentType::Name);
    InputField& password =
        CreateInputField(scene, *form, "curatorPassword", "Password", {0, -280}, {860, 100}, ContentType::Password);
    // Taken as centres, x -220 and 220 with width 420 span -430 to -10 and 10 to 430, so the two
    // buttons line up with the 860-wide fields and leave a gap of 20.
    Button& signIn =
        CreateButton(scene, *form, "curatorSignIn", "Sign in", {-220, -390}, {420, 100}, colors::kAccent, 38);
    Button& signOut =
        CreateButton(scene, *form, "curatorSignOut", "Sign out", {220, -390}, {420, 100}, colors::kSurfaceRaised, 38);
    Text& status = CreateLabel(scene, *form, "curatorStatus", "", {0, -485}, {860, 90}, 32, TextAlignment::Left,
                               colors::kTextMuted);
    status.eventKind = "curator";
    auto& component = scene.CreateObject("CuratorSignIn").AddComponent<CuratorSignIn>();
    // These pointers must be set before Start runs, since it hooks up only the buttons it finds
    // then.
    component.identifierInput = &identifier;
    component.passwordInput = &password;
    component.signInButton = &signIn;
    component.signOutButton = &signOut;
    component.statusLabel = &status;
    // May be null; ServerUrl then falls back to the saved settings.
    component.settings = scene.FindObjectOfType<AppSettings>();
}

}  // namespace vesk

/*
 * Drives the message panel from two sources: Update polls the client for a login that gave up, and
 * TakePublishedStories reports how a list request ended. requestFailed_ records that the second
 * source raised the message, because only then does Retry have to start the loader again.
 * BuildStoriesNotice has to connect the panel first; until then shown() is false and Show has
 * nothing to display.
 */
#include "story_view/stories_notice.h"

#include "shell/phone_haptic.h"
#include "story_service/story_reader.h"
#include "story_service/strapi_api.h"
#include "ui_kit/ui_factory.h"

namespace vesk {

bool TakePublishedStories(StoriesNotice* notice, Result<std::vector<Story>> read, std::vector<Story>& stories) {
    // On failure `stories` keeps what it held before.
    if (!read) {
        if (notice) notice->ShowRequestFailed();
        return false;
    }
    if (notice) notice->Hide();
    AppendPublished(std::move(*read), stories);
    return true;
}

void StoriesNotice::Update() {
    // The shown() test keeps a request failure already on screen from being replaced by the login
    // message.
    if (!shown() && strapiAPI && strapiAPI->loginFailed) Show(kLoginFailedMessage);
}

void StoriesNotice::ShowRequestFailed() {
    requestFailed_ = true;
    Show(kRequestFailedMessage);
}

void StoriesNotice::Show(const char* text) {
    if (messageText) messageText->setText(text);
    if (message) message->SetActive(true);
}

void StoriesNotice::Hide() {
    requestFailed_ = false;
    if (message) message->SetActive(false);
}

bool StoriesNotice::shown() const {
    return message && message->activeSelf();
}

void StoriesNotice::RetryClicked() {
    PhoneHaptic::Vibrate(engine(), 10);
    if (message) message->SetActive(false);
    // A sign-in that gave up leaves the loader waiting for it; a failed
    // request has ended the loader, which starts again.
    if (strapiAPI) strapiAPI->Login();
    if (requestFailed_ && reload) {
        // Reset before the call, so that a failure reported during reload sets it again and is not
        // lost.
        requestFailed_ = false;
        reload();
    }
}

void BuildStoriesNotice(Scene& scene, SceneObject& canvas, StoriesNotice& notice) {
    using namespace ui;
    UIImage& panel = CreatePanel(scene, canvas, "StoriesMessage", colors::kSurface, {0, 0}, {900, 340});
    panel.cornerRadius = 24;
    PinTop(panel.gameObject(), 420);
    Text& text = CreateLabel(scene, panel.gameObject(), "StoriesMessageText", "", {0, 70}, {820, 120}, 42,
                             TextAlignment::Center);
    Button& retry = CreateButton(scene, panel.gameObject(), "RetryButton", "Retry", {0, -80}, {360, 120});
    // The lambda holds the notice by reference, so the listener is tied to the notice's lifetime.
    retry.onClick.AddListener(notice.lifetime(), [&notice] { notice.RetryClicked(); });
    notice.message = &panel.gameObject();
    notice.messageText = &text;
    panel.gameObject().SetActive(false);
}

}  // namespace vesk

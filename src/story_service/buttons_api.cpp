#include "story_service/buttons_api.h"

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/text_format.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "story_service/secret_mask.h"
#include "story_service/strapi_api.h"

namespace vesk {
namespace {

InputField* FindField(Scene& scene, const char* name) {
    SceneObject* object = scene.Find(name);
    return object ? object->GetComponent<InputField>() : nullptr;
}

// The field's text as a number; nothing (with a warning naming the field)
// when the field is missing or does not hold a finite number.
std::optional<double> ReadNumber(Log& log, const InputField* field, const char* name) {
    std::optional<double> value = field ? ParseGeneralNumber(field->text()) : std::nullopt;
    if (!value || !std::isfinite(*value)) {
        log.Warning(std::string("The field \"") + name + "\" does not hold a number; nothing was sent.");
        return std::nullopt;
    }
    return value;
}

// The same for a value the client takes as a float.
std::optional<float> ReadFloat(Log& log, const InputField* field, const char* name) {
    std::optional<double> value = ReadNumber(log, field, name);
    if (!value) return std::nullopt;
    if (std::fabs(*value) > FLT_MAX) {
        log.Warning(std::string("The field \"") + name + "\" does not hold a number; nothing was sent.");
        return std::nullopt;
    }
    return static_cast<float>(*value);
}

// The length of the longest prefix of `text` of at most `bytes` bytes that
// ends between two UTF-8 characters.
std::size_t Utf8Cut(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text.size();
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return bytes;
}

}  // namespace

// "prefix" + the answer, or the prefix alone when the request finally failed.
// The answer is masked like the client's own lines, in the log and on
// screen. The callback runs on one of the client's routines, so the client
// is still there.
StrapiAPI::TextCallback ButtonsAPI::LogAnswer(std::string prefix) {
    return [this, life = lifetime(), client = strapiAPI, prefix = std::move(prefix)](Result<std::string> answer) {
        const std::string line = prefix + (answer ? MaskSecrets(*answer) : std::string());
        client->engine().log().Info(line);
        if (!life.expired()) ShowAnswer(line);
    };
}

void ButtonsAPI::ShowAnswer(const std::string& line) {
    if (!answerText) return;
    const std::size_t shown = Utf8Cut(line, kMaxShownAnswer);
    answerText->setText(shown == line.size() ? line
                                             : line.substr(0, shown) + "\n\u2026 (" +
                                                   std::to_string(line.size() - shown) + " more bytes in the log)");
    if (answerScroll && answerScroll->content) {
        LayoutRebuilder::ForceRebuildLayoutImmediate(*answerScroll->content);
        answerScroll->setVerticalNormalizedPosition(1);
    }
}

void ButtonsAPI::Start() {
    node_input = FindField(scene(), "nodeId");
    anchor_input = FindField(scene(), "anchorId");
    lati_input = FindField(scene(), "latitude");
    longi_input = FindField(scene(), "longitude");
    radius_input = FindField(scene(), "radius");
}

void ButtonsAPI::BtnGetAllStories() {
    if (!strapiAPI) return;
    strapiAPI->GetAllStories(10, LogAnswer("All stories response: "));
}

void ButtonsAPI::BtnGetAllStoriesByTag() {
    if (!strapiAPI) return;
    strapiAPI->GetAllStoriesByTag(10, "place", LogAnswer("All stories by tag response: "));
}

void ButtonsAPI::BtnGetStorieConnection() {
    if (!strapiAPI) return;
    StrapiAPI::TextCallback show = LogAnswer("Related Stories JSON: ");
    strapiAPI->GetStoryConnections("3", [show](Result<std::string> neighbors) {
        if (neighbors) show(std::move(neighbors));
    });
}

void ButtonsAPI::BtnGetStoriesByLocation() {
    if (!strapiAPI) return;
    std::optional<float> latitude = ReadFloat(engine().log(), lati_input, "latitude");
    if (!latitude) return;
    std::optional<float> longitude = ReadFloat(engine().log(), longi_input, "longitude");
    if (!longitude) return;
    // Read like the others, but the box comes from the client's search radius.
    if (!ReadFloat(engine().log(), radius_input, "radius")) return;
    strapiAPI->GetStoriesByLocation(*latitude, *longitude, LogAnswer("GetStoriesByLocation response: "));
}

void ButtonsAPI::SetStory() {
    if (!strapiAPI) return;
    std::optional<double> storyId = ReadNumber(engine().log(), node_input, "nodeId");
    if (!storyId) return;
    std::optional<double> latitude = ReadNumber(engine().log(), lati_input, "latitude");
    if (!latitude) return;
    std::optional<double> longitude = ReadNumber(engine().log(), longi_input, "longitude");
    if (!longitude) return;
    const std::string anchorId = anchor_input ? anchor_input->text() : std::string();
    // Numbers go back to text in general notation: "03" is sent as "3".
    strapiAPI->SetStory(FormatGeneral(*storyId), FormatGeneral(*latitude), FormatGeneral(*longitude), "0", anchorId,
                        Vec3(0, 0, 0), LogAnswer("SetStory response: "));
}

void ButtonsAPI::BtnCreateStory() {
    if (!strapiAPI) return;
    strapiAPI->CreateStory("Test Story Creation", "Test Story Content", "0", "0", "0", nullptr, "buildings", true,
                           LogAnswer("Story creation response: "));
}

}  // namespace vesk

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

// "prefix" + the answer, or the prefix alone when the request finally failed.
// The answer is masked like the client's own lines. The callback runs on one
// of the client's routines, so the client is still there.
StrapiAPI::TextCallback LogAnswer(const StrapiAPI& client, std::string prefix) {
    return [&client, prefix = std::move(prefix)](std::optional<std::string> answer) {
        client.engine().log().Info(prefix + MaskSecrets(answer.value_or("")));
    };
}

}  // namespace

void ButtonsAPI::Start() {
    node_input = FindField(scene(), "nodeId");
    anchor_input = FindField(scene(), "anchorId");
    lati_input = FindField(scene(), "latitude");
    longi_input = FindField(scene(), "longitude");
    radius_input = FindField(scene(), "radius");
}

void ButtonsAPI::BtnGetAllStories() {
    if (!strapiAPI) return;
    strapiAPI->GetAllStories(10, LogAnswer(*strapiAPI, "All stories response: "));
}

void ButtonsAPI::BtnGetAllStoriesByTag() {
    if (!strapiAPI) return;
    strapiAPI->GetAllStoriesByTag(10, "place", LogAnswer(*strapiAPI, "All stories by tag response: "));
}

void ButtonsAPI::BtnGetStorieConnection() {
    if (!strapiAPI) return;
    strapiAPI->GetStoryConnections("3", [client = strapiAPI](std::optional<std::string> neighbors) {
        if (neighbors) client->engine().log().Info("Related Stories JSON: " + MaskSecrets(*neighbors));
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
    strapiAPI->GetStoriesByLocation(*latitude, *longitude, LogAnswer(*strapiAPI, "GetStoriesByLocation response: "));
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
                        Vec3(0, 0, 0), LogAnswer(*strapiAPI, "SetStory response: "));
}

void ButtonsAPI::BtnCreateStory() {
    if (!strapiAPI) return;
    strapiAPI->CreateStory("Test Story Creation", "Test Story Content", "0", "0", "0", nullptr, "buildings", true,
                           LogAnswer(*strapiAPI, "Story creation response: "));
}

}  // namespace vesk

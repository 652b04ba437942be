// The write and media operations of the story client: creating a story with
// a cover picture, updating a story's anchor and place, and pictures.
#include <algorithm>
#include <cstdio>
#include <random>
#include <span>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/result.h"
#include "platform/engine/worker_pool.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_awaitable.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "story_service/secret_mask.h"
#include "story_service/story_messages.h"
#include "story_service/story_urls.h"
#include "story_service/strapi_api.h"

namespace vesk {
namespace {

// 128 random bits as 32 hexadecimal digits.
std::string NewIdempotencyKey() {
    // Each of the four rounds adds eight digits. The zero padding keeps the length fixed, so 255
    // becomes 000000ff, and the ninth char of the buffer holds the terminator.
    std::random_device random;
    std::string key;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        key += part;
    }
    return key;
}

}  // namespace

// Runs two requests in a row: the upload yields a picture id, and its success handler puts that id
// into the prepared body and posts the story. The handler owns the body, the callback and the key,
// because this function has returned long before the upload ends.
void StrapiAPI::CreateStory(std::string title, std::string content, std::string latitude, std::string longitude,
                            std::string altitude, TexturePtr image, std::string tag, bool isPublished,
                            TextCallback callback) {
    // When defaultImage is null too, UploadImage logs that and ends, so no story is created and
    // the callback does not run.
    if (!image) image = defaultImage;
    Json body = CreateStoryBody(title, content, latitude, longitude, altitude, tag, isPublished);
    // One key per story made: the server answers a retried create with the story the first attempt made.
    auto onUploaded = [this, body = std::move(body), callback = std::move(callback),
                       key = NewIdempotencyKey()](std::optional<std::string> imageId) mutable {
        if (!imageId) {
            engine().log().Error("Image upload error: the upload answer holds no picture id");
            return;
        }
        AddCoverImage(body, *imageId);
        // The key travels in the headers, which the request loop copies into each attempt, so all
        // attempts for this story carry the same one. The lambda is mutable because it changes the
        // body and moves the callback away; it can serve one upload only.
        StartRoutine(_SendRequestWithCallback(StoriesUrl(search_url), HttpMethod::Post, JsonDumpCompact(body),
                                              std::nullopt, std::move(callback), {{"Idempotency-Key", key}}));
    };
    StartRoutine(UploadImage(std::move(image), std::move(onUploaded), [this](const std::string& error) {
        engine().log().Error("Image upload error: " + error);
    }));
}

// Goes around the retry loop and calls SendHttp directly, so a failure is reported after a single
// try. A null image is only logged and reaches neither handler, while a failed encoding or
// transfer goes to onError.
Routine StrapiAPI::UploadImage(TexturePtr image, ImageIdCallback onSuccess, ErrorCallback onError) {
    if (!image) {
        engine().log().Error("Image is null. Cannot upload.");
        co_return;
    }
    std::vector<std::uint8_t> png = EncodePng(image->image);
    if (png.empty()) {
        if (onError) onError("The picture could not be encoded as PNG");
        co_return;
    }
    HttpForm form;
    form.AddBinaryData("files", png, "cover-image.png", "image/png");
    png = {};
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = UploadUrl(search_url);
    // The longer limit wins: a requestTimeout of 10 seconds still gives an upload 300 seconds, and
    // one of 400 seconds gives it 400.
    request.timeout = std::max(kUploadTimeout, requestTimeout);
    request.lowSpeedTime = std::max(kUploadLowSpeedTime, requestLowSpeedTime);
    SetFormBody(request, form);
    // Always sent, also before the login has finished ("Bearer " alone).
    request.headers.emplace_back("Authorization", "Bearer " + token);
    HttpResponse response = co_await SendHttp(std::move(request));
    if (response.ok) {
        // A successful transfer can still lack a picture id; onSuccess then receives an empty
        // optional and has to check for it, as CreateStory does.
        if (onSuccess) onSuccess(ExtractImageId(response.body));
    } else if (onError) {
        onError(MaskSecrets(response.error));
    }
}

std::optional<std::string> StrapiAPI::ExtractImageId(std::string_view jsonResponse) {
    return UploadedImageId(jsonResponse);
}

void StrapiAPI::SetStory(std::string storyId, std::string latitude, std::string longitude, std::string altitude,
                         std::string anchorId, Vec3 objectTransform, TextCallback callback) {
    std::string requestUrl = StoryUrl(search_url, storyId);
    std::string body = JsonDumpCompact(UpdateStoryBody(latitude, longitude, altitude, anchorId, objectTransform));
    // Both lines have to stay ahead of StartRoutine, whose arguments move the URL and the body
    // away.
    engine().log().Info("PUT Request URL: " + requestUrl);
    engine().log().Info("PUT Request JSON Data: " + body);
    StartRoutine(_SendRequestWithCallback(std::move(requestUrl), HttpMethod::Put, std::move(body), std::nullopt,
                                          std::move(callback)));
}

void StrapiAPI::DownloadImage(std::string mediaUrl, UIImage* imageComponentReference, bool preserveAspectRatio) {
    StartRoutine(_DownloadImage(std::move(mediaUrl), imageComponentReference, preserveAspectRatio));
}

// Fetches, decodes and then shows a picture, with a wait at each of the first two steps. A refused
// path, a failed transfer and a failed decoding all leave `picture` null and share the failure
// branch at the end.
Routine StrapiAPI::_DownloadImage(std::string mediaUrl, UIImage* imageComponentReference, bool preserveAspectRatio) {
    // The element may be destroyed while the picture is on its way.
    const LifetimeToken element = imageComponentReference ? imageComponentReference->lifetime() : LifetimeToken{};
    HttpResponse response;
    if (IsServerPath(mediaUrl)) {
        HttpRequest request;
        request.method = HttpMethod::Get;
        request.url = search_url + mediaUrl;  // media are served without a token
        response = co_await SendHttp(std::move(request));
    } else {
        response.error = "not a path on the story server: " + mediaUrl;
    }

    // The picture is decoded as part of the download, on a worker: a list's
    // thumbnails often arrive together, and a few decodes in one frame would
    // stall it.
    TexturePtr picture;
    std::string error = response.error;
    if (response.ok) {
        // The task owns the body, so the bytes it decodes stay valid on the worker. The name is a
        // copy because mediaUrl is still needed for the log line afterwards.
        auto decoding = RunInBackground([body = std::move(response.body), name = mediaUrl]() -> Result<TexturePtr> {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
            auto decoded = DecodeImage(std::span(bytes, body.size()), kDownloadedPictureLimits);
            if (!decoded) return Fail(decoded.error());
            return MakeTexture(std::move(*decoded), name);
        });
        Result<TexturePtr> decoded = co_await decoding;
        if (decoded)
            picture = std::move(*decoded);
        else
            error = decoded.error();
    }
    engine().log().Info("image url = " + mediaUrl);
    if (!picture) engine().log().Error("Failed to download image: " + error);
    // The element may have gone during either wait, so no line that uses the pointer may move
    // above this check. The logging before it needs only local values.
    if (element.expired()) co_return;

    if (picture) {
        // The sprite has to be in place first, since PreserveAspectRatio reads the picture's size
        // from it.
        imageComponentReference->sprite = std::move(picture);
        if (preserveAspectRatio) PreserveAspectRatio(*imageComponentReference);
    } else {
        imageComponentReference->sprite = nullptr;
        // Axis 1 is the height and axis 0 the width, here and in PreserveAspectRatio.
        if (RectTransform* rect = imageComponentReference->rectTransform()) rect->SetSizeWithCurrentAnchors(1, 0);
    }
}

// An empty path counts as a server path, so it gives search_url itself, not an empty string.
std::string StrapiAPI::getFullVideoURL(const std::string& mediaUrl) const {
    if (!IsServerPath(mediaUrl)) {
        engine().log().Warning("Media path refused (not a path on the story server): " + mediaUrl);
        return {};
    }
    return search_url + mediaUrl;
}

void StrapiAPI::PreserveAspectRatio(UIImage& image) {
    RectTransform* rect = image.rectTransform();
    // A picture without width or height is left out before the divisions below, and the element
    // keeps its size.
    if (!rect || !image.sprite || image.sprite->width() <= 0 || image.sprite->height() <= 0) return;
    const RectTransform* parent = rect->parentRect();
    // With a parent 300 wide and a picture of 1200 by 600, the width is 360, the aspect 2 and the
    // height 180. Without a parent the width is 60.
    const float width = (parent ? parent->size().x : 0.0f) + 60.0f;
    // Both sides are cast before dividing: as integers, 600 / 1200 would give 0 and the height
    // could not be computed from it.
    const float aspect = static_cast<float>(image.sprite->width()) / static_cast<float>(image.sprite->height());
    rect->SetSizeWithCurrentAnchors(0, width);
    rect->SetSizeWithCurrentAnchors(1, width / aspect);
}

}  // namespace vesk

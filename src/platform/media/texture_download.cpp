/*
 * Fetches a picture over HTTP, decodes it on a worker and reports through the caller's struct.
 * Transfer status is stored first; a failed transfer ends there, and otherwise the texture or the
 * decoder's error follows.
 */
#include "platform/media/texture_download.h"

#include <span>

#include "platform/engine/worker_pool.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_cache.h"

namespace vesk {

Routine DownloadTexture(HttpRequest request, HttpCache* cache, TextureDownload* out, ImageLimits limits) {
    // Copied before the request is moved away; the URL becomes the texture's name.
    std::string name = request.url;
    HttpResponse response = co_await SendHttpCached(std::move(request), cache);
    out->ok = response.ok;
    out->status = response.status;
    if (!response.ok) {
        out->error = response.error;
        co_return;
    }
    struct Decoded {
        TexturePtr texture;
        std::string error;
    };
    // The job owns its data and does not touch out, which is written only after the await.
    auto work = [body = std::move(response.body), limits, name = std::move(name)]() mutable {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
        auto image = DecodeImage(std::span(bytes, body.size()), limits);
        body = {};
        if (!image) return Decoded{nullptr, image.error()};
        return Decoded{MakeTexture(std::move(*image), std::move(name)), {}};
    };
    auto decoding = RunInBackground(std::move(work));
    Decoded decoded = co_await decoding;
    out->texture = std::move(decoded.texture);
    out->error = std::move(decoded.error);
}

}  // namespace vesk

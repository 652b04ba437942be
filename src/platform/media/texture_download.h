#pragma once
// Pictures from the web that do not come from the story server (map tiles):
// a GET, through an HttpCache when one is given, whose answer is decoded on
// a worker thread into a texture, with the same safety as the story
// pictures: http and https only, PNG or JPEG told by the bytes (whatever the
// Content-Type says), and pictures beyond kDownloadedPictureLimits refused
// before anything of their size is allocated.
//
//   TextureDownload tile;
//   co_await DownloadTexture(request, cache, &tile);
//
// The routine resumes on the frame loop; destroying it cancels the transfer.
#include <string>

#include "platform/engine/image.h"
#include "platform/engine/routine.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_types.h"

namespace vesk {

class HttpCache;

struct TextureDownload {
    TexturePtr texture;  // null unless the answer was a picture within the limits
    bool ok = false;     // the transfer completed with a status below 400
    long status = 0;
    // A failed transfer: the client's error text; a transfer that brought no
    // usable picture: the decoder's reason. Empty with a texture.
    std::string error;
};

// `out` must outlive the routine (a local of the awaiting routine does).
Routine DownloadTexture(HttpRequest request, HttpCache* cache, TextureDownload* out,
                        ImageLimits limits = kDownloadedPictureLimits);

}  // namespace vesk

#pragma once
// The video player in the browser: an HTML <video> element (muted, inline,
// kept out of sight) plays the source; each Poll copies its current picture,
// scaled to at most 640 pixels on its longer side, into the texture the app's
// raw-image element shows, so the video is drawn where the app draws it.
// Everything runs on the frame loop: the element's events are only read in Poll.
#include <memory>

#include "platform/media/video_player.h"

namespace vesk {

class WebVideoPlayerFactory : public IVideoPlayerFactory {
public:
    std::unique_ptr<IVideoPlayer> CreatePlayer() override;
};

}  // namespace vesk

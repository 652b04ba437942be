#pragma once
// A video player of the platform: one source URL at a time, prepared, played
// and stopped by the app, its pictures delivered as a texture that a raw-image
// element shows. The desktop app plays with a real decoder; `sim` checks that
// the source answers and reports on the event bus.
//
// Everything runs on the frame loop: the owner calls Poll once a frame, and
// the two notifications run only inside Poll.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/image.h"

namespace vesk {

class IVideoPlayer {
public:
    virtual ~IVideoPlayer() = default;

    // Preparation has completed; playback can start at once.
    std::function<void()> prepareCompleted;
    // Preparing or playing failed; the message says why, for people.
    std::function<void(const std::string& message)> errorReceived;

    // The source; empty for none. A new source stops what was playing and
    // must be prepared again.
    virtual void setUrl(const std::string& url) = 0;
    virtual const std::string& url() const = 0;

    // Opens the source. Reports prepareCompleted or errorReceived later, also
    // when the player was already prepared for this source.
    virtual void Prepare() = 0;
    // Starts playback, preparing first when needed.
    virtual void Play() = 0;
    // Ends playback and preparation; the next Play prepares again.
    virtual void Stop() = 0;
    virtual bool isPrepared() const = 0;
    virtual bool isPlaying() const = 0;

    // The current picture for the view, or null when there is none.
    virtual TexturePtr renderTarget() const = 0;
    // Drops the picture (the view goes blank until playback draws again).
    virtual void ReleaseRenderTarget() = 0;

    // Advances playback and delivers the notifications that are due.
    virtual void Poll() = 0;
};

// The platform service that makes players (one per story panel).
class IVideoPlayerFactory {
public:
    virtual ~IVideoPlayerFactory() = default;
    virtual std::unique_ptr<IVideoPlayer> CreatePlayer() = 0;
};

// A player that plays nothing: every Prepare and Play reports that video is
// not available. For platforms without a video player service.
std::unique_ptr<IVideoPlayer> MakeUnavailableVideoPlayer();

}  // namespace vesk

/*
 * A player without a decoder: Prepare and Play only raise a flag, which the next Poll turns into
 * one errorReceived call unless Stop clears it first.
 */
#include "platform/media/video_player.h"

namespace vesk {
namespace {

class UnavailableVideoPlayer : public IVideoPlayer {
public:
    void setUrl(const std::string& url) override { url_ = url; }
    const std::string& url() const override { return url_; }
    void Prepare() override { errorPending_ = true; }
    void Play() override { errorPending_ = true; }
    void Stop() override { errorPending_ = false; }
    bool isPrepared() const override { return false; }
    bool isPlaying() const override { return false; }
    TexturePtr renderTarget() const override { return nullptr; }
    void ReleaseRenderTarget() override {}
    void Poll() override {
        if (!errorPending_) return;
        // Cleared before the callback runs, so a handler that calls Play again gets a new report
        // at the next Poll.
        errorPending_ = false;
        if (errorReceived) errorReceived("Video playback is not available on this device");
    }

private:
    std::string url_;
    bool errorPending_ = false;
};

}  // namespace

std::unique_ptr<IVideoPlayer> MakeUnavailableVideoPlayer() {
    return std::make_unique<UnavailableVideoPlayer>();
}

}  // namespace vesk

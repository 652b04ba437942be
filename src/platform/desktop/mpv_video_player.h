#pragma once
// The desktop video player: libmpv decodes, times and (when a sound device
// is there) plays the sound; its software render API draws each new picture
// into memory on a worker thread of the player. The frame loop takes the
// newest picture in Poll and shows it as the player's render target, so no
// decoding or scaling ever runs on the frame loop. Network sources go
// through mpv's own HTTP(S) reader; the notifications run only inside Poll.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/video_player.h"

struct mpv_handle;
struct mpv_render_context;

namespace vesk {

class MpvVideoPlayer : public IVideoPlayer {
public:
    MpvVideoPlayer() = default;
    ~MpvVideoPlayer() override;

    void setUrl(const std::string& url) override;
    const std::string& url() const override { return url_; }
    void Prepare() override;
    void Play() override;
    void Stop() override;
    bool isPrepared() const override { return prepared_; }
    bool isPlaying() const override { return playing_; }
    TexturePtr renderTarget() const override { return target_; }
    void ReleaseRenderTarget() override { target_.reset(); }
    void Poll() override;

    // Largest side of the pictures handed to the view.
    static constexpr int kMaxPictureSize = 960;

private:
    bool EnsureStarted(std::string* error);
    void RenderLoop();
    void Fail(const std::string& message);

    std::string url_;
    bool prepared_ = false, loading_ = false, playing_ = false, playWhenPrepared_ = false;
    std::int64_t currentEntry_ = -1;
    bool awaitingStart_ = false;  // a load was asked for and its start event has not come yet
    std::shared_ptr<Texture> target_;
    std::vector<std::function<void()>> due_;  // notifications for the end of Poll

    mpv_handle* mpv_ = nullptr;
    mpv_render_context* render_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool redraw_ = false, quit_ = false;
    Image frame_;  // the newest picture of the worker, guarded by mutex_
    bool frameReady_ = false;
};

class MpvVideoPlayerFactory : public IVideoPlayerFactory {
public:
    std::unique_ptr<IVideoPlayer> CreatePlayer() override { return std::make_unique<MpvVideoPlayer>(); }
};

}  // namespace vesk

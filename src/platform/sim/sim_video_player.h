#pragma once
// The simulated video player. Preparing asks the source for its first byte
// over HTTP: a source that answers with a success status is prepared, any
// other outcome (an unreachable server, an error status, a source that is
// not http or https) is an error with a message naming the source and the
// reason. Playing shows a small still picture. Every step is reported on the
// event bus as kind "video": "source URL" (or "source none"), "prepared",
// "playing", "stopped", "error MESSAGE".
#include <optional>
#include <string>

#include "platform/media/video_player.h"
#include "platform/net/http_client.h"

namespace vesk {

class Engine;

class SimVideoPlayer : public IVideoPlayer {
public:
    explicit SimVideoPlayer(Engine& engine) : engine_(engine) {}
    ~SimVideoPlayer() override;

    void setUrl(const std::string& url) override;
    const std::string& url() const override { return url_; }
    void Prepare() override;
    void Play() override;
    void Stop() override;
    bool isPrepared() const override { return prepared_; }
    bool isPlaying() const override { return playing_; }
    TexturePtr renderTarget() const override { return frame_; }
    void ReleaseRenderTarget() override { frame_ = nullptr; }
    void Poll() override;

private:
    enum class Outcome { None, Prepared, Failed };
    void CancelCheck();
    void StartPlaying();
    void Fail(std::string message);

    Engine& engine_;
    std::string url_;
    bool prepared_ = false;
    bool playing_ = false;
    bool playWhenPrepared_ = false;
    TexturePtr frame_;
    HttpClient* checkClient_ = nullptr;
    RequestId check_ = 0;
    // The outcome of the last check, delivered at the next Poll.
    Outcome outcome_ = Outcome::None;
    std::string error_;
};

class SimVideoPlayerFactory : public IVideoPlayerFactory {
public:
    explicit SimVideoPlayerFactory(Engine& engine) : engine_(engine) {}
    std::unique_ptr<IVideoPlayer> CreatePlayer() override { return std::make_unique<SimVideoPlayer>(engine_); }

private:
    Engine& engine_;
};

}  // namespace vesk

/*
 * Plays videos through <video> elements that the page keeps in Module.veskVideos, keyed by a
 * number per player. The element's events only set fields in that table. Poll reads them on the
 * frame loop, moves the player from loading to prepared or failed, copies the current picture into
 * a texture and then runs the queued callbacks. Without regular Poll calls a player neither
 * becomes prepared nor reports an error.
 */
#include "platform/web/web_video_player.h"

#include <emscripten.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace {

// clang-format off
EM_JS(void, vesk_video_open, (int id, const char* url, int play), {
    const all = Module.veskVideos || (Module.veskVideos = {});
    let v = all[id];
    if (v) { v.video.pause(); v.video.removeAttribute("src"); v.video.load(); }
    const video = document.createElement("video");
    video.muted = true;
    video.playsInline = true;
    video.setAttribute("playsinline", "");
    video.crossOrigin = "anonymous";
    video.preload = "auto";
    video.loop = false;
    v = all[id] = {video, state: 0, error: "", ended: false, shown: -1,
                   canvas: document.createElement("canvas")};
    video.addEventListener("loadeddata", () => { if (v.state === 0) v.state = 1; });
    video.addEventListener("ended", () => { v.ended = true; });
    video.addEventListener("error", () => {
        const e = video.error;
        v.state = 2;
        v.error = e ? (e.message || ("media error " + e.code)) : "the video cannot be played";
    });
    video.src = UTF8ToString(url);
    if (play) video.play().catch(() => {});
});
// clang-format on

// clang-format off
EM_JS(void, vesk_video_play, (int id), {
    const v = Module.veskVideos && Module.veskVideos[id];
    if (v) { v.ended = false; v.video.play().catch(() => {}); }
});
// clang-format on

// clang-format off
EM_JS(void, vesk_video_close, (int id), {
    const v = Module.veskVideos && Module.veskVideos[id];
    if (!v) return;
    v.video.pause();
    v.video.removeAttribute("src");
    v.video.load();
    delete Module.veskVideos[id];
});
// clang-format on

// 0: loading, 1: prepared, 2: failed (the reason in *error, to be freed), 3: ended.
// clang-format off
EM_JS(int, vesk_video_state, (int id, char** error), {
    const v = Module.veskVideos && Module.veskVideos[id];
    if (!v) return 0;
    if (v.state === 2) {
        // One byte more for the terminating zero, which stringToUTF8 counts within n.
        const n = lengthBytesUTF8(v.error) + 1;
        const p = _malloc(n);
        stringToUTF8(v.error, p, n);
        // The byte address divided by four is the index into the 32-bit heap view. The caller owns
        // the string from here on.
        HEAP32[error >> 2] = p;
        return 2;
    }
    if (v.state === 1 && v.ended) return 3;
    return v.state;
});
// clang-format on

// Copies the current picture (when it changed since the last copy) into a
// buffer of the module's; returns it (to be freed) with its size, or 0.
// clang-format off
EM_JS(int, vesk_video_frame, (int id, int* size), {
    const v = Module.veskVideos && Module.veskVideos[id];
    if (!v || v.video.readyState < 2 || !v.video.videoWidth) return 0;
    if (v.shown === v.video.currentTime) return 0;
    v.shown = v.video.currentTime;
    const scale = Math.min(1, 640 / Math.max(v.video.videoWidth, v.video.videoHeight));
    const w = Math.max(1, Math.round(v.video.videoWidth * scale));
    const h = Math.max(1, Math.round(v.video.videoHeight * scale));
    if (v.canvas.width !== w || v.canvas.height !== h) { v.canvas.width = w; v.canvas.height = h; }
    const ctx = v.canvas.getContext("2d", {willReadFrequently: true});
    let pixels;
    try {
        // Drawing into the smaller canvas does the scaling: 1920x1080 gives a scale of 1/3, so
        // 640x360 and 921600 bytes of RGBA. Smaller videos keep their size.
        ctx.drawImage(v.video, 0, 0, w, h);
        pixels = ctx.getImageData(0, 0, w, h).data;
    } catch (e) {
        return 0;  // a source of another origin without CORS cannot be read
    }
    const p = _malloc(pixels.length);
    HEAPU8.set(pixels, p);
    HEAP32[size >> 2] = w;
    HEAP32[(size >> 2) + 1] = h;
    return p;
});
// clang-format on

int g_nextId = 1;

class WebVideoPlayer : public IVideoPlayer {
public:
    // Ids are not reused, so a new player cannot reach the element of an earlier one.
    WebVideoPlayer() : id_(g_nextId++) {}
    ~WebVideoPlayer() override { vesk_video_close(id_); }

    // Setting the same address again keeps the loaded video and its position. A new one closes the
    // old element first; the last picture stays in the texture until the new video delivers one.
    void setUrl(const std::string& url) override {
        if (url == url_) return;
        Stop();
        url_ = url;
    }
    const std::string& url() const override { return url_; }

    // Outcomes known at once are queued for the next Poll, so no callback runs inside this call.
    // While a load is under way nothing is queued, because that load will report for itself.
    void Prepare() override {
        if (url_.empty()) {
            due_.push_back([this] {
                // The handler is looked up when the callback runs, so one assigned after Prepare
                // is still called.
                if (errorReceived) errorReceived("No video source");
            });
            return;
        }
        if (prepared_) {
            due_.push_back([this] {
                if (prepareCompleted) prepareCompleted();
            });
            return;
        }
        if (!loading_) {
            loading_ = true;
            vesk_video_open(id_, url_.c_str(), playWhenPrepared_ ? 1 : 0);
        }
    }
    void Play() override {
        if (prepared_) {
            vesk_video_play(id_);
            playing_ = true;
            return;
        }
        // Remembers the wish until Poll sees the video prepared. This also covers a load that an
        // earlier Prepare started without playing.
        playWhenPrepared_ = true;
        Prepare();
    }
    // Removes the element and not just its playback, so a later Play loads the source again from
    // the start.
    void Stop() override {
        if (loading_ || prepared_) vesk_video_close(id_);
        loading_ = prepared_ = playing_ = playWhenPrepared_ = false;
    }
    bool isPrepared() const override { return prepared_; }
    bool isPlaying() const override { return playing_; }
    TexturePtr renderTarget() const override { return target_; }
    // Drops this player's reference; the next changed picture creates a new texture.
    void ReleaseRenderTarget() override { target_.reset(); }

    void Poll() override {
        if (loading_ || prepared_) {
            char* error = nullptr;
            const int state = vesk_video_state(id_, &error);
            if (state == 2) {
                // The message is built before the C string is freed and the element closed.
                // Clearing the flags lets a later Prepare try the same address again.
                std::string message = "Cannot play " + url_ + ": " + (error ? error : "");
                std::free(error);
                vesk_video_close(id_);
                loading_ = prepared_ = playing_ = playWhenPrepared_ = false;
                due_.push_back([this, message] {
                    if (errorReceived) errorReceived(message);
                });
            } else if (state >= 1 && loading_) {
                // State 3 also lands here if a short clip ended before the first Poll that saw it
                // loaded, so prepareCompleted is still reported.
                loading_ = false;
                prepared_ = true;
                due_.push_back([this] {
                    if (prepareCompleted) prepareCompleted();
                });
                if (playWhenPrepared_) {
                    playWhenPrepared_ = false;
                    vesk_video_play(id_);
                    playing_ = true;
                }
            } else if (state == 3) {
                // The player stays prepared, so Play can start the same element again.
                playing_ = false;
            }
        }
        // Copied before the callbacks run, so that a prepareCompleted handler can already find the
        // first picture if one was readable.
        if (prepared_) CopyFrame();
        // Callbacks may call Prepare or Play, which append to due_. Moving the list out keeps the
        // loop valid and leaves the new entries for the next Poll.
        auto due = std::move(due_);
        due_.clear();
        for (auto& fn : due) fn();
    }

private:
    void CopyFrame() {
        int size[2] = {0, 0};
        auto* pixels = reinterpret_cast<std::uint8_t*>(vesk_video_frame(id_, size));
        if (!pixels) return;
        // The texture object is reused from picture to picture, so whoever holds it sees the new
        // pixels; the revision marks the change.
        if (!target_) target_ = std::make_shared<Texture>();
        target_->image.width = size[0];
        target_->image.height = size[1];
        target_->image.rgba.assign(pixels, pixels + static_cast<std::size_t>(size[0]) * size[1] * 4);
        target_->name = url_;
        ++target_->revision;
        std::free(pixels);
    }

    int id_;
    std::string url_;
    // loading_ and prepared_ are not true together: Poll clears the first as it sets the second,
    // and a failure or Stop clears both.
    bool loading_ = false, prepared_ = false, playing_ = false, playWhenPrepared_ = false;
    std::shared_ptr<Texture> target_;
    std::vector<std::function<void()>> due_;
};

}  // namespace

std::unique_ptr<IVideoPlayer> WebVideoPlayerFactory::CreatePlayer() {
    return std::make_unique<WebVideoPlayer>();
}

}  // namespace vesk

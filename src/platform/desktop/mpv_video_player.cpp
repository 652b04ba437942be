/*
 * Plays one video at a time through libmpv and turns its pictures into a texture. The calling
 * thread issues commands and drains mpv's events in Poll, mpv's update callback only raises a
 * flag, and a worker thread renders when it sees that flag. The redraw, quit and finished-picture
 * fields are shared under mutex_; the playback flags and due_ belong to the calling thread and
 * take no lock. Prepare starts a load, Poll turns the start and loaded events into the prepared
 * state, and queued notifications run last in Poll.
 */
#include "platform/desktop/mpv_video_player.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/engine/log.h"

namespace vesk {

// The order matters: the callback goes first so that mpv stops calling into this object, the
// worker is joined before the render context it uses is freed, and the context is freed before the
// mpv handle. Each step is skipped for a player that never started.
MpvVideoPlayer::~MpvVideoPlayer() {
    if (render_) mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    {
        // Setting quit_ under the lock keeps the worker from testing its condition, missing the
        // change and then sleeping through the notification.
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (render_) mpv_render_context_free(render_);
    if (mpv_) mpv_terminate_destroy(mpv_);
}

// Runs on the first Prepare that has a source, so a player that is never used costs no mpv core
// and no thread.
bool MpvVideoPlayer::EnsureStarted(std::string* error) {
    if (mpv_) return true;
    mpv_ = mpv_create();
    if (!mpv_) {
        *error = "the video library could not start";
        return false;
    }
    const char* audio = std::getenv("VESK_VIDEO_AUDIO");  // "1": try the sound devices
    // These must be set before mpv_initialize. "vo=libmpv" sends pictures to the render API
    // instead of a window of mpv's own, "idle" keeps the core alive with no file loaded, and
    // "keep-open" holds the last picture at the end. Sound goes to the null output unless the
    // variable is exactly "1"; then pulse, alsa and null are tried in that order.
    const std::pair<const char*, const char*> options[] = {
        {"vo", "libmpv"},
        {"ao", audio && std::strcmp(audio, "1") == 0 ? "pulse,alsa,null" : "null"},
        {"config", "no"},
        {"ytdl", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"osc", "no"},
        {"hwdec", "no"},
        {"keep-open", "yes"},
        {"idle", "yes"},
        {"audio-display", "no"},
        {"sub-auto", "no"},
        {"network-timeout", "15"},
        {"sw-fast", "yes"},
    };
    for (auto& [name, value] : options) mpv_set_option_string(mpv_, name, value);
    if (mpv_initialize(mpv_) < 0) {
        *error = "the video library could not start";
        return false;
    }
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&render_, mpv_, params) < 0) {
        render_ = nullptr;
        *error = "the video renderer could not start";
        return false;
    }
    // mpv may call this from its own threads and forbids calls to its API from inside, so it does
    // no more than record the request and wake the worker.
    mpv_render_context_set_update_callback(
        render_,
        [](void* self) {
            auto* p = static_cast<MpvVideoPlayer*>(self);
            {
                std::lock_guard lock(p->mutex_);
                p->redraw_ = true;
            }
            p->wake_.notify_one();
        },
        this);
    // Started last because the loop uses render_ and mpv_ from its first pass. A redraw request
    // that came earlier is kept in redraw_ and found by the first wait.
    thread_ = std::thread([this] { RenderLoop(); });
    return true;
}

void MpvVideoPlayer::RenderLoop() {
    std::vector<std::uint8_t> surface;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return redraw_ || quit_; });
            if (quit_) return;
            // Cleared before rendering, so a request that arrives meanwhile sets it again and gets
            // its own pass; several requests in between collapse into one.
            redraw_ = false;
        }
        if (!(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) continue;
        std::int64_t w = 0, h = 0;
        if (mpv_get_property(mpv_, "dwidth", MPV_FORMAT_INT64, &w) < 0 ||
            mpv_get_property(mpv_, "dheight", MPV_FORMAT_INT64, &h) < 0 || w <= 0 || h <= 0)
            continue;
        // Scales down only, keeping the proportions: 1920x1080 gives 0.5 and 960x540, while
        // 640x360 stays as it is. The minimum of 1 below keeps a very flat picture from rounding
        // to zero rows.
        const double s = std::min(1.0, static_cast<double>(kMaxPictureSize) / static_cast<double>(std::max(w, h)));
        int size[2] = {std::max(1, static_cast<int>(static_cast<double>(w) * s)),
                       std::max(1, static_cast<int>(static_cast<double>(h) * s))};
        // Rounds the row length up to a multiple of 64 bytes: 500 pixels take 2000 bytes and get a
        // stride of 2048. The 64 spare bytes in the buffer leave room for shifting its start.
        std::size_t stride = (static_cast<std::size_t>(size[0]) * 4 + 63) / 64 * 64;
        surface.resize(stride * static_cast<std::size_t>(size[1]) + 64);
        // The surface must start on a 64-byte boundary for mpv's fast path.
        auto base = reinterpret_cast<std::uintptr_t>(surface.data());
        // An address with remainder 16 moves on by 48; one already on the boundary gives 64 % 64 =
        // 0 and stays.
        std::uint8_t* aligned = surface.data() + ((64 - base % 64) % 64);
        char format[] = "rgb0";
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},      {MPV_RENDER_PARAM_SW_FORMAT, format},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride}, {MPV_RENDER_PARAM_SW_POINTER, aligned},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_render(render_, params) < 0) continue;
        Image img;
        img.width = size[0];
        img.height = size[1];
        img.rgba.resize(static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]) * 4);
        // Copies row by row to drop the stride's padding, since the image is tightly packed. The
        // fourth byte of "rgb0" carries no alpha, so it is set to opaque.
        for (int y = 0; y < size[1]; ++y) {
            const std::uint8_t* src = aligned + stride * static_cast<std::size_t>(y);
            std::uint8_t* dst = &img.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(size[0]) * 4];
            std::memcpy(dst, src, static_cast<std::size_t>(size[0]) * 4);
            for (int x = 0; x < size[0]; ++x) dst[x * 4 + 3] = 255;
        }
        // The lock covers only the hand-over, not the rendering. A picture that Poll has not taken
        // yet is replaced by this newer one.
        std::lock_guard lock(mutex_);
        frame_ = std::move(img);
        frameReady_ = true;
    }
}

// Resets the playback state at once but leaves the report to Poll, so errorReceived never runs
// inside the Prepare or Play call that failed.
void MpvVideoPlayer::Fail(const std::string& message) {
    prepared_ = loading_ = playing_ = playWhenPrepared_ = false;
    due_.push_back([this, message] {
        if (errorReceived) errorReceived(message);
    });
}

void MpvVideoPlayer::setUrl(const std::string& url) {
    if (url == url_) return;
    if (prepared_ || loading_) Stop();
    url_ = url;
}

void MpvVideoPlayer::Prepare() {
    if (url_.empty()) {
        Fail("No video source");
        return;
    }
    // A repeated Prepare still gets its completion notice, through the queue like the first one.
    if (prepared_) {
        due_.push_back([this] {
            if (prepareCompleted) prepareCompleted();
        });
        return;
    }
    if (loading_) return;
    std::string error;
    if (!EnsureStarted(&error)) {
        Fail("Cannot play " + url_ + ": " + error);
        return;
    }
    // Pausing before the load keeps the video from running on its own; Play, or the loaded event
    // when Play came early, releases it.
    mpv_set_property_string(mpv_, "pause", "yes");
    const char* cmd[] = {"loadfile", url_.c_str(), "replace", nullptr};
    if (mpv_command(mpv_, cmd) < 0) {
        Fail("Cannot play " + url_ + ": the source was refused");
        return;
    }
    loading_ = true;
    awaitingStart_ = true;
}

void MpvVideoPlayer::Play() {
    if (prepared_) {
        mpv_set_property_string(mpv_, "pause", "no");
        playing_ = true;
        return;
    }
    // Set before Prepare because a failure in there clears it again through Fail.
    playWhenPrepared_ = true;
    Prepare();
}

void MpvVideoPlayer::Stop() {
    if (mpv_ && (prepared_ || loading_)) {
        const char* cmd[] = {"stop", nullptr};
        mpv_command(mpv_, cmd);
    }
    prepared_ = loading_ = playing_ = playWhenPrepared_ = false;
    awaitingStart_ = false;
    // Forgetting the entry makes a late end event of the stopped file fail the comparison in Poll.
    currentEntry_ = -1;
}

void MpvVideoPlayer::Poll() {
    while (mpv_) {
        // The zero timeout makes this return at once when no event is queued, so the frame loop
        // doesn't block here.
        mpv_event* ev = mpv_wait_event(mpv_, 0);
        if (!ev || ev->event_id == MPV_EVENT_NONE) break;
        switch (ev->event_id) {
            case MPV_EVENT_START_FILE:
                if (awaitingStart_) {
                    currentEntry_ = static_cast<mpv_event_start_file*>(ev->data)->playlist_entry_id;
                    awaitingStart_ = false;
                }
                break;
            case MPV_EVENT_FILE_LOADED:
                // Until the start event of the requested load has come, a loaded event can only
                // belong to the file it replaced and is ignored.
                if (loading_ && !awaitingStart_) {
                    loading_ = false;
                    prepared_ = true;
                    due_.push_back([this] {
                        if (prepareCompleted) prepareCompleted();
                    });
                    if (playWhenPrepared_) {
                        playWhenPrepared_ = false;
                        mpv_set_property_string(mpv_, "pause", "no");
                        playing_ = true;
                    }
                }
                break;
            case MPV_EVENT_END_FILE: {
                auto* end = static_cast<mpv_event_end_file*>(ev->data);
                // Replacing a file also ends the old one; without this check that end would be
                // taken for the new video's.
                if (end->playlist_entry_id != currentEntry_ || awaitingStart_) break;
                if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    Fail("Cannot play " + url_ + ": " + mpv_error_string(end->error));
                } else {
                    playing_ = false;
                }
                break;
            }
            default:
                break;
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (frameReady_) {
            frameReady_ = false;
            // One texture is reused for successive pictures, with revision marking the change;
            // after ReleaseRenderTarget the next picture creates a new one.
            if (!target_) target_ = std::make_shared<Texture>();
            target_->image = std::move(frame_);
            target_->name = url_;
            ++target_->revision;
        }
    }
    // Taking the list out first lets a callback call Prepare or Play and queue more notices
    // without disturbing this loop; those run in the next Poll.
    auto due = std::move(due_);
    due_.clear();
    for (auto& fn : due) fn();
}

}  // namespace vesk

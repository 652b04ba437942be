/*
 * Plays a video in name only: an HTTP request checks that the source answers, and a fixed still
 * frame stands for the picture. Prepare and the request's completion only record an outcome; Poll
 * turns it into state, events and callbacks, so a caller has to keep polling to see a result. Play
 * before preparation is remembered and carried out by the Poll that reports success. Setting a new
 * source or stopping cancels the request and drops an undelivered outcome.
 */
#include "platform/sim/sim_video_player.h"

#include "platform/engine/engine.h"
#include "platform/media/url_opener.h"

namespace vesk {
namespace {

// What a playing sim video shows: a 16 x 9 dark frame.
TexturePtr StillFrame() {
    // Built on the first call and shared by every player afterwards.
    static const TexturePtr frame = [] {
        Image image;
        image.width = 16;
        image.height = 9;
        image.rgba.assign(16 * 9 * 4, 0x20);
        // Every fourth byte is alpha, so the frame is opaque while its colour bytes stay at 0x20.
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 0xFF;
        return MakeTexture(std::move(image), "sim-video");
    }();
    return frame;
}

}  // namespace

SimVideoPlayer::~SimVideoPlayer() {
    CancelCheck();
}

void SimVideoPlayer::CancelCheck() {
    // The completion handler captures `this`, so a request still running has to be cancelled
    // before the player goes away or changes its source.
    if (checkClient_ && check_) checkClient_->Cancel(check_);
    checkClient_ = nullptr;
    check_ = 0;
}

void SimVideoPlayer::setUrl(const std::string& url) {
    CancelCheck();
    url_ = url;
    prepared_ = playing_ = playWhenPrepared_ = false;
    outcome_ = Outcome::None;
    engine_.events().Emit("video", url.empty() ? "source none" : "source " + url);
}

void SimVideoPlayer::Prepare() {
    if (check_) return;  // already on its way
    if (prepared_) {
        // Preparing again starts no request, yet the next Poll still calls prepareCompleted; only
        // the "prepared" event is left out.
        outcome_ = Outcome::Prepared;
        return;
    }
    if (url_.empty()) return Fail("No video source is set");
    if (!IsOpenableUrl(url_)) return Fail("Cannot play " + url_ + ": only http and https sources are supported");
    auto* client = engine_.services().Get<HttpClient>();
    if (!client) return Fail("Cannot play " + url_ + ": no network");
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = url_;
    request.headers.emplace_back("Range", "bytes=0-0");  // the first byte is enough to know it is there
    const std::string source = url_;
    checkClient_ = client;
    check_ = client->Start(std::move(request), [this, source](HttpResponse&& response) {
        // The request is over, so its id is forgotten first; otherwise a later CancelCheck would
        // cancel a finished request and Prepare would think one is still running.
        checkClient_ = nullptr;
        check_ = 0;
        if (response.ok) {
            outcome_ = Outcome::Prepared;
        } else {
            outcome_ = Outcome::Failed;
            error_ = "Cannot play " + source + ": " + response.error;
        }
    });
}

void SimVideoPlayer::Fail(std::string message) {
    outcome_ = Outcome::Failed;
    error_ = std::move(message);
}

void SimVideoPlayer::Play() {
    if (prepared_) return StartPlaying();
    playWhenPrepared_ = true;
    Prepare();
}

void SimVideoPlayer::StartPlaying() {
    playWhenPrepared_ = false;
    if (playing_) return;
    playing_ = true;
    frame_ = StillFrame();
    engine_.events().Emit("video", "playing");
}

void SimVideoPlayer::Stop() {
    CancelCheck();
    prepared_ = playing_ = playWhenPrepared_ = false;
    outcome_ = Outcome::None;
    engine_.events().Emit("video", "stopped");
}

void SimVideoPlayer::Poll() {
    // The outcome is taken out before any callback runs, so a handler that calls Prepare or setUrl
    // leaves its own outcome for the next Poll.
    const Outcome outcome = std::exchange(outcome_, Outcome::None);
    if (outcome == Outcome::Prepared) {
        const bool firstTime = !prepared_;
        prepared_ = true;
        if (firstTime) engine_.events().Emit("video", "prepared");
        // Playback starts before the callback, so a prepareCompleted handler already sees
        // isPlaying() as true after an early Play.
        if (playWhenPrepared_) StartPlaying();
        if (prepareCompleted) prepareCompleted();
    } else if (outcome == Outcome::Failed) {
        prepared_ = playing_ = playWhenPrepared_ = false;
        const std::string message = std::move(error_);
        engine_.events().Emit("video", "error " + message);
        if (errorReceived) errorReceived(message);
    }
}

}  // namespace vesk

/*
 * Answers camera permission questions with the browser's own state and passes other permissions to
 * the object it wraps. The JavaScript side keeps the state as a string in window.veskCamera,
 * updated asynchronously by permission queries and getUserMedia. WebPermissions reads it when
 * asked about the camera, and Notice() turns a difference from lastState_ into a log line, an
 * event and new text on the page. The constructor must set up the watch first, since requests do
 * nothing without window.veskCamera.
 */
#include "platform/web/web_permissions.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace vesk {
namespace {

// The page's view of the camera permission (window.veskCamera.state), kept
// up to date by navigator.permissions' change events and by the answers to
// getUserMedia.
// clang-format off
EM_JS(void, vesk_web_camera_watch, (), {
    var camera = window.veskCamera = { state: "", asked: false };
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
        // The prefix "unavailable" carries meaning: vesk_web_camera_request returns early on it
        // and so does not call a getUserMedia that isn't there.
        camera.state = window.isSecureContext ? "unavailable: this browser gives no camera access"
                                              : "unavailable: the page is not on a secure (https) address";
        return;
    }
    if (!navigator.permissions || !navigator.permissions.query) return;
    navigator.permissions.query({ name: "camera" }).then(function (status) {
        // A request already answered keeps its answer over an older query's.
        if (!camera.asked || status.state !== "prompt") camera.state = status.state;
        // Later changes, such as one made in the site's settings, overwrite the state whatever an
        // earlier request answered.
        status.onchange = function () { camera.state = status.state; };
    }).catch(function () {});
});
// clang-format on

// clang-format off
EM_JS(void, vesk_web_camera_request, (), {
    var camera = window.veskCamera;
    if (!camera || camera.state.indexOf("unavailable") === 0) return;
    camera.asked = true;
    navigator.mediaDevices.getUserMedia({ video: true, audio: false }).then(function (stream) {
        // Only the permission is wanted; without this the camera would stay in use after the
        // prompt.
        stream.getTracks().forEach(function (track) { track.stop(); });
        camera.state = "granted";
    }).catch(function (err) {
        var name = err && err.name;
        if (name === "NotAllowedError" && navigator.permissions && navigator.permissions.query) {
            // Refused, or the prompt dismissed: the permission then stays
            // "prompt" (the browser asks again next time).
            navigator.permissions.query({ name: "camera" }).then(function (status) {
                // The request failed even though the permission reads "granted", so it is stored
                // as "denied"; otherwise HasUserAuthorizedPermission would report a camera that
                // was just refused.
                camera.state = status.state === "granted" ? "denied" : status.state;
            }).catch(function () { camera.state = "denied"; });
        } else if (name === "NotAllowedError" || name === "SecurityError") camera.state = "denied";
        else if (name === "NotFoundError" || name === "OverconstrainedError") camera.state = "unavailable: no camera";
        else camera.state = "unavailable: " + (name || "the browser refused") + (err && err.message ? " (" + err.message + ")" : "");
    });
});
// clang-format on

// clang-format off
EM_JS(char*, vesk_web_camera_state, (), {
    var state = (window.veskCamera && window.veskCamera.state) || "";
    var n = lengthBytesUTF8(state) + 1;
    var out = _malloc(n);
    stringToUTF8(state, out, n);
    return out;
});
// clang-format on

// A line over the canvas with the browser's answer, shown while the start
// scene is on screen.
// clang-format off
EM_JS(void, vesk_web_camera_line, (const char* text, int shown), {
    var line = document.getElementById("vesk-camera");
    if (!line) {
        // Created on first use and found by its id afterwards. With pointer-events off, clicks and
        // touches pass through to the canvas.
        line = document.createElement("div");
        line.id = "vesk-camera";
        line.style.cssText = "position:fixed;left:0;right:0;bottom:calc(env(safe-area-inset-bottom) + 24px);" +
                             "padding:4px 12px;background:rgba(0,0,0,.55);color:#fff;font:13px sans-serif;" +
                             "text-align:center;pointer-events:none;display:none";
        document.body.appendChild(line);
    }
    line.textContent = UTF8ToString(text);
    line.style.display = shown ? "block" : "none";
});
// clang-format on

std::string CameraLine(const std::string& state) {
    // Exact matches get their own sentence; the rest is shown as it is, so "unavailable: no
    // camera" becomes "Camera: unavailable: no camera".
    if (state == "granted") return "Camera: allowed by the browser";
    if (state == "denied") return "Camera: refused in the browser (allow it in the site's settings for AR)";
    if (state == "prompt") return "Camera: not decided yet (the browser asks again next time)";
    if (state.empty()) return "Camera: asking the browser";
    return "Camera: " + state;
}

// Set by the scene subscription and read by Notice(), so an answer that arrives later updates the
// text without showing the line in another scene.
bool g_startShown = false;  // the start scene is on screen

}  // namespace

WebPermissions::WebPermissions(Engine& engine, std::shared_ptr<IPermissions> others)
    : engine_(engine), others_(std::move(others)) {
    vesk_web_camera_watch();
    // The callback captures `this`, so the destructor has to unsubscribe it. It shows lastState_,
    // the last answer noticed, and does not query the browser again.
    subscription_ = engine_.events().Subscribe([this](std::string_view kind, std::string_view text) {
        if (kind != "scene") return;
        g_startShown = text == "Start";
        vesk_web_camera_line(CameraLine(lastState_).c_str(), g_startShown ? 1 : 0);
    });
}

WebPermissions::~WebPermissions() {
    engine_.events().Unsubscribe(subscription_);
}

std::string WebPermissions::cameraState() const {
    char* text = vesk_web_camera_state();
    std::string state = text ? text : "";
    // The JavaScript side allocated the text with _malloc; it is freed here once copied into the
    // string.
    std::free(text);
    return state;
}

// Runs when the camera permission is checked, so a change in the browser is reported at the next
// check, not at the moment it happens. lastState_ starts empty, so nothing is reported until the
// browser has answered.
void WebPermissions::Notice() const {
    std::string state = cameraState();
    if (state == lastState_) return;
    // Stored before the event goes out: a listener that checks the permission during Emit then
    // finds no change and does not set off a second report.
    lastState_ = state;
    engine_.log().Info("Camera permission: " + state + " (the browser's answer)");
    engine_.events().Emit("permission-state", std::string(kPermissionCamera) + " " + state);
    vesk_web_camera_line(CameraLine(state).c_str(), g_startShown ? 1 : 0);
}

bool WebPermissions::HasUserAuthorizedPermission(const std::string& permission) const {
    // Without a wrapped object, other permissions count as not granted.
    if (permission != kPermissionCamera) return others_ && others_->HasUserAuthorizedPermission(permission);
    Notice();
    return lastState_ == "granted";
}

// Returns before the user has answered the prompt; the outcome shows in a later
// HasUserAuthorizedPermission call, which is false for "prompt" and for the empty state too.
void WebPermissions::RequestUserPermission(const std::string& permission) {
    if (permission != kPermissionCamera) {
        if (others_) others_->RequestUserPermission(permission);
        return;
    }
    engine_.events().Emit("permission", permission);
    vesk_web_camera_request();
}

void InstallWebPermissions(Engine& engine) {
    auto& s = engine.services();
    // Fetched before Set replaces it, so that the new object can hand the other permissions on to
    // it.
    std::shared_ptr<IPermissions> sim = s.GetShared<IPermissions>();
    s.Set<IPermissions>(std::make_unique<WebPermissions>(engine, std::move(sim)));
}

}  // namespace vesk

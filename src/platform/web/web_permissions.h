#pragma once
// Permissions in the browser. The camera's is the browser's own: its state
// is read with navigator.permissions (granted, denied or prompt, and told
// again when it changes), and a request opens the browser's prompt through
// getUserMedia (the stream is stopped at once: the AR scenes run on the
// simulated world). What the browser says is logged ("Camera permission:
// granted (the browser's answer)"), sent as a "permission-state" event and
// shown in a line over the canvas while the start scene is on screen. A page
// the browser gives no camera access (no getUserMedia: not a secure address,
// or no camera) counts as refused, with the reason. The other permissions
// are the simulated phone's (location falls back to the simulated world
// anyway: web_location.h).
#include <memory>
#include <string>

#include "platform/services/services.h"

namespace vesk {

class Engine;

class WebPermissions : public IPermissions {
public:
    // `others` answers every permission but the camera's.
    WebPermissions(Engine& engine, std::shared_ptr<IPermissions> others);
    ~WebPermissions() override;
    WebPermissions(const WebPermissions&) = delete;
    WebPermissions& operator=(const WebPermissions&) = delete;
    bool HasUserAuthorizedPermission(const std::string& permission) const override;
    void RequestUserPermission(const std::string& permission) override;
    // The browser's last word on the camera: "granted", "denied", "prompt",
    // "unavailable: …" or "" before it has said anything.
    std::string cameraState() const;

private:
    void Notice() const;  // logs and shows a new answer of the browser's
    Engine& engine_;
    std::shared_ptr<IPermissions> others_;
    int subscription_ = 0;
    mutable std::string lastState_;
};

// Replaces the engine's permissions (the simulated phone's, installed first)
// with the browser's for the camera.
void InstallWebPermissions(Engine& engine);

}  // namespace vesk

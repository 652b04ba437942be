#pragma once
// The simulated gallery: the picture the user "picks" is told in advance by
// a script or a test (a path, or cancel). A pick asked for before any answer
// is given stays open until one is. Answers are delivered at the start of the
// next frame, never inside the request. Reported on the event bus as kind
// "gallery": "pick requested", "picked PATH", "cancelled".
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/gallery_picker.h"

namespace vesk {

class Engine;

class SimGalleryPicker : public IGalleryPicker {
public:
    explicit SimGalleryPicker(Engine& engine);

    // The next pick returns this path; nothing means the user cancels.
    void QueueAnswer(std::optional<std::string> path);
    void setPermission(GalleryPermission permission) { state_->permission = permission; }
    bool pickOpen() const { return static_cast<bool>(state_->open); }
    int requestCount() const { return state_->requests; }

    GalleryPermission GetImageFromGallery(PickCallback callback, const std::string& title,
                                          const std::string& mime) override;

private:
    // Shared with the frame pump, which the engine keeps for its whole life.
    struct State {
        Engine* engine = nullptr;
        GalleryPermission permission = GalleryPermission::Granted;
        std::deque<std::optional<std::string>> answers;
        PickCallback open;                   // the pick waiting for the user
        std::vector<PickCallback> replaced;  // picks a newer request replaced: they end as cancelled
        bool denied = false;                 // the open pick ends without a path at once
        int requests = 0;
        void Deliver();
    };
    std::shared_ptr<State> state_;
};

}  // namespace vesk

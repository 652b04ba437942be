/*
 * Holds a pick's callback in a shared State until the frame pump's Deliver pairs it with the
 * oldest queued answer.
 */
#include "platform/sim/sim_gallery_picker.h"

#include <utility>

#include "platform/engine/engine.h"

namespace vesk {

SimGalleryPicker::SimGalleryPicker(Engine& engine) : state_(std::make_shared<State>()) {
    state_->engine = &engine;
    // The pump can outlive the picker, so it holds the state weakly and does nothing once the
    // picker is gone.
    std::weak_ptr<State> weak = state_;
    engine.AddFramePump([weak] {
        if (auto state = weak.lock()) state->Deliver();
    });
}

void SimGalleryPicker::QueueAnswer(std::optional<std::string> path) {
    state_->answers.push_back(std::move(path));
}

GalleryPermission SimGalleryPicker::GetImageFromGallery(PickCallback callback, const std::string&, const std::string&) {
    State& s = *state_;
    ++s.requests;
    s.engine->events().Emit("gallery", "pick requested");
    // A new request replaces one still open; that one ends as cancelled.
    if (s.open) s.replaced.push_back(std::exchange(s.open, nullptr));
    s.open = std::move(callback);
    s.denied = s.permission != GalleryPermission::Granted;
    return s.permission;
}

void SimGalleryPicker::State::Deliver() {
    // The list is emptied before any callback runs, so one that requests again does not change the
    // list being walked.
    for (auto& previous : std::exchange(replaced, {})) {
        engine->events().Emit("gallery", "cancelled");
        previous(std::nullopt);
    }
    if (!open) return;
    std::optional<std::string> answer;
    if (!denied) {
        if (answers.empty()) return;  // the user is still choosing
        answer = std::move(answers.front());
        answers.pop_front();
    }
    // Cleared before the call, so a request made inside the callback stays open for a later frame.
    auto callback = std::move(open);
    open = nullptr;
    engine->events().Emit("gallery", answer ? "picked " + *answer : std::string("cancelled"));
    callback(std::move(answer));
}

}  // namespace vesk

/*
 * Play poses the object at once, and Update then advances the clip by the frame's delta time until
 * the normalised time reaches 1, after which the clip is no longer called.
 */
#include "platform/engine/animator.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace vesk {

void Animator::AddState(const std::string& name, float seconds, Clip clip) {
    states_[name] = {std::max(0.0f, seconds), std::move(clip)};
}

void Animator::Play(const std::string& name) {
    auto it = states_.find(name);
    if (it == states_.end()) return;
    current_ = name;
    elapsed_ = 0;
    // A state without length starts at 1, so this single call already shows its last pose.
    time_ = it->second.seconds > 0 ? 0.0f : 1.0f;
    if (it->second.clip) it->second.clip(time_);
}

void Animator::Update() {
    auto it = states_.find(current_);
    if (it == states_.end() || time_ >= 1) return;
    elapsed_ += engine().time().deltaTime();
    // For a 0.5 s state, 0.2 s elapsed gives 0.4; 0.6 s is clamped to 1.
    time_ = it->second.seconds > 0 ? std::min(1.0f, elapsed_ / it->second.seconds) : 1.0f;
    if (it->second.clip) it->second.clip(time_);
}

}  // namespace vesk

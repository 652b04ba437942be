#pragma once
// Named animation states of an object, as an animation controller plays
// them: each state is a clip of a given length that poses the object (or its
// children) for a normalised time 0 ... 1; Play switches to a state and runs
// its clip from the start over the following frames, ending on its last pose.
#include <functional>
#include <map>
#include <string>

#include "platform/engine/component.h"

namespace vesk {

class Animator : public Component {
public:
    using Clip = std::function<void(float normalizedTime)>;

    void AddState(const std::string& name, float seconds, Clip clip);
    bool HasState(const std::string& name) const { return states_.count(name) != 0; }
    // Unknown states are ignored (the current one keeps playing).
    void Play(const std::string& name);
    const std::string& currentState() const { return current_; }
    float normalizedTime() const { return time_; }

protected:
    void Update() override;

private:
    struct State {
        float seconds = 0;
        Clip clip;
    };
    std::map<std::string, State> states_;
    std::string current_;
    float time_ = 1;
    float elapsed_ = 0;
};

}  // namespace vesk

#pragma once
// The frame clock. `time` is scaled (it stands still while timeScale is 0);
// `unscaledTime` follows the real (or virtual) step of every frame.
#include <cstdint>

namespace vesk {

class Time {
public:
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float deltaTime() const { return static_cast<float>(deltaTime_); }
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
    std::int64_t frameCount() const { return frameCount_; }

    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

    // Called by the engine at the start of each frame; the first frame has step 0.
    void BeginFrame(double step) {
        if (started_) {
            ++frameCount_;
            unscaledDelta_ = step;
            deltaTime_ = step * timeScale_;
            unscaledTime_ += step;
            time_ += deltaTime_;
        } else {
            started_ = true;
        }
    }

private:
    double time_ = 0;
    double unscaledTime_ = 0;
    double deltaTime_ = 0;
    double unscaledDelta_ = 0;
    float timeScale_ = 1;
    std::int64_t frameCount_ = 0;
    bool started_ = false;
};

// Waits compare clock values with this tolerance, so that a wait of 3 s at 60
// frames per second ends on frame 180 rather than one frame late.
inline constexpr double kTimeEpsilon = 1e-6;

}  // namespace vesk

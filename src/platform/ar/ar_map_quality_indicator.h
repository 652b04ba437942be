#pragma once
// The map-quality indicator drawn around an anchor while a curator walks
// around it before hosting: a half ring of bars in the horizontal plane
// through the anchor, facing where the curator stood at set-up (or out of the
// wall for a vertical plane). Each frame the current feature-map quality is
// recorded on the bar the camera looks from; once the bars together reach
// the threshold, hosting has enough data. Looking straight down counts as
// the top view and records nothing.
//
// Put it on an object that is a child of the anchor; set it up once with
// DrawIndicator, then feed UpdateQualityState every frame.
#include <array>
#include <vector>

#include "platform/ar/ar_types.h"
#include "platform/engine/component.h"

namespace vesk {

class Camera;
class MeshRenderer;
class Scene;
class SceneObject;

class MapQualityIndicator : public Component {
public:
    static constexpr int kBarCount = 13;  // every 15 degrees over 180
    float Radius = 0.2f;                  // ring radius, metres
    float TopviewThreshold = 15;          // degrees from straight above
    float QualityThreshold = 0.6f;        // mean bar value (insufficient 0, sufficient 0.5, good 1)
    float MaxDistance = 10;               // metres; farther views record nothing

    // Set-up: the tapped plane's alignment and the AR camera.
    void DrawIndicator(PlaneAlignment alignment, Camera* camera);
    // The framework's current feature-map quality estimate.
    void UpdateQualityState(FeatureMapQuality quality);

    bool ReachQualityThreshold() const { return thresholdReached_; }
    bool ReachTopviewAngle() const { return topView_; }
    float qualityScore() const;
    const std::array<float, kBarCount>& bars() const { return bars_; }
    bool drawn() const { return camera_ != nullptr; }

    // Records the current quality for the camera's present position (run
    // every frame; public for tests).
    void Refresh();

protected:
    void Update() override { Refresh(); }

private:
    void BuildVisual();
    void ColourBars();

    Camera* camera_ = nullptr;
    PlaneAlignment alignment_ = PlaneAlignment::None;
    FeatureMapQuality quality_ = FeatureMapQuality::Insufficient;
    std::array<float, kBarCount> bars_{};
    std::vector<MeshRenderer*> barRenderers_;
    bool topView_ = false;
    bool thresholdReached_ = false;
};

// The indicator's template: an object with a MapQualityIndicator.
SceneObject& BuildMapQualityIndicator(Scene& scene, SceneObject* parent);

}  // namespace vesk

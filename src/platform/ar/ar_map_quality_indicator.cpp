/*
 * Draws a half ring of bars around an object and colours each by the best map quality seen from
 * its direction. DrawIndicator has to come first: it stores the camera, clears the scores and
 * turns the object, and until then Refresh returns at once. UpdateQualityState only stores the
 * latest estimate; Refresh credits it to the bar facing the camera, then updates the flags and
 * colours.
 */
#include "platform/ar/ar_map_quality_indicator.h"

#include <cmath>
#include <numeric>

#include "platform/engine/physics.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

namespace vesk {
namespace {
constexpr float kArcDegrees = 180;
// Thirteen bars leave twelve gaps, so the step is 180 / 12 = 15 degrees and both ends of the arc
// carry a bar.
constexpr float kBarStep = kArcDegrees / (MapQualityIndicator::kBarCount - 1);

float Value(FeatureMapQuality q) {
    switch (q) {
        case FeatureMapQuality::Insufficient:
            return 0;
        case FeatureMapQuality::Sufficient:
            return 0.5f;
        case FeatureMapQuality::Good:
            return 1;
    }
    return 0;
}

// Gives the unit heading of a vector in the XZ plane. A near-vertical vector has none, so +Z is
// returned instead of dividing by almost zero.
Vec3 Horizontal(Vec3 v) {
    v.y = 0;
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0, 0, 1);
}
}  // namespace

void MapQualityIndicator::DrawIndicator(PlaneAlignment alignment, Camera* camera) {
    camera_ = camera;
    alignment_ = alignment;
    bars_.fill(0);
    thresholdReached_ = false;
    topView_ = false;
    // The arc faces the curator on floors and tables, and points out of a wall.
    Vec3 centre{0, 0, 1};
    // A plane's normal is its +Y, so the parent's up axis points out of the wall. A vertical plane
    // without a parent falls back to the camera's direction.
    if (alignment == PlaneAlignment::Vertical && gameObject().parent())
        centre = Horizontal(gameObject().parent()->up());
    else if (camera)
        centre = Horizontal(camera->gameObject().position() - gameObject().position());
    gameObject().setRotation(LookRotation(centre, Vec3(0, 1, 0)));
    BuildVisual();
    ColourBars();
}

void MapQualityIndicator::UpdateQualityState(FeatureMapQuality quality) {
    quality_ = quality;
}

// Unseen bars count as 0, so the mean measures coverage as well as quality. At the default
// threshold of 0.6, eight good bars are enough (8 / 13 = 0.615), while thirteen sufficient ones
// (0.5) are not.
float MapQualityIndicator::qualityScore() const {
    return std::accumulate(bars_.begin(), bars_.end(), 0.0f) / static_cast<float>(kBarCount);
}

void MapQualityIndicator::Refresh() {
    if (!camera_ || camera_->destroyed()) return;
    Vec3 v = camera_->gameObject().position() - gameObject().position();
    float d = glm::length(v);
    if (d < 1e-5f) return;
    // Rounding can push the cosine just past 1, where acos would give NaN, hence the clamp.
    float fromAbove = std::acos(std::clamp(v.y / d, -1.0f, 1.0f)) * kRadToDeg;
    topView_ = fromAbove < TopviewThreshold;
    if (!topView_ && d >= 1.5f * Radius && d <= MaxDistance) {
        Vec3 local = glm::inverse(gameObject().rotation()) * Horizontal(v);
        float azimuth = std::atan2(local.x, local.z) * kRadToDeg;  // 0 at the arc's centre
        if (std::abs(azimuth) <= kArcDegrees / 2 + kBarStep / 2) {
            // An azimuth of 40 gives 130 / 15 = 8.67, so bar 9, which stands at 45 degrees. The
            // half step of slack admits 97.5, which rounds to 13 and is clamped to the last bar,
            // 12.
            int index = static_cast<int>(std::lround((azimuth + kArcDegrees / 2) / kBarStep));
            index = std::clamp(index, 0, kBarCount - 1);
            // Keeps the best value, so a poorer estimate from the same side later cannot lower the
            // score.
            bars_[static_cast<std::size_t>(index)] = std::max(bars_[static_cast<std::size_t>(index)], Value(quality_));
        }
    }
    if (qualityScore() >= QualityThreshold) thresholdReached_ = true;
    ColourBars();
}

void MapQualityIndicator::BuildVisual() {
    // A repeated DrawIndicator reuses the ring and bars; as children they turn with the object.
    if (!barRenderers_.empty()) return;
    Scene& s = scene();
    SceneObject& ring = s.CreateObject("QualityRing", &gameObject());
    auto& line = ring.AddComponent<LineRenderer>();
    line.useWorldSpace = false;
    line.width = 0.004f;
    line.color = {1, 1, 1, 0.8f};
    for (int i = 0; i <= 36; ++i) {
        float a = (-90.0f + 5.0f * static_cast<float>(i)) * kDegToRad;
        line.points.push_back({Radius * std::sin(a), 0, Radius * std::cos(a)});
    }
    for (int i = 0; i < kBarCount; ++i) {
        float a = (-90.0f + kBarStep * static_cast<float>(i)) * kDegToRad;
        SceneObject& bar = s.CreateObject("QualityBar" + std::to_string(i), &gameObject());
        bar.localPosition = {Radius * std::sin(a), 0.025f, Radius * std::cos(a)};
        bar.localScale = {0.01f, 0.05f, 0.01f};
        auto& r = bar.AddComponent<MeshRenderer>();
        r.SetPrimitive(PrimitiveType::Box);
        r.shading = Shading::Unlit;
        barRenderers_.push_back(&r);
    }
}

void MapQualityIndicator::ColourBars() {
    for (std::size_t i = 0; i < barRenderers_.size() && i < bars_.size(); ++i) {
        float v = bars_[i];
        barRenderers_[i]->color = v >= 1      ? Vec4(0.2f, 0.85f, 0.3f, 1)
                                  : v >= 0.5f ? Vec4(0.95f, 0.8f, 0.2f, 1)
                                              : Vec4(0.6f, 0.6f, 0.6f, 1);
    }
}

SceneObject& BuildMapQualityIndicator(Scene& scene, SceneObject* parent) {
    SceneObject& o = scene.CreateObject("MapQualityIndicator", parent);
    o.AddComponent<MapQualityIndicator>();
    return o;
}

}  // namespace vesk

/*
 * Keeps a disc of hotspot dots, its turn and a compass needle up to date from one per-frame call.
 * UpdateTimers raises check_location and check_compass, and the drawing methods act on them and
 * lower them again. Because the timers run last, a raised flag is served on the next call. Start
 * has to find the disc, camera and needle first, or UpdateMinimap returns at once.
 */
#include "ar_stories/minimap.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/services/location.h"
#include "platform/ui/ui_rect.h"

namespace vesk {

void Minimap::Start() {
    Scene& s = scene();
    arCamera = s.Find("AR Camera");
    minimap = s.Find("minimap_parent");
    compass = s.Find("compass");
    _minimapActive = minimap != nullptr;
}

void Minimap::UpdateMinimap() {
    // Without its disc, camera or needle the minimap does nothing.
    if (!_minimapActive || !minimap || !arCamera || !compass) return;
    if (check_location) {
        DeleteMinimapDots();
        UpdateMinimapDots();
    }
    UpdateCompass();
    UpdateTimers();
}

void Minimap::UpdateTimers() {
    const float dt = static_cast<float>(engine().time().deltaTime());
    counter += dt;
    if (counter >= gps_update_timer) {
        // Restarting from zero drops any excess time, so a long frame causes one refresh and not
        // several.
        counter = 0;
        check_location = true;
    }
    compass_counter += dt;
    if (compass_counter >= compass_update_timer) {
        compass_counter = 0;
        check_compass = true;
    }
}

void Minimap::DeleteMinimapDots() {
    for (SceneObject* dot : position_dots)
        if (!dot->destroyed()) scene().Destroy(*dot);
    // The list must not keep pointers to destroyed dots, since the next refresh walks it again.
    position_dots.clear();
}

void Minimap::UpdateMinimapDots() {
    const Quat unturn = AngleAxis(-minimap->eulerAngles().y, {0, 1, 0});
    for (SceneObject* hotspot : scene().FindGameObjectsWithTag("hotspot")) {
        Vec3 v = unturn * (hotspot->position() - arCamera->position());
        const float length = glm::length(v);
        if (length <= 0 || !std::isfinite(length)) continue;  // at the camera: no direction
        // Scaled to a fixed length in three dimensions, so a hotspot well above or below the
        // camera lands nearer the centre once its height is dropped.
        const Vec3 p = v / length * kDotRadius;
        if (!position_dot) continue;
        SceneObject& dot = scene().Instantiate(position_dot, minimap);
        // Its local position: east-west to the disc's x axis, north-south (world z) to its y axis.
        if (auto* rect = dot.GetComponent<RectTransform>()) rect->anchoredPosition = {p.x, p.z};
        position_dots.push_back(&dot);
    }
    compass->setRotation(EulerToQuat({0, 0, Compass(engine()).trueHeading()}));
    check_location = false;
}

void Minimap::UpdateCompass() {
    if (check_compass) {
        compass_begin_rot = minimap->eulerAngles().z;
        compass_end_rot = arCamera->eulerAngles().y;
        compass_lerping = true;
        compass_lerp = 0;
        check_compass = false;
    } else if (!compass_lerping) {
        return;
    }
    const float t = std::clamp(compass_lerp, 0.0f, 1.0f);
    const float x = compass_end_rot - compass_begin_rot;
    // Brings the difference into 0 to 360 whatever its sign. From 350 to 10, x is -340 and delta
    // becomes 20, so the disc turns on to 370; from 10 to 350, delta is 340 and then -20.
    float delta = std::clamp(x - std::floor(x / 360) * 360, 0.0f, 360.0f);
    if (delta > 180) delta -= 360;  // the shorter way round
    minimap->setRotation(EulerToQuat({0, 0, compass_begin_rot + delta * t}));
    compass_lerp += static_cast<float>(engine().time().deltaTime());
    if (compass_lerp >= 0.5f) compass_lerping = false;
}

}  // namespace vesk

#pragma once
// The small round map of both AR scenes: a disc ("minimap_parent") that
// turns with the AR camera's yaw, one dot on it per story hotspot (objects
// tagged "hotspot") in the hotspot's direction from the camera, and a
// compass needle ("compass") that points by the device's true heading.
//
// The scenario controller calls UpdateMinimap once a frame. Every 4 seconds
// the dots are drawn anew, each 50 units from the disc's centre whatever
// the distance (world x to the disc's x, world z to its y), and the needle
// is set; every 0.5 seconds the disc starts a half-second turn from its
// angle towards the camera's yaw, the short way round. The turn's fraction
// is the time since it began, so a turn covers about half of the way and the
// disc follows the camera with a smooth lag.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/scene.h"

namespace vesk {

class SceneObject;

class Minimap : public Component {
public:
    static constexpr float kDotRadius = 50;  // disc units from the centre

    Template position_dot;            // set in the scene
    SceneObject* minimap = nullptr;   // the disc, found by name at start
    SceneObject* arCamera = nullptr;  // found by name at start
    bool check_compass = false;
    float compass_begin_rot = 0;  // degrees
    float compass_end_rot = 0;    // degrees
    float compass_lerp = 0;       // seconds since the turn began
    bool compass_lerping = false;
    float compass_counter = 0;          // seconds since the last turn target
    float compass_update_timer = 0.5f;  // seconds between turn targets
    SceneObject* compass = nullptr;     // the needle, found by name at start
    float counter = 0;                  // seconds since the last dot refresh
    float gps_update_timer = 4;         // seconds between dot refreshes
    bool check_location = false;
    std::vector<SceneObject*> position_dots;
    bool _minimapActive = false;

    void UpdateMinimap();
    void DeleteMinimapDots();
    void UpdateMinimapDots();
    void UpdateCompass();
    void UpdateTimers();

protected:
    void Start() override;
};

}  // namespace vesk

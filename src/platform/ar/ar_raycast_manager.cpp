/*
 * Casts rays in session space and returns hits in world space. The screen overload builds a world
 * ray from the camera and hands it to the ray overload, which converts the ray, asks the framework
 * and converts each hit's pose back.
 */
#include "platform/ar/ar_raycast_manager.h"

#include "platform/ar/ar_session_components.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"

namespace vesk {

bool ARRaycastManager::Raycast(Vec2 screenPoint, std::vector<ARRaycastHit>& hits, TrackableType types) const {
    // Cleared before the early returns, so a failed call never leaves earlier hits behind.
    hits.clear();
    Camera* cam = sessionOrigin && sessionOrigin->camera ? sessionOrigin->camera : Camera::main(scene());
    if (!cam) return false;
    return Raycast(cam->ScreenPointToRay(screenPoint), hits, types);
}

bool ARRaycastManager::Raycast(const Ray& worldRay, std::vector<ARRaycastHit>& hits, TrackableType types) const {
    hits.clear();
    IARFramework* ar = ARPlatform(engine());
    if (!ar) return false;
    Ray sessionRay = worldRay;
    if (sessionOrigin) {
        Pose p = sessionOrigin->WorldToSession({worldRay.origin, Quat(1, 0, 0, 0)});
        sessionRay.origin = p.position;
        // A direction is only turned, not moved, so it skips WorldToSession, and it is normalised
        // after the rotation.
        sessionRay.direction =
            glm::normalize(glm::inverse(sessionOrigin->gameObject().rotation()) * worldRay.direction);
    }
    hits = ar->Raycast(sessionRay, types);
    if (sessionOrigin)
        for (ARRaycastHit& h : hits) h.pose = sessionOrigin->SessionToWorld(h.pose);
    return !hits.empty();
}

}  // namespace vesk

/*
 * Mirrors the framework's tracked planes as scene objects. Each SyncPlanes takes one snapshot of
 * the planes, drops entries that are no longer tracked or whose object is gone, then creates
 * missing objects and writes pose and outline to all that remain. The list holds component
 * references that read as null once their plane is destroyed, so lookups and listings check them.
 * Enabling and disabling the manager switches detection in the framework.
 */
#include "platform/ar/ar_plane_manager.h"

#include <algorithm>

#include "platform/ar/ar_session_components.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene_object.h"

namespace vesk {
namespace {
constexpr Vec4 kFloorFill{0.25f, 0.60f, 1.0f, 0.30f};
constexpr Vec4 kWallFill{1.0f, 0.60f, 0.25f, 0.30f};

void ForEachPolygon(SceneObject& o, const std::function<void(PolygonRenderer&)>& fn) {
    std::vector<PolygonRenderer*> all;
    o.GetComponentsInChildren(all, true);
    for (auto* p : all) fn(*p);
}
}  // namespace

Vec3 ARPlane::center() const {
    return gameObject().position();
}
Vec3 ARPlane::normal() const {
    return gameObject().up();
}

// Acts on the polygon renderers present at the time of the call; Apply changes their shape and
// colours but leaves their enabled state alone, so a hidden plane stays hidden through updates.
void ARPlane::SetVisualVisible(bool visible) {
    visualVisible_ = visible;
    ForEachPolygon(gameObject(), [visible](PolygonRenderer& p) { p.setEnabled(visible); });
}

void ARPlane::Apply(const ARPlaneData& data) {
    trackableId = data.id;
    alignment = data.alignment;
    trackingState = data.trackingState;
    boundary = data.boundary;
    size = data.size;
    const bool horizontal = IsHorizontal(alignment);
    ForEachPolygon(gameObject(), [&](PolygonRenderer& p) {
        p.points = boundary;
        p.fillColor = horizontal ? kFloorFill : kWallFill;
        p.outlineColor = Vec4(Vec3(p.fillColor), 0.9f);
    });
}

SceneObject& BuildDefaultPlaneVisual(Scene& scene, SceneObject* parent) {
    SceneObject& o = scene.CreateObject("ARPlane", parent);
    o.AddComponent<PolygonRenderer>();
    return o;
}

void ARPlaneManager::OnEnable() {
    if (IARFramework* ar = ARPlatform(engine())) ar->SetPlaneDetectionEnabled(true);
}

// Only detection stops here; the plane objects are left in place, and a direct SyncPlanes call
// still updates them.
void ARPlaneManager::OnDisable() {
    if (IARFramework* ar = ARPlatform(engine())) ar->SetPlaneDetectionEnabled(false);
}

std::vector<ARPlane*> ARPlaneManager::trackables() const {
    std::vector<ARPlane*> out;
    for (auto& [id, ref] : planes_)
        if (ARPlane* p = ref.get()) out.push_back(p);
    return out;
}

// Null for the invalid id, an unknown id, or a listed plane whose object has been destroyed.
ARPlane* ARPlaneManager::GetPlane(TrackableId id) const {
    if (id == kInvalidTrackableId) return nullptr;
    for (auto& [pid, ref] : planes_)
        if (pid == id) return ref.get();
    return nullptr;
}

ARPlane& ARPlaneManager::CreatePlane(const ARPlaneData& data) {
    // Under the origin, a plane's session pose can be used directly as its local pose. Without an
    // origin the object has no parent, and the session pose serves as its world pose.
    SceneObject* parent = sessionOrigin ? &sessionOrigin->trackablesParent() : nullptr;
    SceneObject& o = planeTemplate ? scene().Instantiate(planeTemplate, parent)
                                   : scene().Instantiate(BuildDefaultPlaneVisual, parent);
    o.setName("ARPlane " + std::to_string(data.id));
    // A template may bring its own ARPlane; one is added only when it does not, as with the
    // default visual.
    ARPlane* plane = o.GetComponent<ARPlane>();
    if (!plane) plane = &o.AddComponent<ARPlane>();
    planes_.emplace_back(data.id, plane);
    return *plane;
}

void ARPlaneManager::SyncPlanes() {
    IARFramework* ar = ARPlatform(engine());
    if (!ar) return;
    std::vector<ARPlaneData> current = ar->planes();
    // Planes the framework no longer tracks (or whose objects are gone) go.
    std::erase_if(planes_, [&](auto& entry) {
        const bool tracked =
            std::any_of(current.begin(), current.end(), [&](const ARPlaneData& d) { return d.id == entry.first; });
        if (!tracked) {
            if (ARPlane* p = entry.second.get()) scene().Destroy(p->gameObject());
            return true;
        }
        // A plane still tracked but with its object destroyed loses its entry here, so the loop
        // below builds a new object for it and lists it last.
        return !entry.second;
    });
    for (const ARPlaneData& d : current) {
        ARPlane* plane = GetPlane(d.id);
        if (!plane) plane = &CreatePlane(d);
        plane->gameObject().localPosition = d.pose.position;
        plane->gameObject().localRotation = d.pose.rotation;
        plane->Apply(d);
    }
}

}  // namespace vesk

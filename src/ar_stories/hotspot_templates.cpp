#include "ar_stories/hotspot_templates.h"

#include <cmath>

#include "ar_stories/ar_object.h"
#include "ar_stories/connection.h"
#include "ar_stories/drag_axis.h"
#include "platform/ar/object_reporter.h"
#include "platform/engine/animator.h"
#include "platform/engine/component_ref.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene_object.h"
#include "platform/services/services.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

// A hotspot keeps about the same size on screen (its scale grows with its
// distance, 0.025 per metre): one hotspot unit is about 21 logical pixels of
// a 960-pixel-high phone screen at a 60-degree field of view. An icon of 3
// units is then about 62 pixels (51 at 70 degrees), large enough to tap;
// the ring leaves room between the icons and around the hub (2 units).
constexpr float kIconSize = 3.0f;
constexpr float kIconRing = 3.6f;      // hotspot units from the centre to an unfolded icon
constexpr float kFoldedScale = 0.01f;  // a folded icon shrinks into the hub
constexpr float kUnfoldSeconds = 0.25f;

TexturePtr Picture(Scene& scene, const std::string& path) {
    IResources* r = scene.engine().services().Get<IResources>();
    return r ? r->LoadPicture(path) : nullptr;
}

Vec3 IconPlace(int i) {
    // Spread over the upper half circle and below, starting on the right.
    const float a = (90.0f - 60.0f * static_cast<float>(i)) * kDegToRad;
    return {kIconRing * std::cos(a), kIconRing * std::sin(a), -0.01f};
}

SceneObject& BuildHotspot(Scene& scene, SceneObject* parent, const std::string& name, const std::string& sprite,
                          Vec4 colour) {
    Scene::BuildScope build(scene);
    SceneObject& root = scene.CreateObject(name, parent);
    root.setTag("hotspot");
    auto& collider = root.AddComponent<SphereCollider>();
    collider.radius = 1.0f;
    auto& look = root.AddComponent<SpriteRenderer>();
    look.sprite = Picture(scene, sprite);
    look.color = colour;
    look.size = {2, 2};
    look.billboard = false;  // the hotspot turns to the camera itself

    SceneObject& items = scene.CreateObject("kg_items", &root);
    for (int i = 0; i < kHotspotIconCount; ++i) {
        SceneObject& icon = scene.CreateObject("kg_icon" + std::to_string(i), &items);
        icon.localScale = Vec3(kFoldedScale);
        auto& s = icon.AddComponent<SpriteRenderer>();
        s.size = {kIconSize, kIconSize};
        s.billboard = false;
        s.drawOnTop = true;  // in front of the story's model, which stands at the hotspot
        auto& box = icon.AddComponent<BoxCollider>();
        box.size = {kIconSize, kIconSize, 0.1f};
        icon.AddComponent<Connection>();
    }
    scene.CreateObject("kg_hub", &items);  // the last child: not an icon

    // The clips pose whatever icons the holder has when they play.
    auto& animator = root.AddComponent<Animator>();
    auto pose = [holder = SceneObjectRef(&items)](float unfolded) {
        SceneObject* h = holder.get();
        if (!h) return;
        for (std::size_t i = 0; i + 1 < h->childCount(); ++i) {
            SceneObject& icon = h->GetChild(i);
            icon.localPosition = IconPlace(static_cast<int>(i)) * unfolded;
            icon.localScale = Vec3(kFoldedScale + (1 - kFoldedScale) * unfolded);
        }
    };
    animator.AddState("show_kg_items", kUnfoldSeconds, [pose](float t) { pose(t); });
    animator.AddState("hide_kg_items", kUnfoldSeconds, [pose](float t) { pose(1 - t); });
    root.AddComponent<ARObject>();
    root.AddComponent<ObjectReporter>();
    return root;
}

SceneObject& Handle(Scene& scene, SceneObject& tool, const std::string& name, Vec3 axis, Vec4 colour) {
    SceneObject& h = scene.CreateObject(name, &tool);
    h.localPosition = axis * 0.12f;
    h.localScale = Vec3(0.02f) + glm::abs(axis) * 0.2f;
    auto& r = h.AddComponent<MeshRenderer>();
    r.SetPrimitive(PrimitiveType::Box);
    r.color = colour;
    r.shading = Shading::Unlit;
    h.AddComponent<BoxCollider>().size = Vec3(1.6f, 1.6f, 1.6f) - glm::abs(axis) * 0.6f;  // easier to hit than to see
    return h;
}

}  // namespace

SceneObject& BuildStoryHotspot(Scene& scene, SceneObject* parent) {
    return BuildHotspot(scene, parent, "StoryHotspot", "hotspots/story_hotspot", {1, 1, 1, 1});
}

SceneObject& BuildPlaceHotspot(Scene& scene, SceneObject* parent) {
    return BuildHotspot(scene, parent, "PlaceHotspot", "hotspots/place_hotspot", {1, 1, 1, 1});
}

SceneObject& BuildNodeToggle(Scene& scene, SceneObject* parent) {
    Scene::BuildScope build(scene);
    SceneObject* holder = parent ? parent : &scene.CreateObject("NodeToggles");
    Toggle& toggle = ui::CreateToggle(scene, *holder, "NodeToggle", "", {0, 0}, {700, kNodeToggleHeight});
    SceneObject& o = toggle.gameObject();
    if (SceneObject* label = o.FindChild("NodeToggleLabel")) {
        label->setName("Label");
        if (auto* text = label->GetComponent<Text>()) text->fontSize = 34;
    }
    if (auto* rect = o.GetComponent<RectTransform>()) {
        rect->anchorMin = rect->anchorMax = {0.5f, 1};
        rect->pivot = {0.5f, 0.5f};
    }
    return o;
}

SceneObject& BuildMoveTool(Scene& scene, SceneObject* parent) {
    Scene::BuildScope build(scene);
    SceneObject& tool = scene.CreateObject("MoveTool", parent);
    Handle(scene, tool, "XAxis", {1, 0, 0}, {0.9f, 0.2f, 0.2f, 1});
    Handle(scene, tool, "YAxis", {0, 1, 0}, {0.2f, 0.85f, 0.3f, 1});
    Handle(scene, tool, "ZAxis", {0, 0, 1}, {0.25f, 0.45f, 0.95f, 1});
    tool.AddComponent<DragAxis>();
    tool.AddComponent<ObjectReporter>();
    return tool;
}

SceneObject& BuildAnchorMarker(Scene& scene, SceneObject* parent) {
    Scene::BuildScope build(scene);
    SceneObject& marker = scene.CreateObject("AnchorMarker", parent);
    SceneObject& hosted = scene.CreateObject("HostedRing", &marker);
    auto& ring = hosted.AddComponent<LineRenderer>();
    ring.useWorldSpace = false;
    ring.loop = true;
    ring.width = 0.006f;
    ring.color = {0.2f, 0.85f, 0.3f, 1};
    for (int i = 0; i < 24; ++i) {
        const float a = 2 * 3.14159265f * static_cast<float>(i) / 24;
        ring.points.push_back({1.5f * std::cos(a), 0.05f, 1.5f * std::sin(a)});  // 6 cm around, in marker units
    }
    hosted.SetActive(false);
    marker.localScale = {0.04f, 0.03f, 0.04f};  // a disc 4 cm across, 6 cm tall
    auto& mesh = marker.AddComponent<MeshRenderer>();
    mesh.SetPrimitive(PrimitiveType::Cylinder);
    mesh.color = {0.95f, 0.75f, 0.2f, 1};
    marker.AddComponent<ObjectReporter>();
    return marker;
}

}  // namespace vesk

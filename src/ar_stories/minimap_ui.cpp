#include "ar_stories/minimap_ui.h"

#include "ar_stories/minimap.h"
#include "platform/engine/scene_object.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;

namespace {
constexpr float kDisc = 136;  // the dots lie 50 units from the centre
constexpr float kTab = 61;    // the needle's tabs, between the dots (50) and the rim (68)

UIImage& Round(Scene& scene, SceneObject& parent, const std::string& name, Vec4 colour, Vec2 position, float size) {
    UIImage& image = CreatePanel(scene, parent, name, colour, position, {size, size});
    image.cornerRadius = size / 2;
    image.raycastTarget = false;
    return image;
}
}  // namespace

SceneObject& BuildMinimapDot(Scene& scene, SceneObject* parent) {
    Scene::BuildScope build(scene);
    SceneObject* holder = parent ? parent : &CreateCanvas(scene, "MinimapDots");
    return Round(scene, *holder, "MinimapDot", {1.0f, 0.78f, 0.25f, 1}, {0, 0}, 14).gameObject();
}

Minimap& BuildMinimap(Scene& scene, SceneObject& canvas, Vec2 offset) {
    SceneObject& root = CreateRect(scene, canvas, "Minimap", {0, 0}, {kDisc + 16, kDisc + 16});
    Pin(root, {1, 1}, {1, 1}, offset);
    Round(scene, root, "MinimapRing", {1, 1, 1, 0.35f}, {0, 0}, kDisc + 12);
    Round(scene, root, "minimap_parent", {0.06f, 0.08f, 0.12f, 0.82f}, {0, 0}, kDisc);
    // The needle: the disc's size, turned about its centre, with a red tab at its
    // north end and a pale one at its south end, both outside the dots' circle.
    SceneObject& needle = CreateRect(scene, root, "compass", {0, 0}, {kDisc, kDisc});
    UIImage& north = CreatePanel(scene, needle, "CompassNorth", {0.92f, 0.30f, 0.28f, 1}, {0, kTab}, {10, 14});
    UIImage& south = CreatePanel(scene, needle, "CompassSouth", {0.85f, 0.87f, 0.92f, 1}, {0, -kTab}, {10, 14});
    north.raycastTarget = south.raycastTarget = false;
    north.cornerRadius = south.cornerRadius = 3;
    Round(scene, root, "MinimapUser", colors::kAccent, {0, 0}, 18);

    auto& minimap = root.AddComponent<Minimap>();
    minimap.position_dot = BuildMinimapDot;
    return minimap;
}

}  // namespace vesk

#include "immersive/immersive_scene.h"

#include <algorithm>
#include <cmath>

#include "immersive/immersive.h"
#include "immersive/qo_pan_camera.h"
#include "platform/engine/physics.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene_object.h"
#include "story_service/strapi_api.h"
#include "story_view/stories_notice.h"
#include "story_view/story_card_ui.h"
#include "story_view/story_detail_panel.h"
#include "story_view/story_detail_panel_ui.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

// Colours of the old town.
constexpr Vec4 kStone{0.78f, 0.74f, 0.66f, 1};
constexpr Vec4 kPaving{0.62f, 0.58f, 0.52f, 1};
constexpr Vec4 kWhite{0.93f, 0.93f, 0.90f, 1};
constexpr Vec4 kSlate{0.18f, 0.19f, 0.22f, 1};
constexpr Vec4 kOchre{0.84f, 0.62f, 0.30f, 1};
constexpr Vec4 kTerracotta{0.72f, 0.36f, 0.24f, 1};
constexpr Vec4 kGreen{0.34f, 0.58f, 0.30f, 1};
constexpr Vec4 kLeaf{0.24f, 0.46f, 0.22f, 1};
constexpr Vec4 kLemon{0.96f, 0.84f, 0.20f, 1};
constexpr Vec4 kTileBlue{0.16f, 0.38f, 0.78f, 1};
constexpr Vec4 kRed{0.80f, 0.22f, 0.18f, 1};
constexpr Vec4 kSea{0.22f, 0.46f, 0.66f, 1};

// One visible part of a place: a primitive at a local position and scale.
SceneObject& Part(Scene& scene, SceneObject& parent, const std::string& name, PrimitiveType shape, Vec3 position,
                  Vec3 scale, Vec4 color) {
    SceneObject& o = scene.CreateObject(name, &parent);
    o.localPosition = position;
    o.localScale = scale;
    auto& mesh = o.AddComponent<MeshRenderer>();
    mesh.SetPrimitive(shape);
    mesh.color = color;
    return o;
}

// A place named after a story: its parts go under it, one box collider
// (in the place's own space) takes the touches for all of them.
SceneObject& Place(Scene& scene, SceneObject& root, const std::string& title, Vec3 position, float yaw,
                   Vec3 colliderCenter, Vec3 colliderSize) {
    SceneObject& place = scene.CreateObject(title, &root);
    place.localPosition = position;
    place.setLocalEulerAngles({0, yaw, 0});
    auto& collider = place.AddComponent<BoxCollider>();
    collider.center = colliderCenter;
    collider.size = colliderSize;
    return place;
}

void BuildTown(Scene& scene) {
    SceneObject& town = scene.CreateObject("Town");

    // The square (60 m by 50 m) and the sea behind the harbour.
    SceneObject& ground = Part(scene, town, "Piazza", PrimitiveType::Plane, {0, 0, 6}, {6, 1, 5}, kPaving);
    auto& floor = ground.AddComponent<BoxCollider>();
    floor.size = {10, 0.02f, 10};
    Part(scene, town, "Sea", PrimitiveType::Plane, {-20, -0.05f, 50}, {6, 1, 4}, kSea);

    {  // Lighthouse on the mole, far left.
        SceneObject& p = Place(scene, town, "Harbour Lighthouse", {-12, 0, 21}, 0, {0, 4.5f, 0}, {2.4f, 9, 2.4f});
        Part(scene, p, "LighthouseTower", PrimitiveType::Cylinder, {0, 3.5f, 0}, {1.6f, 3.5f, 1.6f}, kWhite);
        Part(scene, p, "LighthouseBand", PrimitiveType::Cylinder, {0, 4.5f, 0}, {1.65f, 0.4f, 1.65f}, kRed);
        Part(scene, p, "LighthouseLantern", PrimitiveType::Sphere, {0, 7.6f, 0}, {1.3f, 1.3f, 1.3f}, kLemon);
        Part(scene, p, "LighthouseRoof", PrimitiveType::Cylinder, {0, 8.4f, 0}, {1.4f, 0.3f, 1.4f}, kRed);
    }
    {  // Palazzo, back left.
        SceneObject& p = Place(scene, town, "Palazzo of the Painted Ceilings", {-5.5f, 0, 16}, 0, {0, 3, 0}, {8, 6, 4});
        Part(scene, p, "PalazzoBody", PrimitiveType::Box, {0, 3, 0}, {8, 6, 4}, kOchre);
        Part(scene, p, "PalazzoCornice", PrimitiveType::Box, {0, 6.15f, 0}, {8.4f, 0.3f, 4.4f}, kWhite);
        for (int i = -1; i <= 1; ++i)
            Part(scene, p, "PalazzoWindow", PrimitiveType::Box, {i * 2.4f, 3.6f, -2.02f}, {1, 1.6f, 0.05f}, kSlate);
    }
    {  // Cathedral with its striped front and steps, back centre.
        SceneObject& p = Place(scene, town, "Cathedral Steps", {1.5f, 0, 18}, 0, {0, 4, -0.5f}, {7, 8, 6});
        for (int i = 0; i < 8; ++i)
            Part(scene, p, "CathedralStripe", PrimitiveType::Box, {0, 0.5f + i, 0}, {6, 1, 4}, i % 2 ? kSlate : kWhite);
        Part(scene, p, "CathedralGable", PrimitiveType::Box, {0, 8.4f, 0}, {4, 0.8f, 4}, kWhite);
        for (int i = 0; i < 3; ++i)
            Part(scene, p, "CathedralStep", PrimitiveType::Box, {0, 0.15f + i * 0.3f, -2.5f - (2 - i) * 0.4f},
                 {5, 0.3f, 0.4f + i * 0.01f}, kStone);
    }
    {  // Clock tower beside the cathedral (a draft story: touching it finds nothing).
        SceneObject& p = Place(scene, town, "Clock Tower", {6.5f, 0, 17}, 0, {0, 6, 0}, {2.6f, 12, 2.6f});
        Part(scene, p, "ClockTowerShaft", PrimitiveType::Box, {0, 6, 0}, {2.4f, 12, 2.4f}, kTerracotta);
        Part(scene, p, "ClockFace", PrimitiveType::Cylinder, {0, 10, -1.22f}, {1.6f, 0.02f, 1.6f}, kWhite)
            .setLocalEulerAngles({90, 0, 0});
    }
    {  // Gate of the seven winds, right back.
        SceneObject& p = Place(scene, town, "Gate of the Seven Winds", {9.5f, 0, 12}, -30, {0, 3, 0}, {6, 6, 1.6f});
        Part(scene, p, "GatePillarLeft", PrimitiveType::Box, {-2.2f, 2.5f, 0}, {1.4f, 5, 1.4f}, kStone);
        Part(scene, p, "GatePillarRight", PrimitiveType::Box, {2.2f, 2.5f, 0}, {1.4f, 5, 1.4f}, kStone);
        Part(scene, p, "GateLintel", PrimitiveType::Box, {0, 5.5f, 0}, {6, 1, 1.6f}, kStone);
    }
    {  // Botanical terraces climbing behind the gate.
        SceneObject& p = Place(scene, town, "Botanical Terraces", {9, 0, 25}, -20, {0, 2, 0}, {10, 4, 6});
        for (int i = 0; i < 4; ++i)
            Part(scene, p, "Terrace", PrimitiveType::Box, {0, 0.5f + i, 1.2f * i - 1.8f}, {10, 1, 6 - 1.2f * i},
                 i % 2 ? kGreen : kLeaf);
    }
    {  // Market stalls in the middle of the square.
        SceneObject& p = Place(scene, town, "The Old Market Square", {0, 0, 7}, 0, {0, 1.2f, 0}, {9, 2.4f, 3});
        const Vec4 awnings[] = {kRed, kLemon, kTileBlue, kGreen};
        for (int i = 0; i < 4; ++i) {
            const float x = -3.3f + i * 2.2f;
            Part(scene, p, "MarketStall", PrimitiveType::Box, {x, 0.5f, 0}, {1.8f, 1, 1.2f}, kStone);
            Part(scene, p, "MarketAwning", PrimitiveType::Box, {x, 2.1f, 0}, {2, 0.15f, 1.6f}, awnings[i]);
        }
    }
    {  // The mural on a wall to the left of the square.
        SceneObject& p = Place(scene, town, "Mural of the Fishermen", {-7.5f, 0, 9}, -60, {0, 2, 0}, {8, 4, 0.8f});
        Part(scene, p, "MuralWall", PrimitiveType::Box, {0, 2, 0}, {8, 4, 0.6f}, kStone);
        const Vec4 paint[] = {kSea, kLemon, kRed, kTileBlue};
        for (int i = 0; i < 4; ++i)
            Part(scene, p, "MuralPanel", PrimitiveType::Box, {-2.7f + i * 1.8f, 2, -0.32f}, {1.6f, 3, 0.04f}, paint[i]);
    }
    {  // The spice alley's blue-tiled shop front, to the right.
        SceneObject& p =
            Place(scene, town, "Blue Tiles of the Spice Alley", {7.5f, 0, 7.5f}, 60, {0, 1.75f, 0}, {5, 3.5f, 3});
        Part(scene, p, "SpiceShop", PrimitiveType::Box, {0, 1.75f, 0}, {5, 3.5f, 3}, kWhite);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 5; ++col)
                if ((row + col) % 2 == 0)
                    Part(scene, p, "BlueTile", PrimitiveType::Box, {-2 + col * 1.0f, 0.7f + row * 1.0f, -1.52f},
                         {0.9f, 0.9f, 0.04f}, kTileBlue);
    }
    {  // Three arches of the aqueduct, left front.
        SceneObject& p = Place(scene, town, "Roman Aqueduct Arches", {-5, 0, 1}, -15, {0, 2.5f, 0}, {9, 5, 1.4f});
        for (int i = 0; i < 4; ++i)
            Part(scene, p, "AqueductPier", PrimitiveType::Box, {-4 + i * 2.67f, 2, 0}, {0.9f, 4, 1.2f}, kStone);
        Part(scene, p, "AqueductChannel", PrimitiveType::Box, {0, 4.5f, 0}, {9, 1, 1.2f}, kStone);
    }
    {  // The lemon courtyard, right front.
        SceneObject& p = Place(scene, town, "Lemon Garden Courtyard", {5, 0, 0}, 0, {0, 1.4f, 0}, {6, 2.8f, 6});
        Part(scene, p, "CourtyardLawn", PrimitiveType::Box, {0, 0.1f, 0}, {6, 0.2f, 6}, kGreen);
        const Vec3 trees[] = {{-1.6f, 0, -1.6f}, {1.6f, 0, -1.4f}, {-1.4f, 0, 1.6f}, {1.5f, 0, 1.5f}};
        for (const Vec3& t : trees) {
            Part(scene, p, "LemonTrunk", PrimitiveType::Cylinder, t + Vec3(0, 0.6f, 0), {0.25f, 0.6f, 0.25f},
                 kTerracotta);
            Part(scene, p, "LemonCrown", PrimitiveType::Sphere, t + Vec3(0, 1.8f, 0), {1.6f, 1.6f, 1.6f}, kLeaf);
            Part(scene, p, "Lemon", PrimitiveType::Sphere, t + Vec3(0.5f, 1.7f, -0.6f), {0.3f, 0.3f, 0.3f}, kLemon);
        }
    }
}

// The least height at which a camera pitched `pitch` degrees down, with a
// vertical field of view of `fov` degrees, sees ground at the bottom of its
// view when the ground begins `edgeAhead` metres ahead of it.
float LowestHeightSeeingGround(float pitch, float fov, float edgeAhead) {
    const float lowest = glm::radians(pitch + fov / 2);
    if (lowest >= glm::radians(89.0f) || edgeAhead <= 0) return 0;
    return edgeAhead * std::tan(lowest);
}

}  // namespace

void BuildImmersiveScene(Scene& scene) {
    using namespace ui;
    // The camera looks over the square from its south side. The rig is the
    // object a camera-panning component moves; the camera stays at its origin.
    SceneObject& rig = scene.CreateObject("CameraRig");
    rig.localPosition = {0, 13, -24};
    rig.setLocalEulerAngles({24, 0, 0});
    // Dragging pans the rig over the square, no further than the town reaches,
    // and never so low that the bottom of the view looks past the square's
    // near edge (19 m south of the centre) into the sky under the ground.
    auto& pan = rig.AddComponent<qo_pan_camera>();
    pan.limit_left = -10;
    pan.limit_right = 10;
    pan.limit_bottom = std::max(6.0f, LowestHeightSeeingGround(24, 60, -19.0f - rig.localPosition.z) + 0.5f);
    pan.limit_top = 20;
    SceneObject& cameraObject = scene.CreateObject("Main Camera", &rig);
    cameraObject.setTag("MainCamera");
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.fieldOfView = 60;
    camera.backgroundColor = {0.56f, 0.74f, 0.90f, 1};
    BuildTown(scene);

    SceneObject& canvas = CreateCanvas(scene);
    auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
    SceneObject& controllerObject = scene.CreateObject("Immersive");
    auto& immersive = controllerObject.AddComponent<Immersive>();
    auto& panel = controllerObject.AddComponent<StoryDetailPanel>();
    panel.variant = DetailPanelVariant::Immersive;
    panel.strapiAPI = &strapi;
    immersive.strapiAPI = &strapi;
    immersive.panel = &panel;
    immersive.clickedStoryInfo = BuildStoryCard;
    immersive.canvasContainer = &canvas;

    Button& home = CreateBackButton(scene, canvas, "SwitchToHomeScene");
    home.onClick.AddListener(immersive.lifetime(), [&immersive] { immersive.SwitchToHomeScene(); });
    // Over the square's picture: the palette's scrim keeps the words readable on any part of it.
    UIImage& hintPanel = CreatePanel(scene, canvas, "HintPanel", colors::kScrim, {0, 0}, {620, 100});
    hintPanel.cornerRadius = 20;
    hintPanel.raycastTarget = false;
    Pin(hintPanel.gameObject(), {1, 1}, {1, 1}, {-32, -53});
    CreateLabel(scene, hintPanel.gameObject(), "Hint", "Touch a place to read its story", {0, 0}, {600, 100}, 34,
                TextAlignment::Center);

    // A message with Retry when the stories could not be loaded.
    auto& notice = controllerObject.AddComponent<StoriesNotice>();
    notice.strapiAPI = &strapi;
    notice.reload = [&immersive] { immersive.ReloadStories(); };
    immersive.storiesNotice = &notice;
    BuildStoriesNotice(scene, canvas, notice);

    immersive.infoTab = &BuildStoryDetailPanel(scene, canvas, panel);
}

}  // namespace vesk

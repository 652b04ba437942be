// "RenderCheck": a scene of the desktop program only (load it from a script
// with `load RenderCheck`) that shows every kind of 3D drawing the renderer
// offers, over a camera background, with a UI label on top. A person can
// check the renderer at a glance; the AR scenes use the same components.
#include "render_check_scene.h"

#include <cstdlib>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/render_components.h"
#include "platform/media/video_player.h"
#include "platform/services/services.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

// Plays $VESK_CHECK_VIDEO into a raw image, as a story panel does.
class VideoCheck : public Component {
public:
    // Not owned. Build points it at a component on another object, so that object has to stay
    // alive as long as this one keeps updating.
    RawImage* view = nullptr;
    // Build assigns this after AddComponent returns, so Start must not run before then: an empty
    // url makes it give up.
    std::string url;

protected:
    // Without a factory or a url no player is made, and Update then does nothing for the rest of
    // the scene's life.
    void Start() override {
        auto* factory = engine().services().Get<IVideoPlayerFactory>();
        if (!factory || url.empty()) return;
        player_ = factory->CreatePlayer();
        // Both callbacks are in place before setUrl and Play, so an error raised by either call
        // already reaches the log.
        player_->errorReceived = [this](const std::string& m) { engine().log().Warning("VideoCheck: " + m); };
        player_->prepareCompleted = [this] { engine().log().Info("VideoCheck: prepared"); };
        player_->setUrl(url);
        player_->Play();
    }
    void Update() override {
        if (!player_) return;
        player_->Poll();
        // Fetched again each frame, so the view follows a render target that appears or changes
        // after Start.
        if (view) view->texture = player_->renderTarget();
    }

private:
    // Null until Start succeeds; the callbacks stored in it capture this component, which owns it.
    std::unique_ptr<IVideoPlayer> player_;
};

// A four-sided pyramid as a mesh file would give it.
constexpr const char* kPyramidObj =
    "v -0.5 0 -0.5\nv 0.5 0 -0.5\nv 0.5 0 0.5\nv -0.5 0 0.5\nv 0 1 0\n"
    "f 1 2 3 4\nf 1 5 2\nf 2 5 3\nf 3 5 4\nf 4 5 1\n";

// Returns the new object so that callers can add what the parameters leave out, such as the box's
// rotation or the glass's translucency.
SceneObject& Shape(Scene& scene, const std::string& name, PrimitiveType type, Vec3 pos, Vec3 scale, Vec4 color) {
    SceneObject& o = scene.CreateObject(name);
    o.localPosition = pos;
    o.localScale = scale;
    auto& mr = o.AddComponent<MeshRenderer>();
    mr.SetPrimitive(type);
    mr.color = color;
    return o;
}

void Build(Scene& scene) {
    Engine& engine = scene.engine();
    TexturePtr picture;
    // Without a resource service the picture stays null, and both the camera background and the
    // card receive that null texture.
    if (auto* res = engine.services().Get<IResources>()) picture = res->LoadPicture("backgrounds/background_2");

    SceneObject& cam = scene.CreateObject("Main Camera");
    cam.setTag("MainCamera");
    // The solid shapes have their centres between z -1.0 and 1.6, which is 3.2 to 5.8 units from
    // the camera along z.
    cam.localPosition = {0, 1.6f, -4.2f};
    cam.setEulerAngles({12, 0, 0});
    auto& camera = cam.AddComponent<Camera>();
    camera.fieldOfView = 60;
    cam.AddComponent<CameraBackground>().texture = picture;

    Shape(scene, "Floor", PrimitiveType::Plane, {0, 0, 0}, {0.4f, 1, 0.4f}, {0.30f, 0.34f, 0.40f, 1});
    Shape(scene, "Box", PrimitiveType::Box, {-1.1f, 0.5f, 0.4f}, Vec3(0.9f), {0.90f, 0.45f, 0.30f, 1})
        .setEulerAngles({0, 30, 0});
    Shape(scene, "Sphere", PrimitiveType::Sphere, {0.1f, 0.6f, 0.9f}, Vec3(1.1f), {0.25f, 0.62f, 0.95f, 1});
    Shape(scene, "Cylinder", PrimitiveType::Cylinder, {1.2f, 0.6f, 0.2f}, {0.6f, 0.6f, 0.6f}, {0.40f, 0.80f, 0.50f, 1});
    SceneObject& glass =
        Shape(scene, "Glass", PrimitiveType::Sphere, {0.7f, 0.35f, -0.9f}, Vec3(0.7f), {1, 1, 1, 0.35f});
    // The alpha of 0.35 set through Shape is only a colour; this flag is set separately. At z -0.9
    // the glass is nearer the camera than the box, sphere and cylinder.
    glass.GetComponent<MeshRenderer>()->translucent = true;
    SceneObject& card = Shape(scene, "Card", PrimitiveType::Quad, {-0.3f, 1.9f, 1.6f}, {1.6f, 0.9f, 1}, {1, 1, 1, 1});
    card.GetComponent<MeshRenderer>()->texture = picture;
    card.GetComponent<MeshRenderer>()->shading = Shading::Unlit;

    // A mesh that fails to parse just leaves the pyramid out. Its base lies at y 0 of the model,
    // so position y 0 rests it on the floor, with the tip at 1 * 0.6 = 0.6.
    if (auto pyramid = ParseObjMesh(kPyramidObj); pyramid.mesh) {
        SceneObject& o = scene.CreateObject("Pyramid");
        o.localPosition = {-0.3f, 0, -1.0f};
        o.localScale = Vec3(0.6f);
        auto& mr = o.AddComponent<MeshRenderer>();
        mr.mesh = pyramid.mesh;
        mr.color = {0.95f, 0.80f, 0.30f, 1};
    }

    SceneObject& plane = scene.CreateObject("DetectedPlane");
    // Raised 0.01 above the floor at y 0, since two surfaces at the same height would flicker
    // against each other in the depth test.
    plane.localPosition = {0.2f, 0.01f, -0.2f};
    auto& poly = plane.AddComponent<PolygonRenderer>();
    // The outline bends inward at (0.2, 0.1), so the fill has to cope with a polygon that is not
    // convex.
    poly.points = {{-1.6f, -0.6f}, {-0.4f, -1.2f}, {1.4f, -0.9f}, {1.7f, 0.2f}, {0.2f, 0.1f}, {-1.2f, 0.5f}};
    poly.fillColor = {1, 1, 1, 0.22f};
    poly.outlineColor = {1, 1, 1, 0.9f};
    poly.outlineWidth = 0.02f;

    SceneObject& line = scene.CreateObject("Path");
    auto& lr = line.AddComponent<LineRenderer>();
    // Each point shares its x and z with the box, the sphere and the cylinder in turn; move a
    // shape and its point should move too.
    lr.points = {{-1.1f, 1.2f, 0.4f}, {0.1f, 1.4f, 0.9f}, {1.2f, 1.4f, 0.2f}};
    lr.width = 0.03f;
    lr.color = {1.0f, 0.85f, 0.2f, 1};

    SceneObject& marker = scene.CreateObject("Billboard");
    marker.localPosition = {1.2f, 1.7f, 0.2f};
    auto& sprite = marker.AddComponent<SpriteRenderer>();
    sprite.size = {0.5f, 0.5f};
    sprite.color = {0.95f, 0.35f, 0.45f, 0.9f};

    SceneObject& canvas = ui::CreateCanvas(scene);
    Text& label = ui::CreateLabel(scene, canvas, "Title",
                                  "<b>Render check</b>: meshes, <u>sprites</u>, "
                                  "<color=#FFD23F>lines</color> and planes",
                                  {0, -90}, {1000, 120}, 44);
    auto* rt = label.gameObject().GetComponent<RectTransform>();
    // Equal anchors pin the label to the middle of the top edge, so it keeps its size instead of
    // stretching with the canvas.
    rt->anchorMin = rt->anchorMax = {0.5f, 1};

    // An unset and an empty variable count the same: neither the view nor the player component is
    // created.
    if (const char* video = std::getenv("VESK_CHECK_VIDEO"); video && *video) {
        SceneObject& frame = ui::CreateRect(scene, canvas, "VideoView", {0, 300}, {640, 360});
        auto* frt = frame.GetComponent<RectTransform>();
        frt->anchorMin = frt->anchorMax = {0.5f, 0};
        auto& view = frame.AddComponent<RawImage>();
        auto& check = scene.CreateObject("VideoCheck").AddComponent<VideoCheck>();
        check.view = &view;
        check.url = video;
    }
}

}  // namespace

void RegisterRenderCheckScene(SceneManager& scenes) {
    // The desktop main calls this before its first script step, so a script's first command can
    // already load the scene.
    scenes.Register("RenderCheck", Build);
}

}  // namespace vesk

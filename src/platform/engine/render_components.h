#pragma once
// What the 3D scene draws, as plain components on scene objects. They hold
// data only; a platform renderer (the desktop window) reads them every frame
// under each active Camera: opaque meshes first, then lines, then everything
// translucent from far to near.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/image.h"
#include "platform/engine/math.h"
#include "platform/engine/render_mesh.h"

namespace vesk {

enum class Shading {
    Unlit,  // colour x texture as they are
    Lit,    // a fixed light from above and behind the camera plus ambient light
};

// A mesh in the object's local space.
class MeshRenderer : public Component {
public:
    MeshPtr mesh;
    Vec4 color{1, 1, 1, 1};
    TexturePtr texture;  // null: colour only
    Shading shading = Shading::Lit;
    bool translucent = false;  // blended by colour alpha, drawn after the opaque ones
    bool doubleSided = false;

    void SetPrimitive(PrimitiveType type) { mesh = PrimitiveMesh(type); }
};

// A textured rectangle of `size` metres around the object's position.
// A billboard turns to face the camera (keeping the camera's up); otherwise
// the rectangle lies in the object's XY plane, facing -Z.
class SpriteRenderer : public Component {
public:
    TexturePtr sprite;  // null: a plain rectangle in `color`
    Vec4 color{1, 1, 1, 1};
    Vec2 size{1, 1};
    Vec2 pivot{0.5f, 0.5f};  // which point of the rectangle sits at the object
    bool billboard = true;
    // Keep the picture's aspect ratio: the height follows size.x.
    bool preserveAspect = true;
    // Drawn after the whole scene without a depth test: nothing in the scene
    // hides it (controls in the world that must stay in sight and tappable).
    bool drawOnTop = false;
};

// A polyline of camera-facing ribbons `width` metres wide.
class LineRenderer : public Component {
public:
    std::vector<Vec3> points;
    bool useWorldSpace = true;  // false: points are in the object's local space
    bool loop = false;          // joins the last point to the first
    float width = 0.01f;
    Vec4 color{1, 1, 1, 1};
};

// A flat polygon in the object's local XZ plane (its normal is local +Y), as
// the AR framework reports a detected plane's outline: `points` are (x, z).
// Drawn from both sides, blended, with an optional outline.
class PolygonRenderer : public Component {
public:
    std::vector<Vec2> points;
    Vec4 fillColor{1, 1, 1, 0.25f};
    Vec4 outlineColor{1, 1, 1, 0.8f};
    float outlineWidth = 0.005f;  // metres; 0: no outline
    TexturePtr texture;           // tiled once per metre when set
};

// The picture shown behind everything a camera draws (the AR camera image).
// Sits on the object of the Camera; scaled to cover the screen, keeping its
// aspect ratio. Without a texture the camera clears to its background colour.
class CameraBackground : public Component {
public:
    TexturePtr texture;
    Rect uvRect{0, 0, 1, 1};  // the part of the picture to show; (0, 0) is its bottom-left
};

}  // namespace vesk

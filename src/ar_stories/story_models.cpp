/*
 * Builds the story models out of coloured primitives. Each row of kModels joins an object name, a
 * template slot and a function that adds the parts, and DefaultStoryModels turns each row into a
 * closure stored in its slot. No scene object exists until a template is called; the closure then
 * makes the root and hands it to the parts function. Part positions are local to that root, so the
 * caller can move or scale the whole model through it.
 */
#include "ar_stories/story_models.h"

#include <cmath>

#include "platform/ar/object_reporter.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene_object.h"

namespace vesk {
namespace {

constexpr Vec4 kWood{0.55f, 0.36f, 0.20f, 1};
constexpr Vec4 kDarkWood{0.36f, 0.22f, 0.12f, 1};
constexpr Vec4 kWhite{0.95f, 0.95f, 0.92f, 1};
constexpr Vec4 kMetal{0.25f, 0.27f, 0.30f, 1};
constexpr Vec4 kShell{0.96f, 0.86f, 0.76f, 1};

// One primitive part of a model.
SceneObject& Part(Scene& scene, SceneObject& model, PrimitiveType type, Vec3 position, Vec3 scale, Vec4 colour,
                  Vec3 euler = Vec3(0)) {
    // Parenting to the model makes the position, scale and angles below local ones. The angles are
    // in degrees.
    SceneObject& o = scene.CreateObject(std::string("part_") + PrimitiveName(type), &model);
    o.localPosition = position;
    o.localScale = scale;
    o.setLocalEulerAngles(euler);
    auto& r = o.AddComponent<MeshRenderer>();
    r.SetPrimitive(type);
    r.color = colour;
    // A quad is flat and has no inside, so it is drawn from both sides; the solid shapes do not
    // need that.
    r.doubleSided = type == PrimitiveType::Quad;
    return o;
}

SceneObject& Root(Scene& scene, SceneObject* parent, const char* name) {
    SceneObject& root = scene.CreateObject(name, parent);
    // The reporter sits on the root alone, so a model carries one however many parts it has.
    root.AddComponent<ObjectReporter>();
    return root;
}

// halfX and halfZ are distances from the model's middle to the leg centres. Lifting each box by
// half its height puts its foot at y = 0: a height of 0.45 gives a centre at 0.225.
void Legs(Scene& scene, SceneObject& m, float halfX, float halfZ, float height, Vec4 colour) {
    for (float x : {-halfX, halfX})
        for (float z : {-halfZ, halfZ})
            Part(scene, m, PrimitiveType::Box, {x, height / 2, z}, {0.08f, height, 0.08f}, colour);
}

// A ring of small spheres in the XZ plane (a torus made of beads).
void Ring(Scene& scene, SceneObject& m, Vec3 centre, float radius, float bead, int count, Vec4 colour,
          Vec3 euler = Vec3(0)) {
    // The beads get an object of their own so that one rotation tilts the whole circle, while
    // their positions stay simple points in its local XZ plane.
    SceneObject& ring = scene.CreateObject("ring", &m);
    ring.localPosition = centre;
    ring.setLocalEulerAngles(euler);
    for (int i = 0; i < count; ++i) {
        // Dividing by count, not count - 1, keeps the last bead off the first: ten beads stand 36
        // degrees apart, from 0 to 324. With a count of zero the loop body, and so the division,
        // never runs.
        const float a = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(count);
        Part(scene, ring, PrimitiveType::Sphere, {radius * std::cos(a), 0, radius * std::sin(a)}, Vec3(bead), colour);
    }
}

void Boat(Scene& s, SceneObject& m) {
    Part(s, m, PrimitiveType::Box, {0, 0.2f, 0}, {0.8f, 0.4f, 2.0f}, {0.15f, 0.30f, 0.60f, 1});
    Part(s, m, PrimitiveType::Box, {0, 0.55f, -0.4f}, {0.5f, 0.3f, 0.6f}, kWhite);
    Part(s, m, PrimitiveType::Cylinder, {0, 1.1f, 0.3f}, {0.05f, 0.7f, 0.05f}, kDarkWood);
    Part(s, m, PrimitiveType::Quad, {0, 1.2f, 0.6f}, {0.02f, 1.0f, 0.6f}, kWhite, {0, 90, 0});
}

void Bench(Scene& s, SceneObject& m) {
    Part(s, m, PrimitiveType::Box, {0, 0.45f, 0}, {2.0f, 0.08f, 0.5f}, kWood);
    Part(s, m, PrimitiveType::Box, {0, 0.85f, 0.22f}, {2.0f, 0.4f, 0.06f}, kWood);
    // The legs end at 0.45, the middle of the seat board, so their tops are buried in it and no
    // gap shows.
    Legs(s, m, 0.9f, 0.2f, 0.45f, kMetal);
}

void Chair(Scene& s, SceneObject& m) {
    Part(s, m, PrimitiveType::Box, {0, 0.5f, 0}, {0.8f, 0.08f, 0.8f}, kWood);
    // Half the thickness, 0.04, added to 0.36 gives 0.40, which is flush with the rear edge of the
    // 0.8 deep seat.
    Part(s, m, PrimitiveType::Box, {0, 1.0f, 0.36f}, {0.8f, 0.9f, 0.08f}, kWood);
    Legs(s, m, 0.35f, 0.35f, 0.5f, kDarkWood);
}

void Note(Scene& s, SceneObject& m) {
    Part(s, m, PrimitiveType::Box, {0, 0.01f, 0}, {0.8f, 0.02f, 1.0f}, {0.98f, 0.92f, 0.45f, 1});
    // Four written lines at z = 0.3, 0.1, -0.1 and -0.3. Their undersides lie at 0.0225, just
    // above the sheet's top at 0.02, so the paper does not hide them.
    for (int i = 0; i < 4; ++i)
        Part(s, m, PrimitiveType::Box, {0, 0.025f, 0.3f - 0.2f * static_cast<float>(i)}, {0.6f, 0.005f, 0.03f},
             {0.3f, 0.35f, 0.6f, 1});
}

void Canoe(Scene& s, SceneObject& m) {
    Part(s, m, PrimitiveType::Sphere, {0, 0.2f, 0}, {0.6f, 0.35f, 2.6f}, {0.80f, 0.30f, 0.15f, 1});
    Part(s, m, PrimitiveType::Cylinder, {0.4f, 0.4f, 0}, {0.04f, 0.6f, 0.04f}, kWood, {60, 0, 20});
    // The blade repeats the shaft's angles so that the two stay aligned; change them together.
    Part(s, m, PrimitiveType::Box, {0.55f, 0.85f, 0.45f}, {0.15f, 0.02f, 0.3f}, kWood, {60, 0, 20});
}

void LongSeashell(Scene& s, SceneObject& m) {
    for (int i = 0; i < 7; ++i) {
        // Seven spheres need a divisor of six for t to run from 0 to 1. Along z they go from -0.8
        // to 0.8 while the scale shrinks from 0.55 to 0.10, and the sine shifts them sideways by
        // at most 0.05.
        const float t = static_cast<float>(i) / 6.0f;
        Part(s, m, PrimitiveType::Sphere, {0.05f * std::sin(6 * t), 0.25f, -0.8f + 1.6f * t}, Vec3(0.55f - 0.45f * t),
             kShell);
    }
}

void Coffee(Scene& s, SceneObject& m) {
    Part(s, m, PrimitiveType::Cylinder, {0, 0.02f, 0}, {1.0f, 0.02f, 1.0f}, kWhite);
    Part(s, m, PrimitiveType::Cylinder, {0, 0.3f, 0}, {0.6f, 0.28f, 0.6f}, kWhite);
    Part(s, m, PrimitiveType::Cylinder, {0, 0.57f, 0}, {0.55f, 0.01f, 0.55f}, {0.30f, 0.18f, 0.10f, 1});
    // Turning the ring 90 degrees about X stands it upright as a handle. Its centre line spans x
    // from 0.26 to 0.50, so the inner beads sink into the cup wall at 0.30.
    Ring(s, m, {0.38f, 0.32f, 0}, 0.12f, 0.06f, 10, kWhite, {90, 0, 0});
}

void Painting(Scene& s, SceneObject& m) {
    Part(s, m, PrimitiveType::Box, {0, 0.7f, 0}, {1.4f, 1.0f, 0.06f}, {0.80f, 0.62f, 0.20f, 1});
    // The frame's front face is at z = -0.03, so the picture sits 0.005 before it and the sun a
    // little further out; equal depths would make the surfaces fight.
    Part(s, m, PrimitiveType::Quad, {0, 0.7f, -0.035f}, {1.2f, 0.8f, 1}, {0.25f, 0.55f, 0.75f, 1});
    Part(s, m, PrimitiveType::Sphere, {0.3f, 0.85f, -0.04f}, {0.2f, 0.2f, 0.01f}, {0.98f, 0.85f, 0.3f, 1});
}

void Donut(Scene& s, SceneObject& m) {
    // Neighbouring beads are about 0.18 apart but 0.38 wide, so they merge into one body and still
    // leave a hole of radius 0.26.
    Ring(s, m, {0, 0.2f, 0}, 0.45f, 0.38f, 16, {0.93f, 0.55f, 0.70f, 1});
}

void Seashell(Scene& s, SceneObject& m) {
    for (int i = 0; i < 7; ++i) {
        // The ribs fan from -60 to 60 degrees in steps of 20. The sine and cosine need radians but
        // the rotation takes degrees; using the same angle for both makes each rib point away from
        // the origin.
        const float a = -60.0f + 20.0f * static_cast<float>(i);
        Part(s, m, PrimitiveType::Box, {0.35f * std::sin(a * kDegToRad), 0.12f, 0.35f * std::cos(a * kDegToRad)},
             {0.12f, 0.1f, 0.8f}, kShell, {0, a, 0});
    }
    // Covers the place near the origin where the inner ends of the ribs meet.
    Part(s, m, PrimitiveType::Sphere, {0, 0.1f, -0.05f}, {0.3f, 0.2f, 0.3f}, kShell);
}

void Postcards(Scene& s, SceneObject& m) {
    const Vec4 colours[] = {{0.9f, 0.4f, 0.3f, 1}, {0.3f, 0.6f, 0.9f, 1}, {0.4f, 0.8f, 0.4f, 1}};
    // Each card lies 0.03 higher than the one before and is 0.02 thick, which leaves 0.01 between
    // them. The turns are -12, 0 and 12 degrees.
    for (int i = 0; i < 3; ++i)
        Part(s, m, PrimitiveType::Box, {0.05f * static_cast<float>(i), 0.02f + 0.03f * static_cast<float>(i), 0},
             {1.0f, 0.02f, 0.7f}, colours[i], {0, 12.0f * static_cast<float>(i) - 12, 0});
}

void Cup(Scene& s, SceneObject& m) {
    Part(s, m, PrimitiveType::Cylinder, {0, 0.45f, 0}, {0.7f, 0.45f, 0.7f}, {0.20f, 0.45f, 0.75f, 1});
    Ring(s, m, {0.45f, 0.5f, 0}, 0.18f, 0.08f, 12, {0.20f, 0.45f, 0.75f, 1}, {90, 0, 0});
}

void Binoculars(Scene& s, SceneObject& m) {
    for (float x : {-0.3f, 0.3f}) {
        Part(s, m, PrimitiveType::Cylinder, {x, 0.25f, 0}, {0.4f, 0.45f, 0.4f}, kMetal, {90, 0, 0});
        Part(s, m, PrimitiveType::Cylinder, {x, 0.25f, 0.48f}, {0.46f, 0.05f, 0.46f}, {0.1f, 0.1f, 0.12f, 1},
             {90, 0, 0});
    }
    // The tubes' inner edges are at x = -0.1 and 0.1; a bridge 0.3 wide reaches 0.05 into each.
    Part(s, m, PrimitiveType::Box, {0, 0.25f, 0}, {0.3f, 0.15f, 0.3f}, kMetal);
}

// The models: the object each is built under (named for the scripts and the
// tests), the template slot it fills, and its parts.
struct ModelSpec {
    const char* name;
    // A pointer to member lets a single loop fill differently named slots. A slot without a row
    // keeps its default value.
    Template StoryModelTemplates::*slot;
    void (*parts)(Scene&, SceneObject&);
};
constexpr ModelSpec kModels[] = {
    {"BoatModel", &StoryModelTemplates::boat, Boat},
    {"BenchModel", &StoryModelTemplates::bench, Bench},
    {"ChairModel", &StoryModelTemplates::chair, Chair},
    {"NoteModel", &StoryModelTemplates::note, Note},
    {"CanoeModel", &StoryModelTemplates::canoe, Canoe},
    {"LongSeashellModel", &StoryModelTemplates::longSeashell, LongSeashell},
    {"CoffeeModel", &StoryModelTemplates::coffee, Coffee},
    {"PaintingModel", &StoryModelTemplates::painting, Painting},
    {"DonutModel", &StoryModelTemplates::donut, Donut},
    {"SeashellModel", &StoryModelTemplates::seashell, Seashell},
    {"PostcardsModel", &StoryModelTemplates::postcards, Postcards},
    {"CupModel", &StoryModelTemplates::cup, Cup},
    {"BinocularsModel", &StoryModelTemplates::binoculars, Binoculars},
};

}  // namespace

StoryModelTemplates DefaultStoryModels() {
    StoryModelTemplates t;
    for (const ModelSpec& spec : kModels) {
        // The row is captured by value, so a template can be copied and called long after this
        // function has returned.
        t.*spec.slot = [spec](Scene& scene, SceneObject* parent) -> SceneObject& {
            // Opened before the root is created and closed when the closure returns, so it spans
            // the building of the whole model.
            Scene::BuildScope build(scene);
            SceneObject& model = Root(scene, parent, spec.name);
            spec.parts(scene, model);
            return model;
        };
    }
    return t;
}

}  // namespace vesk

// The geometry conventions every formula of the app relies on, against known values.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"

namespace vesk {
namespace {

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(MathConventions, AxesAndTurns) {
    struct Case {
        Vec3 euler;
        Vec3 forward;
        Vec3 up;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},  // positive yaw takes +Z towards +X
        {{0, -90, 0}, {-1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // positive pitch looks down
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},  // positive roll tips up towards -X
        {{30, 90, 0}, {0.8660254f, -0.5f, 0}, {0.5f, 0.8660254f, 0}},
    };
    // The last row combines two turns: a pitch of 30 tips forward to (0, -0.5, 0.866), then a yaw
    // of 90 carries its z part over to x.
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        Quat q = EulerToQuat(c.euler);
        ExpectVec(Forward(q), c.forward);
        ExpectVec(Up(q), c.up);
    }
}

TEST(MathConventions, EulerOrderIsZThenXThenY) {
    Vec3 e{20, 40, 60};
    // A quaternion product applies its rightmost factor first, so this is roll, then pitch, then
    // yaw.
    Quat expected = AngleAxis(40, {0, 1, 0}) * AngleAxis(20, {1, 0, 0}) * AngleAxis(60, {0, 0, 1});
    Quat q = EulerToQuat(e);
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.0f, 1e-6f);
}

TEST(MathConventions, EulerReadBackLiesIn0To360) {
    Vec3 cases[] = {{10, 20, 30}, {-10, -20, -30}, {80, 270, 5}, {0, 359, 0}, {350, 180, 90}};
    for (auto& e : cases) {
        Vec3 back = QuatToEuler(EulerToQuat(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0);
            // The range is half open: a full turn has to read back as 0, not 360.
            EXPECT_LT(back[i], 360);
        }
        // The same rotation, whatever angles came back.
        EXPECT_NEAR(std::abs(glm::dot(EulerToQuat(back), EulerToQuat(e))), 1.0f, 1e-5f);
    }
    // Pitch is within 90 degrees of level here, so the same angles come back, each raised by 360:
    // -10 becomes 350.
    Vec3 plain = QuatToEuler(EulerToQuat({-10, -20, -30}));
    ExpectVec(plain, {350, 340, 330}, 1e-3f);
    // Looking straight down folds the roll into the yaw.
    Vec3 down = QuatToEuler(EulerToQuat({90, 30, 0}));
    ExpectVec(down, {90, 30, 0}, 1e-2f);
}

TEST(MathConventions, LookRotationAndAngles) {
    // The direction passed in need not be of unit length.
    ExpectVec(Forward(LookRotation({1, 0, 1})), glm::normalize(Vec3(1, 0, 1)));
    EXPECT_NEAR(QuatToEuler(LookRotation({1, 0, 0})).y, 90, 1e-4f);
    // Facing -Z is half a turn about the vertical, so right becomes -X.
    ExpectVec(Right(LookRotation({0, 0, -1})), {-1, 0, 0});
    // The result is the signed short way from the first angle to the second: 350 to 10 crosses
    // zero and gives 20, not -340.
    EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(Repeat360(-90), 270);
}

TEST(MathConventions, TransformsComposeTranslationRotationScale) {
    Engine engine;
    engine.scenes().Register("S", [](Scene&) {});
    // A scene has to be loaded before activeScene() is dereferenced.
    engine.scenes().LoadNow("S");
    Scene& s = *engine.activeScene();
    auto& parent = s.CreateObject("p");
    parent.localPosition = {10, 0, 0};
    parent.setLocalEulerAngles({0, 90, 0});
    parent.localScale = {2, 2, 2};
    auto& child = s.CreateObject("c", &parent);
    child.localPosition = {0, 0, 1};  // one unit forward of the parent, scaled by 2
    // Scale comes first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), the yaw of
    // 90 turns that to (2, 0, 0), and the parent's position brings it to (12, 0, 0).
    ExpectVec(child.position(), {12, 0, 0});
    ExpectVec(child.forward(), {1, 0, 0});

    // Re-parenting keeps the world pose.
    auto& other = s.CreateObject("o");
    other.localPosition = {0, 5, 0};
    child.SetParent(&other, true);
    ExpectVec(child.position(), {12, 0, 0});
    // The new parent is only moved, neither turned nor scaled, so the local position is the world
    // one less (0, 5, 0).
    ExpectVec(child.localPosition, {12, -5, 0});
    // The old parent's yaw now has to be in the child's own rotation, or it would face +Z again.
    ExpectVec(child.forward(), {1, 0, 0});
}

TEST(MathConventions, ScreenPointRaysAndColliders) {
    Engine engine({1000, 2000});
    engine.scenes().Register("S", [](Scene&) {});
    engine.scenes().LoadNow("S");
    Scene& s = *engine.activeScene();
    auto& camObj = s.CreateObject("AR Camera");
    camObj.setTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    Ray centre = cam.ScreenPointToRay({500, 1000});
    ExpectVec(centre.direction, {0, 0, 1});
    // Screen origin is bottom-left: the top edge looks up by half the field of view.
    Ray top = cam.ScreenPointToRay({500, 2000});
    // The direction has unit length, so the arcsine of its y is its elevation; 30 degrees means a
    // vertical field of view of 60.
    EXPECT_NEAR(glm::degrees(std::asin(top.direction.y)), 30, 1e-3f);
    // x and y come back in pixels, and z is the distance ahead of the camera.
    Vec3 sp = cam.WorldToScreenPoint({0, 0, 5});
    EXPECT_NEAR(sp.x, 500, 1e-3f);
    EXPECT_NEAR(sp.y, 1000, 1e-3f);
    EXPECT_NEAR(sp.z, 5, 1e-5f);

    auto& near = s.CreateObject("near");
    near.localPosition = {0, 0, 3};
    // The box keeps its default size: the hit expected at 2.5 with its centre at 3 puts the front
    // face half a unit nearer.
    near.AddComponent<BoxCollider>();
    auto& far = s.CreateObject("far");
    far.localPosition = {0, 0, 8};
    far.AddComponent<SphereCollider>().radius = 1;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(s, centre, hit));
    EXPECT_EQ(hit.object(), &near);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    // Inactive objects do not take part in raycasts, so the same ray now reaches the sphere, at 8
    // less its radius of 1.
    near.SetActive(false);
    ASSERT_TRUE(Physics::Raycast(s, centre, hit));
    EXPECT_EQ(hit.object(), &far);
    EXPECT_NEAR(hit.distance, 7, 1e-4f);
    // The bottom-left corner's ray leaves 30 degrees or so downwards and passes well clear of the
    // sphere, the only collider still active.
    EXPECT_FALSE(Physics::Raycast(s, cam.ScreenPointToRay({0, 0}), hit));
}

}  // namespace
}  // namespace vesk

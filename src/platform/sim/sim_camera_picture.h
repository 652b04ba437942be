#pragma once
// The simulated camera's picture: the sky (lighter towards the horizon),
// ground haze below the horizon, and the world's planes with a 25 cm
// checker, darker with distance. Every pixel is one ray from the camera,
// the nearest plane it meets within 100 m deciding its colour.
//
// RenderSimCameraPicture makes it quickly: what each pixel's ray has in
// common with its row and with each plane is worked out once, eight pixels
// go through the rest together where the processor can, and a plane no ray
// of the eight meets in front of the camera is passed over. Each value is
// still computed with the same operations in the same order as by the plain
// ray caster, RenderSimCameraPictureReference, so the two pictures are the
// same to the byte (sim_camera_picture_test). A large picture is shared out
// in bands of rows to the idle threads of a worker pool, the calling thread
// taking bands too; rows do not depend on one another, so the picture is the
// same however the bands fall.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/ar/ar_types.h"
#include "platform/engine/image.h"
#include "platform/engine/math.h"

namespace vesk {

struct SimPicturePlane {
    Pose pose;                         // +Y the normal, the outline in the pose's XZ plane
    const std::vector<Vec2>* polygon;  // outline, (x, z) in the plane's frame
    Vec3 colour{0.6f};
};

struct SimPictureView {
    Pose camera;
    float fieldOfView = 60;  // vertical, degrees
};

class WorkerPool;

// width x height RGBA pixels (at least 1 x 1), rows top down. `helpers`
// (optional): a pool whose idle workers help with a large picture.
Image RenderSimCameraPicture(const SimPictureView& view, std::span<const SimPicturePlane> planes, int width, int height,
                             WorkerPool* helpers = nullptr);
// The same into `rgba` (width x height x 4 bytes, width and height at least
// 1), rows top down or, with `bottomUp`, bottom up.
void RenderSimCameraPictureInto(const SimPictureView& view, std::span<const SimPicturePlane> planes, int width,
                                int height, std::span<std::uint8_t> rgba, bool bottomUp, WorkerPool* helpers);
Image RenderSimCameraPictureReference(const SimPictureView& view, std::span<const SimPicturePlane> planes, int width,
                                      int height);

// Whether p lies inside the polygon (even-odd rule).
bool InsideSimPolygon(const std::vector<Vec2>& polygon, Vec2 p);

}  // namespace vesk

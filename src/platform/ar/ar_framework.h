#pragma once
// The AR framework as the platform offers it: the session, the tracked
// camera and its CPU image, plane detection, raycasts and local anchors. A
// phone port implements this on the device's AR framework; `sim` implements it
// on a scripted world. Scenes do not call it directly: the AR components of
// ar_components.h (session origin, plane, raycast and anchor managers) turn
// it into scene objects, as the AR framework's engine integration would.
//
// Everything is polled on the frame loop; the implementation advances its own
// state at the start of every frame (a frame pump), never from other threads.
// Poses are in session space.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/ar/ar_types.h"
#include "platform/engine/image.h"
#include "platform/engine/math.h"

namespace vesk {

// A detected plane. Its pose is its centre; the plane's normal is the pose's
// +Y and its outline lies in the pose's XZ plane.
struct ARPlaneData {
    TrackableId id = kInvalidTrackableId;
    PlaneAlignment alignment = PlaneAlignment::None;
    TrackingState trackingState = TrackingState::None;
    Pose pose;
    std::vector<Vec2> boundary;  // outline, (x, z) in the plane's frame
    Vec2 size{0};                // extent of the outline's bounding rectangle (x, z)
};

struct ARAnchorData {
    TrackableId id = kInvalidTrackableId;
    Pose pose;
    TrackingState trackingState = TrackingState::None;
    TrackableId attachedPlane = kInvalidTrackableId;  // none for a free anchor
};

// How a CPU image is turned into RGBA: the whole image (or a part), at its
// size (or scaled), optionally mirrored.
struct CpuImageConversion {
    int inputX = 0, inputY = 0, inputWidth = 0, inputHeight = 0;  // 0 width/height: the whole image
    int outputWidth = 0, outputHeight = 0;                        // 0: the input's size
    bool mirrorX = false;
    bool mirrorY = false;  // reverses the row order
};

// A conversion resolved against an image: the input rectangle and the output
// size, every zero replaced by what it stands for.
struct CpuImageRegion {
    int x = 0, y = 0, inputWidth = 0, inputHeight = 0, outputWidth = 0, outputHeight = 0;
};
// The region `c` asks of a width x height image; nullopt when it does not fit
// the image, the output is over 8192 pixels a side, or `destinationSize`
// bytes cannot hold the output's RGBA.
std::optional<CpuImageRegion> ResolveCpuImageConversion(const CpuImageConversion& c, int width, int height,
                                                        std::size_t destinationSize);
// Copies the region of an RGBA image `sourceWidth` pixels wide into
// `destination` (scaled by nearest pixel, mirrored as `c` says). The region
// comes from ResolveCpuImageConversion for this image and destination.
void CopyCpuImageRegion(std::span<const std::uint8_t> source, int sourceWidth, const CpuImageRegion& region,
                        const CpuImageConversion& c, std::span<std::uint8_t> destination);

// One camera frame on the CPU. Rows run from the top of the camera's picture
// down, in the camera sensor's orientation (not turned to the screen).
class IARCameraImage {
public:
    virtual ~IARCameraImage() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual double timestamp() const = 0;  // seconds of the session clock
    // Writes outputWidth x outputHeight RGBA pixels, 4 bytes each, row after
    // row into `destination`. False (nothing written) when the parameters
    // do not fit the image or the buffer is too small.
    virtual bool ConvertToRgba(const CpuImageConversion& conversion, std::span<std::uint8_t> destination) const = 0;
};

// A CPU image handle, released by Dispose (or when it goes away). An
// acquired image may be handed to another thread and converted there (one
// thread at a time), as the camera keeps it until it is released.
class ARCpuImage {
public:
    ARCpuImage() = default;
    explicit ARCpuImage(std::unique_ptr<IARCameraImage> image) : image_(std::move(image)) {}
    bool valid() const { return image_ != nullptr; }
    int width() const { return image_ ? image_->width() : 0; }
    int height() const { return image_ ? image_->height() : 0; }
    double timestamp() const { return image_ ? image_->timestamp() : 0; }
    bool Convert(const CpuImageConversion& conversion, std::span<std::uint8_t> destination) const {
        return image_ && image_->ConvertToRgba(conversion, destination);
    }
    // The whole image as RGBA. Without mirroring its first row is the top of
    // the camera's picture (our Image order, upright); mirrorY gives the
    // bottom-up row order of APIs whose textures start at the bottom.
    std::optional<Image> ToImage(bool mirrorY = false) const;
    void Dispose() { image_.reset(); }

private:
    std::unique_ptr<IARCameraImage> image_;
};

class IARFramework {
public:
    virtual ~IARFramework() = default;

    // --- session ---
    virtual ARSessionState sessionState() const = 0;
    virtual TrackingState trackingState() const = 0;  // of the camera

    // --- camera ---
    virtual Pose cameraPose() const = 0;
    virtual float cameraFieldOfView() const = 0;  // vertical, degrees, of the view the app shows
    // The latest camera frame; false when there is none (not tracking, no camera).
    virtual bool TryAcquireLatestCpuImage(ARCpuImage& image) = 0;

    // --- planes ---
    // While detection is off, no new plane is found; tracked planes stay.
    virtual void SetPlaneDetectionEnabled(bool enabled) = 0;
    virtual bool planeDetectionEnabled() const = 0;
    virtual std::vector<ARPlaneData> planes() const = 0;  // the tracked ones, in the order found
    virtual std::optional<ARPlaneData> GetPlane(TrackableId id) const = 0;

    // --- raycasts ---
    // Every hit of the ray (session space) with trackables of the given kinds,
    // nearest first; one hit per plane, of the most exact kind asked for.
    virtual std::vector<ARRaycastHit> Raycast(const Ray& ray, TrackableType types) const = 0;

    // --- local anchors ---
    // kInvalidTrackableId when no anchor can be made (not tracking, unknown plane).
    virtual TrackableId AddAnchor(const Pose& pose) = 0;
    virtual TrackableId AttachAnchor(TrackableId plane, const Pose& pose) = 0;
    virtual bool RemoveAnchor(TrackableId anchor) = 0;
    // Any anchor: local, resolved from the cloud or geospatial.
    virtual std::optional<ARAnchorData> GetAnchor(TrackableId anchor) const = 0;
};

}  // namespace vesk

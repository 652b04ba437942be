#pragma once
// What takes a local anchor to host as a cloud anchor next: the capture
// scene's cloud-anchor component. The tap-to-place component hands its
// anchor over through this, so the shared AR-scene layer does not depend on
// the capture scene.
namespace vesk {

class ARAnchor;

class AnchorHostQueue {
public:
    // Remembers `anchor` (null when none could be made) as the one to host.
    virtual void QueueAnchor(ARAnchor* anchor) = 0;

protected:
    ~AnchorHostQueue() = default;
};

}  // namespace vesk

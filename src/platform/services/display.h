#pragma once
// The screen as the app controls it: which orientations it may turn to by
// itself, the orientation it is held in, and the frame rate the app asks
// for. A phone applies them to its activity and its display; the simulated
// phone records them; the desktop keeps its portrait window and caps its
// frame loop at the asked rate. Scenes reach it through Display(engine),
// which is null on a platform without one.
#include <array>
#include <string>

namespace vesk {

class Engine;
class EventBus;

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };
// "Portrait", "PortraitUpsideDown", "LandscapeLeft", "LandscapeRight", "AutoRotation".
const char* ToString(ScreenOrientation orientation);

class IDisplay {
public:
    virtual ~IDisplay() = default;
    // Whether the screen may turn to `orientation` by itself (while held in AutoRotation).
    virtual void SetAutorotation(ScreenOrientation orientation, bool allowed) = 0;
    virtual bool autorotation(ScreenOrientation orientation) const = 0;
    virtual void SetOrientation(ScreenOrientation orientation) = 0;
    virtual ScreenOrientation orientation() const = 0;
    // Frames per second the app asks for; 0 or less: the platform's own rate.
    virtual void SetTargetFrameRate(int framesPerSecond) = 0;
    virtual int targetFrameRate() const = 0;
};

// Keeps what the app asked for and reports each change on the event bus
// ("display" lines: "orientation Portrait", "autorotation LandscapeLeft off",
// "frame rate 60"). The backends build on it.
class RecordedDisplay : public IDisplay {
public:
    explicit RecordedDisplay(EventBus* events) : events_(events) {}
    void SetAutorotation(ScreenOrientation orientation, bool allowed) override;
    bool autorotation(ScreenOrientation orientation) const override;
    void SetOrientation(ScreenOrientation orientation) override;
    ScreenOrientation orientation() const override { return orientation_; }
    void SetTargetFrameRate(int framesPerSecond) override;
    int targetFrameRate() const override { return frameRate_; }

private:
    void Report(const std::string& what) const;
    EventBus* events_;
    // A phone starts free to turn every way but upside down.
    std::array<bool, 4> autorotation_{true, false, true, true};
    ScreenOrientation orientation_ = ScreenOrientation::AutoRotation;
    int frameRate_ = -1;
};

// The app's display, or null.
IDisplay* Display(Engine& engine);

}  // namespace vesk

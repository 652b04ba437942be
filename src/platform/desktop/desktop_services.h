#pragma once
// The desktop implementations of the platform services, installed over the
// simulated phone's: the font's text measurer, the border-flash vibrator,
// links through xdg-open, the file-dialog gallery, the libmpv video player,
// and the window as the host activity and as the screen. The location
// service and compass are the simulated AR platform's (InstallSimAR), which
// follow the AR camera.
struct SDL_Window;

namespace vesk {

class Engine;
class TextLayouter;
class PulseVibrator;
class ZenityGalleryPicker;
class DesktopDisplay;

struct DesktopServices {
    PulseVibrator* vibrator = nullptr;
    ZenityGalleryPicker* gallery = nullptr;
    DesktopDisplay* display = nullptr;
};

// `layouter` must outlive the engine's services.
DesktopServices InstallDesktopServices(Engine& engine, const TextLayouter& layouter, SDL_Window* window);

}  // namespace vesk

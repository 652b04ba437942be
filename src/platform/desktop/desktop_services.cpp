/*
 * Fills the engine's service table with desktop implementations and returns plain pointers to the
 * three the caller works with directly. The engine's services own the objects, so those pointers
 * hold only as long as the services stay installed. It also adds a frame pump that reaps child
 * processes no longer watched.
 */
#include "platform/desktop/desktop_services.h"

#include <cstdlib>
#include <filesystem>

#include "platform/desktop/child_process.h"
#include "platform/desktop/desktop_display.h"
#include "platform/desktop/pulse_vibrator.h"
#include "platform/desktop/window_activity.h"
#include "platform/desktop/xdg_url_opener.h"
#include "platform/desktop/zenity_gallery_picker.h"
#include "platform/engine/engine.h"
#include "platform/gl/text_layout.h"
#ifdef VESK_HAVE_MPV
#include "platform/desktop/mpv_video_player.h"
#include "platform/services/services.h"
#endif

namespace vesk {
namespace {

// The packaged pictures that stand in for the gallery without a file dialog.
std::string FallbackPictures(const std::string& assets) {
    // The first folder that exists wins, so gallery pictures go before backgrounds. The last
    // resort is returned without a check.
    for (const char* folder : {"/resources/gallery", "/resources/backgrounds"}) {
        std::string path = assets + folder;
        if (std::filesystem::is_directory(path)) return path;
    }
    return assets + "/resources";
}

#ifndef VESK_HAVE_MPV
// Keeps the video service present in builds without libmpv: callers still get a player object, the
// unavailable one, rather than finding no factory.
class UnavailableVideoPlayerFactory : public IVideoPlayerFactory {
public:
    std::unique_ptr<IVideoPlayer> CreatePlayer() override { return MakeUnavailableVideoPlayer(); }
};
#endif

}  // namespace

DesktopServices InstallDesktopServices(Engine& engine, const TextLayouter& layouter, SDL_Window* window) {
    // A program with a mouse: scenes that offer mouse drags take them.
    engine.setRuntimePlatform(RuntimePlatform::Desktop);
    auto& s = engine.services();
    DesktopServices out;
    s.Set<ITextMeasurer>(std::make_unique<FontTextMeasurer>(layouter));
    auto vibrator = std::make_unique<PulseVibrator>(engine.events());
    // The plain pointer is taken before the move, which leaves the unique_ptr empty; the gallery
    // and display below do the same.
    out.vibrator = vibrator.get();
    s.Set<IVibrator>(std::move(vibrator));
    // VESK_URL_OPENER names another program for links (the end-to-end runs
    // give one that opens nothing, so no browser starts).
    const char* opener = std::getenv("VESK_URL_OPENER");
    // An empty variable counts as unset and falls back to xdg-open.
    s.Set<IUrlOpener>(std::make_unique<XdgUrlOpener>(engine.log(), opener && *opener ? opener : "xdg-open"));
    // The fallback folder is chosen once, at installation, from the engine's asset path.
    auto picker = std::make_unique<ZenityGalleryPicker>(engine, FallbackPictures(engine.paths().assetsPath()));
    out.gallery = picker.get();
    s.Set<IGalleryPicker>(std::move(picker));
#ifdef VESK_HAVE_MPV
    s.Set<IVideoPlayerFactory>(std::make_unique<MpvVideoPlayerFactory>());
#else
    s.Set<IVideoPlayerFactory>(std::make_unique<UnavailableVideoPlayerFactory>());
#endif
    s.Set<IActivity>(std::make_unique<WindowActivity>(engine.events(), window));
    auto display = std::make_unique<DesktopDisplay>(&engine.events());
    out.display = display.get();
    s.Set<IDisplay>(std::move(display));
    // ChildProcess objects dropped while their program runs leave the pid on the detached list;
    // without this call each frame, those programs would stay zombies after they end.
    engine.AddFramePump([] { ReapDetachedChildren(); });
    return out;
}

}  // namespace vesk

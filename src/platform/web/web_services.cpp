#include "platform/web/web_services.h"

#include <emscripten.h>

#include <memory>

#include "platform/engine/engine.h"
#include "platform/gl/text_layout.h"
#include "platform/media/url_opener.h"
#include "platform/media/video_player.h"
#include "platform/services/display.h"
#include "platform/services/services.h"
#include "platform/web/web_gallery_picker.h"
#include "platform/web/web_video_player.h"

namespace vesk {
namespace {

// clang-format off
EM_JS(int, vesk_web_vibrate, (double ms), {
    if (!navigator.vibrate) return 0;
    return navigator.vibrate(ms) ? 1 : 0;
});
// clang-format on

// clang-format off
EM_JS(void, vesk_web_open_url, (const char* url), {
    // A new tab, with no way back to this page from it.
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});
// clang-format on

// navigator.vibrate where the browser has it; an event line either way, as on
// the simulated phone.
class WebVibrator : public IVibrator {
public:
    explicit WebVibrator(EventBus& events) : events_(events) {}
    void Vibrate(std::int64_t milliseconds) override {
        vesk_web_vibrate(static_cast<double>(milliseconds));
        events_.Emit("vibrate", std::to_string(milliseconds));
    }

private:
    EventBus& events_;
};

class WebUrlOpener : public IUrlOpener {
public:
    using IUrlOpener::IUrlOpener;

protected:
    void OpenValidatedURL(const std::string& url) override { vesk_web_open_url(url.c_str()); }
};

// A page cannot send itself to the background: reported, as on the simulated phone.
class WebActivity : public IActivity {
public:
    explicit WebActivity(EventBus& events) : events_(events) {}
    bool moveTaskToBack(bool) override {
        events_.Emit("background", "");
        return false;
    }

private:
    EventBus& events_;
};

}  // namespace

void InstallWebServices(Engine& engine, const TextLayouter& layouter) {
    engine.setRuntimePlatform(RuntimePlatform::Desktop);  // a mouse may play the finger
    auto& s = engine.services();
    s.Set<ITextMeasurer>(std::make_unique<FontTextMeasurer>(layouter));
    s.Set<IVibrator>(std::make_unique<WebVibrator>(engine.events()));
    s.Set<IUrlOpener>(std::make_unique<WebUrlOpener>(engine.log()));
    s.Set<IGalleryPicker>(std::make_unique<WebGalleryPicker>(engine));
    s.Set<IVideoPlayerFactory>(std::make_unique<WebVideoPlayerFactory>());
    s.Set<IActivity>(std::make_unique<WebActivity>(engine.events()));
    s.Set<IDisplay>(std::make_unique<RecordedDisplay>(&engine.events()));
}

}  // namespace vesk

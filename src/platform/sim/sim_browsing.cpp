/*
 * Puts simulated video playback, link opening and gallery picking into the engine's services, and
 * adds a script command that queues the gallery's next answers.
 */
#include "platform/sim/sim_browsing.h"

#include "platform/engine/engine.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_gallery_picker.h"
#include "platform/sim/sim_url_opener.h"
#include "platform/sim/sim_video_player.h"

namespace vesk {

void InstallSimBrowsing(Engine& engine) {
    auto& s = engine.services();
    s.Set<IVideoPlayerFactory>(std::make_unique<SimVideoPlayerFactory>(engine));
    s.Set<IUrlOpener>(std::make_unique<SimUrlOpener>(engine.events(), engine.log()));
    s.Set<IGalleryPicker>(std::make_unique<SimGalleryPicker>(engine));
    RegisterScriptCommand(engine, "pick", [](ScriptRunner& runner, const ScriptCommand& c) -> Status {
        if (c.rest.empty()) return Fail("usage: pick PATH | pick cancel");
        // Looked up when the command runs, so a different picker installed after this setup ends
        // in the error below.
        auto* picker = dynamic_cast<SimGalleryPicker*>(runner.engine().services().Get<IGalleryPicker>());
        if (!picker) return Fail("pick needs the simulated gallery");
        // An empty optional stands for cancelling; other text is queued whole, spaces included.
        if (c.rest == "cancel")
            picker->QueueAnswer(std::nullopt);
        else
            picker->QueueAnswer(c.rest);
        return {};
    });
}

}  // namespace vesk

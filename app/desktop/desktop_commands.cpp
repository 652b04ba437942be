#include "desktop_commands.h"

#include <SDL.h>

#include <cstdio>

#include "platform/ar/ar_types.h"
#include "platform/desktop/zenity_gallery_picker.h"
#include "platform/engine/engine.h"
#include "platform/engine/text_format.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"

namespace vesk {
namespace {

// A key as the keyboard sends it, through SDL's event queue: the frame loop
// takes it like a person's key.
void PushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
}

void ReleaseKeyWhenDue(ScriptRunner& runner, SDL_Scancode code, double due) {
    if (runner.now() + 1e-9 >= due) {
        PushKey(code, false);
        runner.PauseFrames(2);  // the next command comes once the key-up has been taken
        return;
    }
    runner.AtFrame(1, [&runner, code, due] { ReleaseKeyWhenDue(runner, code, due); });
}

}  // namespace

void RegisterDesktopScriptCommands(Engine& engine, DesktopScriptState& state) {
    RegisterScriptCommand(engine, "screenshot", [&state](ScriptRunner& runner, const ScriptCommand& c) -> Status {
        if (c.rest.empty()) return Fail("usage: screenshot PATH");
        state.screenshots.push_back(c.rest);
        runner.PauseFrames(1);  // the frame after this command is the picture
        return {};
    });
    // The gallery's answer for the next pick, instead of the file dialog.
    RegisterScriptCommand(engine, "pick", [&state](ScriptRunner&, const ScriptCommand& c) -> Status {
        if (c.rest.empty()) return Fail("usage: pick PATH | pick cancel");
        if (!state.gallery) return Fail("pick needs the desktop gallery");
        if (c.rest == "cancel")
            state.gallery->QueueAnswer(std::nullopt);
        else
            state.gallery->QueueAnswer(c.rest);
        return {};
    });
    // Holds a key (an SDL key name: W, Left, ...) for a while, as a person would.
    RegisterScriptCommand(engine, "key", [](ScriptRunner& runner, const ScriptCommand& c) -> Status {
        const std::string usage = "usage: key NAME SECONDS (an SDL key name such as W or Left, 0 to 600 seconds)";
        if (c.args.size() != 2) return Fail(usage);
        const SDL_Scancode code = SDL_GetScancodeFromName(c.args[0].c_str());
        const auto seconds = ParseGeneralNumber(c.args[1]);
        if (code == SDL_SCANCODE_UNKNOWN || !seconds || *seconds < 0 || *seconds > 600) return Fail(usage);
        PushKey(code, true);
        ReleaseKeyWhenDue(runner, code, runner.now() + *seconds);
        runner.PauseSeconds(*seconds);
        return {};
    });
    // Where the simulated AR camera is: "[pose] camera at (x, y, z) yaw Y pitch P".
    RegisterScriptCommand(engine, "pose", [](ScriptRunner& runner, const ScriptCommand&) -> Status {
        SimARWorld* world = FindSimAR(runner.engine()).world;
        if (!world) return Fail("no simulated AR world is installed");
        char angles[64];
        std::snprintf(angles, sizeof angles, " yaw %.1f pitch %.1f", static_cast<double>(world->cameraYaw()),
                      static_cast<double>(world->cameraPitch()));
        runner.engine().events().Emit("pose", "camera at " + FormatPosition(world->cameraPose().position) + angles);
        return {};
    });
}

}  // namespace vesk

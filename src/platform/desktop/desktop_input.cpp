/*
 * Turns SDL events into calls on the engine's Input. Handle sorts them by type: the left button
 * and the motion made while it is held drive finger 0, and UpdateSecondFinger then brings finger 1
 * into line with the modifier keys. down_, finger_ and second_ carry the gesture from one event to
 * the next, and finger 1 is held only alongside finger 0. Mouse positions pass through ToScreen
 * first, so Input sees drawable pixels counted from the bottom-left.
 */
#include "platform/desktop/desktop_input.h"

#include <SDL.h>

#include "platform/desktop/desktop_window.h"
#include "platform/engine/engine.h"

namespace vesk {
namespace {
// Ctrl wins when both keys are held.
DesktopInput::SecondFinger ModeFor(SDL_Keymod mods) {
    if (mods & KMOD_CTRL) return DesktopInput::SecondFinger::Mirror;
    if (mods & KMOD_SHIFT) return DesktopInput::SecondFinger::Offset;
    return DesktopInput::SecondFinger::None;
}

}  // namespace

// Subtracting from the screen size reflects the point about the centre: on a 400x800 screen, (100,
// 200) gives (300, 600).
Vec2 DesktopInput::SecondFingerAt(SecondFinger mode, Vec2 p, Vec2 screen, Vec2 offset) {
    if (mode == SecondFinger::Mirror) return screen - p;
    return p + offset;
}

// SDL counts in window units from the top. With a 400x800 window drawn at 800x1600, (100, 200)
// becomes x = 200 and y = 1600 - 400 = 1200.
Vec2 DesktopInput::ToScreen(float x, float y, const DesktopWindow& window) const {
    float px = x * window.pixelRatioX();
    float py = static_cast<float>(window.drawableHeight()) - y * window.pixelRatioY();
    return {px, py};
}

void DesktopInput::UpdateSecondFinger(SecondFinger wanted) {
    Input& input = engine_.input();
    // Without finger 0 no modifier can bring up finger 1.
    if (!down_) wanted = SecondFinger::None;
    // On a change of mode finger 1 is let go before it is set at its new place, so the jump is not
    // one continued touch.
    if (wanted != second_ && second_ != SecondFinger::None) input.ReleaseFinger(1);
    // The offset is fixed when the mode begins, 60 pixels to the right on a screen 400 wide, so a
    // resize during the drag does not shift finger 1 against finger 0.
    if (wanted == SecondFinger::Offset && second_ != SecondFinger::Offset)
        offset_ = {engine_.screenSize().x * 0.15f, 0};
    second_ = wanted;
    if (second_ != SecondFinger::None)
        input.SetFinger(1, SecondFingerAt(second_, finger_, engine_.screenSize(), offset_), true);
}

bool DesktopInput::Handle(const SDL_Event& e, const DesktopWindow& window) {
    Input& input = engine_.input();
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointerInside_ = false;
            // The button-up may go to another window, so both fingers and the button are let go
            // here; otherwise the touch would hang.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && down_) {
                down_ = false;
                input.ReleaseFinger(0);
                input.SetMouseButton(0, false);
                UpdateSecondFinger(SecondFinger::None);
            }
            break;
        case SDL_MOUSEMOTION: {
            Vec2 p = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), window);
            input.SetMousePosition(p);
            // Motion is reported whether or not a button is held; y is negated because screen y
            // grows upwards.
            input.AddMouseMotion({static_cast<float>(e.motion.xrel) * window.pixelRatioX(),
                                  -static_cast<float>(e.motion.yrel) * window.pixelRatioY()});
            pointerInside_ = true;
            if (down_) {
                finger_ = p;
                input.SetFinger(0, p, true);
                UpdateSecondFinger(ModeFor(SDL_GetModState()));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            Vec2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), window);
            input.SetMousePosition(p);
            // Middle and extra buttons all become 2.
            int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
            input.SetMouseButton(button, pressed);
            if (button != 0) break;
            if (pressed) {
                down_ = true;
                finger_ = p;
                input.SetFinger(0, p, true);
                UpdateSecondFinger(ModeFor(SDL_GetModState()));
            } else if (down_) {
                // The finger moves to the release point first, so the touch ends where the button
                // came up. A release after the focus loss has already ended the touch is skipped
                // by the down_ test.
                finger_ = p;
                input.SetFinger(0, p, true);
                input.ReleaseFinger(0);
                down_ = false;
                UpdateSecondFinger(SecondFinger::None);
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            // The position comes from SDL's mouse state, and the wheel's sign is turned round:
            // preciseY of 0.5 scrolls by -60.
            SDL_GetMouseState(&mx, &my);
            Vec2 p = ToScreen(static_cast<float>(mx), static_cast<float>(my), window);
            input.Scroll(p, {0, -e.wheel.preciseY * 120.0f});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SDL_Keycode key = e.key.keysym.sym;
            if (key == SDLK_LCTRL || key == SDLK_RCTRL || key == SDLK_LSHIFT || key == SDLK_RSHIFT) {
                // Both press and release come here, so finger 1 appears or goes at once even while
                // the mouse rests.
                UpdateSecondFinger(ModeFor(static_cast<SDL_Keymod>(e.key.keysym.mod)));
                break;
            }
            if (e.type != SDL_KEYDOWN) break;
            // The event system hands keys and text to the focused input field.
            const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            if (key == SDLK_BACKSPACE)
                input.PressKey(EditKey::Backspace, ctrl);
            else if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
                input.PressKey(EditKey::Enter, ctrl);
            else if (key == SDLK_ESCAPE)
                input.PressKey(EditKey::Escape, ctrl);
            else if (ctrl && key == SDLK_v && SDL_HasClipboardText()) {
                // SDL allocates this copy, so it has to go back through SDL_free.
                char* clip = SDL_GetClipboardText();
                if (clip) {
                    input.TypeText(clip);
                    SDL_free(clip);
                }
            }
            break;
        }
        case SDL_TEXTINPUT:
            // Typed characters arrive here with the keyboard layout applied, which is why the key
            // branch above handles only editing keys and paste.
            input.TypeText(e.text.text);
            break;
        default:
            break;
    }
    return true;
}

}  // namespace vesk

#include "platform/web/web_input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/ui/event_system.h"

namespace vesk {
namespace {

WebInput* g_input = nullptr;

// Listeners in the page: pointer events of the canvas, and a hidden text field
// for the keyboard (focused while the app's text field is).
// clang-format off
EM_JS(void, vesk_web_listen, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    const where = (e) => {
        const r = canvas.getBoundingClientRect();
        return {x: e.clientX - r.left, y: e.clientY - r.top};
    };
    canvas.addEventListener("mousedown", (e) => { const p = where(e); Module._vesk_web_mouse(0, p.x, p.y, e.button); });
    window.addEventListener("mouseup", (e) => { const p = where(e); Module._vesk_web_mouse(1, p.x, p.y, e.button); });
    window.addEventListener("mousemove", (e) => { const p = where(e); Module._vesk_web_mouse(2, p.x, p.y, e.button); });
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    canvas.addEventListener("wheel", (e) => {
        e.preventDefault();
        const p = where(e);
        // lines and pages as pixels, like a desktop wheel's notches
        const scale = e.deltaMode === 1 ? 40 : e.deltaMode === 2 ? 800 : 1;
        Module._vesk_web_wheel(p.x, p.y, e.deltaY * scale);
    }, {passive: false});
    const touches = (type) => (e) => {
        e.preventDefault();
        for (const t of e.changedTouches) { const p = where(t); Module._vesk_web_touch(type, t.identifier, p.x, p.y); }
    };
    canvas.addEventListener("touchstart", touches(0), {passive: false});
    canvas.addEventListener("touchmove", touches(2), {passive: false});
    canvas.addEventListener("touchend", touches(1), {passive: false});
    canvas.addEventListener("touchcancel", touches(1), {passive: false});

    const field = document.createElement("input");
    field.type = "text";
    field.id = "vesk-text-input";
    field.autocomplete = "off";
    field.setAttribute("autocapitalize", "sentences");
    field.setAttribute("aria-hidden", "true");
    field.style.cssText = "position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;border:0;padding:0;" +
                          "font-size:16px;pointer-events:none";
    document.body.appendChild(field);
    // Typed text and keys wait in a list that the frame loop hands to the app
    // after each frame (vesk_web_flush_keys): a tap on another text field and
    // the typing right after it reach the app in that order, the field focused
    // first. Keys typed while the hidden field has no focus yet (the app
    // focuses its field in the frame after the tap) wait there too; with no
    // text field of the app focused they are dropped after a second.
    Module.veskPendingKeys = [];
    const push = (key, text, control) =>
        Module.veskPendingKeys.push({key: key, text: text, control: control, at: Date.now()});
    const keys = {Backspace: 1, Enter: 2, Escape: 3};
    field.addEventListener("keydown", (e) => {
        if (keys[e.key]) {
            e.preventDefault();
            push(keys[e.key], "", e.ctrlKey || e.metaKey);
        }
    });
    field.addEventListener("beforeinput", (e) => {
        if (e.inputType === "deleteContentBackward") {
            e.preventDefault();
            push(1, "", false);
        }
    });
    field.addEventListener("input", () => {
        if (field.value) push(0, field.value, false);
        field.value = "";
    });
    Module.veskTextField = field;
    window.addEventListener("keydown", (e) => {
        if (e.target === field || e.isComposing) return;
        if (!keys[e.key] && (e.key.length !== 1 || e.ctrlKey || e.metaKey || e.altKey)) return;
        e.preventDefault();
        push(keys[e.key] || 0, keys[e.key] ? "" : e.key, e.ctrlKey || e.metaKey);
    });
});
// clang-format on

// clang-format off
EM_JS(void, vesk_web_flush_keys, (int focused), {
    const pending = Module.veskPendingKeys;
    if (!pending || !pending.length) return;
    if (!focused) {
        const now = Date.now();
        while (pending.length && now - pending[0].at > 1000) pending.shift();
        return;
    }
    let text = "";
    const flushText = () => {
        if (!text) return;
        const n = lengthBytesUTF8(text) + 1;
        const p = _malloc(n);
        stringToUTF8(text, p, n);
        Module._vesk_web_text(p);
        _free(p);
        text = "";
    };
    for (const k of pending.splice(0)) {
        if (k.key) { flushText(); Module._vesk_web_key(k.key, k.control ? 1 : 0); }
        else text += k.text;
    }
    flushText();
});
// clang-format on

// clang-format off
EM_JS(void, vesk_web_show_keyboard, (int shown), {
    const field = Module.veskTextField;
    if (!field) return;
    if (shown) field.focus({preventScroll: true});
    else field.blur();
});
// clang-format on

}  // namespace

WebInput::WebInput(Engine& engine, const char* canvasSelector) : engine_(engine) {
    g_input = this;
    vesk_web_listen(canvasSelector);
}

WebInput::~WebInput() {
    if (g_input == this) g_input = nullptr;
}

Vec2 WebInput::ToScreen(double cssX, double cssY) const {
    const float x = static_cast<float>(cssX * pixelRatio_);
    const float y = engine_.screenSize().y - static_cast<float>(cssY * pixelRatio_);
    return {x, y};
}

void WebInput::Update(double pixelRatio) {
    pixelRatio_ = pixelRatio;
}

void WebInput::AfterFrame() {
    const bool wanted = EventSystem::Of(engine_).focusedInput() != nullptr;
    if (wanted != keyboardShown_) {
        keyboardShown_ = wanted;
        vesk_web_show_keyboard(wanted ? 1 : 0);
    }
    vesk_web_flush_keys(wanted ? 1 : 0);
}

void WebInput::Mouse(int type, double x, double y, int button) {
    Input& input = engine_.input();
    const Vec2 p = ToScreen(x, y);
    input.SetMousePosition(p);
    const int b = button == 0 ? 0 : button == 2 ? 1 : 2;
    if (type == 0) {
        input.SetMouseButton(b, true);
        if (b == 0) {
            mouseDown_ = true;
            input.SetFinger(0, p, true);
        }
    } else if (type == 1) {
        input.SetMouseButton(b, false);
        if (b == 0 && mouseDown_) {
            input.SetFinger(0, p, true);
            input.ReleaseFinger(0);
            mouseDown_ = false;
        }
    } else if (mouseDown_) {
        input.SetFinger(0, p, true);
    }
}

void WebInput::Touch(int type, int identifier, double x, double y) {
    Input& input = engine_.input();
    const Vec2 p = ToScreen(x, y);
    auto it = fingers_.find(identifier);
    if (type == 0 && it == fingers_.end()) {
        int finger = 0;
        for (bool used = true; used; ++finger) {
            used = false;
            for (auto& [id, f] : fingers_) used = used || f == finger;
            if (!used) break;
        }
        it = fingers_.emplace(identifier, finger).first;
    }
    if (it == fingers_.end()) return;
    input.SetFinger(it->second, p);
    if (type == 1) {
        input.ReleaseFinger(it->second);
        fingers_.erase(it);
    }
}

void WebInput::Wheel(double x, double y, double deltaY) {
    // As the desktop's wheel: 120 canvas units a notch, a notch down positive
    // (a browser reports a notch as about 100 pixels, down positive).
    engine_.input().Scroll(ToScreen(x, y), {0, static_cast<float>(deltaY * 1.2)});
}

void WebInput::Text(const char* utf8) {
    engine_.input().TypeText(utf8);
}

void WebInput::Key(int key, bool control) {
    const EditKey k = key == 1 ? EditKey::Backspace : key == 2 ? EditKey::Enter : EditKey::Escape;
    engine_.input().PressKey(k, control);
}

}  // namespace vesk

extern "C" {
EMSCRIPTEN_KEEPALIVE void vesk_web_mouse(int type, double x, double y, int button) {
    if (vesk::g_input) vesk::g_input->Mouse(type, x, y, button);
}
EMSCRIPTEN_KEEPALIVE void vesk_web_touch(int type, int identifier, double x, double y) {
    if (vesk::g_input) vesk::g_input->Touch(type, identifier, x, y);
}
EMSCRIPTEN_KEEPALIVE void vesk_web_wheel(double x, double y, double deltaY) {
    if (vesk::g_input) vesk::g_input->Wheel(x, y, deltaY);
}
EMSCRIPTEN_KEEPALIVE void vesk_web_text(const char* utf8) {
    if (vesk::g_input) vesk::g_input->Text(utf8);
}
EMSCRIPTEN_KEEPALIVE void vesk_web_key(int key, int control) {
    if (vesk::g_input) vesk::g_input->Key(key, control != 0);
}
}

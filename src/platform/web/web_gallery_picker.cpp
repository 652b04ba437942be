#include "platform/web/web_gallery_picker.h"

#include <emscripten.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"

namespace vesk {
namespace {

// Opens the page's file dialog for pick number `pick`. A browser opens it only
// shortly after a touch or click: the frame after the press is soon enough.
// clang-format off
EM_JS(void, vesk_web_pick_file, (int pick, const char* mime), {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = UTF8ToString(mime) || "image/*";
    input.style.display = "none";
    document.body.appendChild(input);
    let answered = false;
    const answer = (path) => {
        if (answered) return;
        answered = true;
        input.remove();
        if (path === null) { Module._vesk_web_picked(pick, 0); return; }
        const n = lengthBytesUTF8(path) + 1;
        const p = _malloc(n);
        stringToUTF8(path, p, n);
        Module._vesk_web_picked(pick, p);
        _free(p);
    };
    input.addEventListener("cancel", () => answer(null));
    input.addEventListener("change", () => {
        const file = input.files && input.files[0];
        if (!file) { answer(null); return; }
        file.arrayBuffer().then((buffer) => {
            // The file's own name, reduced to safe characters, after the pick's number.
            const name = (file.name || "picture").replace(/[^A-Za-z0-9._-]/g, "_").slice(-80);
            const dir = "/tmp/picked";
            try { FS.mkdirTree(dir); } catch (e) {}
            const path = dir + "/" + pick + "-" + name;
            FS.writeFile(path, new Uint8Array(buffer));
            answer(path);
        }, () => answer(null));
    });
    input.click();
});
// clang-format on

}  // namespace

struct WebGalleryPicker::State {
    Engine* engine = nullptr;
    int pick = 0;                        // the open pick's number (0: none)
    PickCallback open;                   // the pick waiting for the user
    std::vector<PickCallback> replaced;  // picks a newer request replaced: they end as cancelled
    bool answered = false;
    std::optional<std::string> answer;

    void Deliver() {
        std::vector<PickCallback> ended;
        ended.swap(replaced);
        for (auto& callback : ended) callback(std::nullopt);
        if (!answered || !open) return;
        answered = false;
        PickCallback callback = std::move(open);
        open = nullptr;
        pick = 0;
        if (answer)
            engine->events().Emit("gallery", "picked " + *answer);
        else
            engine->events().Emit("gallery", "cancelled");
        callback(std::move(answer));
    }
};

namespace {
std::weak_ptr<WebGalleryPicker::State> g_state;
int g_nextPick = 1;
}  // namespace

WebGalleryPicker::WebGalleryPicker(Engine& engine) : state_(std::make_shared<State>()) {
    state_->engine = &engine;
    g_state = state_;
    std::weak_ptr<State> weak = state_;
    engine.AddFramePump([weak] {
        if (auto s = weak.lock()) s->Deliver();
    });
}

WebGalleryPicker::~WebGalleryPicker() = default;

GalleryPermission WebGalleryPicker::GetImageFromGallery(PickCallback callback, const std::string&,
                                                        const std::string& mime) {
    State& s = *state_;
    if (s.open) s.replaced.push_back(std::move(s.open));  // ends as cancelled in the next frame
    s.open = std::move(callback);
    s.answered = false;
    s.pick = g_nextPick++;
    s.engine->events().Emit("gallery", "pick requested");
    vesk_web_pick_file(s.pick, mime.c_str());
    return GalleryPermission::Granted;
}

void WebGalleryPicker::Picked(int pick, const char* path) {
    auto s = g_state.lock();
    if (!s || pick != s->pick || !s->open) return;  // an answer to a replaced pick
    s->answered = true;
    s->answer = path ? std::optional<std::string>(path) : std::nullopt;
}

}  // namespace vesk

extern "C" EMSCRIPTEN_KEEPALIVE void vesk_web_picked(int pick, const char* path) {
    vesk::WebGalleryPicker::Picked(pick, path);
}

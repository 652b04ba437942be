/*
 * Picks a picture through an external file dialog, or from a packaged folder when the dialog can't
 * be used. A request never runs its callback itself: it starts the dialog or stores a ready
 * answer, and the pump registered with the engine delivers it later. Only one pick can be waiting
 * on a dialog at a time. Scripted answers are used before the dialog or the folder is considered.
 */
#include "platform/desktop/zenity_gallery_picker.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/engine/engine.h"

namespace vesk {

// Held by a shared pointer apart from the picker, because the engine's pump can outlast the
// picker. Pump's caller keeps a strong reference, so the state survives even a callback that
// destroys the picker.
struct ZenityGalleryPicker::State {
    Engine* engine = nullptr;
    std::string program;
    std::string fallbackFolder;
    std::size_t nextFallback = 0;
    std::deque<std::optional<std::string>> answers;
    // The pick in progress: its callback, and the dialog if one is open.
    PickCallback open;
    std::optional<ChildProcess> dialog;
    // Answers ready for delivery at the next frame.
    std::vector<std::pair<PickCallback, std::optional<std::string>>> ready;

    void Pump();
    std::optional<std::string> NextFallback();
};

// A folder that can't be opened gives an empty list. Extensions are compared in lower case, so
// "A.JPG" counts, and sorting is needed because directory iteration has no defined order.
std::vector<std::string> PackagedPictureFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == ".jpg" || ext == ".jpeg" || ext == ".png") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> ZenityGalleryPicker::State::NextFallback() {
    auto files = PackagedPictureFiles(fallbackFolder);
    if (files.empty()) return std::nullopt;
    // The counter keeps rising and the modulo wraps it: with three files, picks 0, 1, 2, 3 return
    // files 0, 1, 2, 0. The folder is read anew for each pick, so the current number of files
    // applies.
    return files[nextFallback++ % files.size()];
}

void ZenityGalleryPicker::State::Pump() {
    // Deliver first, so that an answer never runs inside the request that asked.
    auto due = std::move(ready);
    ready.clear();
    // A callback may ask for another picture, which can append to ready; looping over the
    // moved-out list keeps the iteration valid and leaves that answer for a later pass.
    for (auto& [cb, path] : due)
        if (cb) cb(path);
    if (!dialog) return;
    if (!dialog->Poll()) return;
    std::optional<std::string> path;
    std::string out = dialog->output();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    const int code = dialog->exitCode();
    // The output and exit code are copied out before this destroys the process object.
    dialog.reset();
    // Code 0 with a path is a pick and code 1 a cancel, which leaves path empty. The rest,
    // including code 0 without output, falls through to the packaged pictures.
    if (code == 0 && !out.empty()) {
        path = out;
        engine->log().Info("Picked " + out);
    } else if (code == 1) {
        engine->log().Info("Picture selection cancelled");
    } else {
        // The dialog could not be shown: the packaged pictures stand in.
        path = NextFallback();
        engine->log().Warning("The file dialog failed; using a packaged picture instead");
    }
    ready.emplace_back(std::move(open), path);
    // A moved-from std::function has no specified content, so it is cleared explicitly; otherwise
    // the next request could take this pick for one still open.
    open = nullptr;
}

ZenityGalleryPicker::ZenityGalleryPicker(Engine& engine, std::string fallbackFolder, std::string program)
    : state_(std::make_shared<State>()) {
    state_->engine = &engine;
    state_->program = std::move(program);
    state_->fallbackFolder = std::move(fallbackFolder);
    // The pump holds only a weak reference, so it does nothing once the picker is gone.
    std::weak_ptr<State> weak = state_;
    engine.AddFramePump([weak] {
        if (auto s = weak.lock()) s->Pump();
    });
}

// Closes a dialog left on screen; the pick that was waiting for it gets no answer.
ZenityGalleryPicker::~ZenityGalleryPicker() {
    if (state_->dialog) state_->dialog->Kill();
}

bool ZenityGalleryPicker::dialogAvailable() const {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    bool hasDisplay = (display && *display) || (wayland && *wayland);
    return hasDisplay && ProgramOnPath(state_->program);
}

void ZenityGalleryPicker::QueueAnswer(std::optional<std::string> path) {
    state_->answers.push_back(std::move(path));
}

GalleryPermission ZenityGalleryPicker::GetImageFromGallery(PickCallback callback, const std::string& title,
                                                           const std::string& mime) {
    State& s = *state_;
    // A new pick replaces one still open: that one ends as cancelled.
    if (s.open) {
        if (s.dialog) s.dialog->Kill();
        s.dialog.reset();
        s.ready.emplace_back(std::move(s.open), std::nullopt);
        s.open = nullptr;
    }
    // Checked before the display, so scripted picks work on a machine with no screen or dialog
    // program. An empty optional in the queue is delivered as a cancelled pick.
    if (!s.answers.empty()) {
        s.ready.emplace_back(std::move(callback), s.answers.front());
        s.answers.pop_front();
        return GalleryPermission::Granted;
    }
    if (!dialogAvailable()) {
        auto path = s.NextFallback();
        state_->engine->log().Info(path ? "No file dialog available; using the packaged picture " + *path
                                        : std::string("No file dialog available and no packaged pictures"));
        s.ready.emplace_back(std::move(callback), path);
        return GalleryPermission::Granted;
    }
    std::vector<std::string> argv{s.program, "--file-selection",
                                  "--title=" + (title.empty() ? std::string("Choose a picture") : title)};
    // rfind at position 0 is a prefix test: "image/png" or an empty type adds the picture filter,
    // "video/mp4" does not.
    if (mime.rfind("image", 0) == 0 || mime.empty())
        argv.push_back("--file-filter=Pictures | *.png *.jpg *.jpeg *.PNG *.JPG *.JPEG");
    auto child = ChildProcess::Start(argv, true, {"GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"}, 16 * 1024);
    if (!child) {
        state_->engine->log().Warning("Couldn't open the file dialog (" + child.error() +
                                      "); using a packaged picture instead");
        s.ready.emplace_back(std::move(callback), s.NextFallback());
        return GalleryPermission::Granted;
    }
    // The pick is recorded only once the process runs, so a failed start leaves nothing open and
    // is answered from the folder above.
    s.dialog = std::move(*child);
    s.open = std::move(callback);
    return GalleryPermission::Granted;
}

}  // namespace vesk

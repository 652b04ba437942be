#pragma once
// The gallery in the browser: a file input (the phone offers its photos and
// camera, a desktop its file dialog). The picked file is copied into the
// page's memory file system (/tmp/picked/) and its path handed to the app at
// the start of a later frame, never inside the request; a dialog closed
// without a file is a cancel. Reported on the event bus as kind "gallery",
// as the simulated gallery does: "pick requested", "picked PATH", "cancelled".
#include <memory>
#include <optional>
#include <string>

#include "platform/media/gallery_picker.h"

namespace vesk {

class Engine;

class WebGalleryPicker : public IGalleryPicker {
public:
    explicit WebGalleryPicker(Engine& engine);
    ~WebGalleryPicker() override;
    GalleryPermission GetImageFromGallery(PickCallback callback, const std::string& title,
                                          const std::string& mime) override;

    // From the page: the file the user picked (a path in the memory file system), or null.
    static void Picked(int pick, const char* path);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vesk

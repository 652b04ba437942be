#pragma once
// The gallery on the desktop: a native file dialog (`zenity --file-selection`,
// started directly, not waited for; the answer is collected on the frame
// loop). Where no dialog can be shown (no zenity, no display, the dialog
// failing to start), the packaged pictures stand in for the gallery: each
// pick returns the next one of them.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/child_process.h"
#include "platform/media/gallery_picker.h"

namespace vesk {

class Engine;

class ZenityGalleryPicker : public IGalleryPicker {
public:
    // `fallbackFolder`: a folder of packaged pictures, in name order.
    ZenityGalleryPicker(Engine& engine, std::string fallbackFolder, std::string program = "zenity");
    ~ZenityGalleryPicker() override;

    GalleryPermission GetImageFromGallery(PickCallback callback, const std::string& title,
                                          const std::string& mime) override;

    // A script's answer for the next pick (a path, or nothing: cancel) instead of the dialog.
    void QueueAnswer(std::optional<std::string> path);
    bool dialogAvailable() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The packaged pictures of `folder` (jpg, jpeg, png), sorted by name.
std::vector<std::string> PackagedPictureFiles(const std::string& folder);

}  // namespace vesk

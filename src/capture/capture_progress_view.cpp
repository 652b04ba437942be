/*
 * Polls the recording controller once a frame and shows what it finds: a line about the pictures
 * and, while an upload runs, a bar with the bytes sent. An empty line from PicturesLine is the
 * sign to hide the panel. Texts and visibility are written only when they differ from what is
 * shown.
 */
#include "capture/capture_progress_view.h"

#include <algorithm>
#include <cstdio>

#include "capture/record_scene_controller.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"

namespace vesk {

std::string CaptureProgressView::FormatBytes(double bytes) {
    char text[32];
    if (bytes >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else if (bytes >= 1e3)
        std::snprintf(text, sizeof text, "%.0f kB", bytes / 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f bytes", bytes);
    return text;
}

// Counts empty slots only up to slotsReached, so slots still to come are not reported as missing.
// With 5 of 20 slots reached and one empty, a running recording reads "Recording: 4 of 20 pictures
// (1 without a camera image)".
std::string CaptureProgressView::PicturesLine(const RecordSceneController& controller) {
    const CapturedData* data = controller.captured();
    if (!data) return {};
    const int total = static_cast<int>(data->capturedTextures.size());
    int missing = 0;
    for (int i = 0; i < data->slotsReached; ++i)
        if (!data->capturedTextures[static_cast<std::size_t>(i)]) ++missing;
    const int taken = data->slotsReached - missing;
    std::string line = controller.recording()
                           ? "Recording: " + std::to_string(taken) + " of " + std::to_string(total) + " pictures"
                           : std::to_string(taken) + " of " + std::to_string(total) + " pictures to send";
    if (missing > 0) line += " (" + std::to_string(missing) + " without a camera image)";
    return line;
}

void CaptureProgressView::LateUpdate() {
    if (!controller) return;
    if (picturesText) {
        std::string line = PicturesLine(*controller);
        // Equal flags mean the panel is in the wrong state: shown with an empty line, or hidden
        // with a filled one.
        if (picturesPanel && picturesPanel->activeSelf() == line.empty()) picturesPanel->SetActive(!line.empty());
        if (line != picturesText->text()) picturesText->setText(std::move(line));
    }
    const HttpTransferProgress* progress = controller->uploadProgress();
    if (uploadBar && uploadBar->activeSelf() != (progress != nullptr)) uploadBar->SetActive(progress != nullptr);
    if (!progress) return;
    const double total = static_cast<double>(progress->toSend);
    const double sent = static_cast<double>(std::min(progress->sent, progress->toSend));
    // An empty body gives 0 instead of a division by zero; the clamp above keeps the share at 1 or
    // less.
    const float share = total > 0 ? static_cast<float>(sent / total) : 0.0f;
    if (uploadFill) uploadFill->anchorMax = {share, 1};
    if (uploadText) {
        std::string line = "Sending " + FormatBytes(sent) + " of " + FormatBytes(total) + " (" +
                           std::to_string(static_cast<int>(share * 100)) + " %)";
        if (line != uploadText->text()) uploadText->setText(std::move(line));
    }
}

}  // namespace vesk

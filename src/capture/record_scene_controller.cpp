#include "capture/record_scene_controller.h"

#include "capture/ar_cloud_anchor_manager.h"
#include "capture/position_json.h"
#include "platform/ar/ar_framework.h"
#include "platform/ar/ar_session_components.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/worker_pool.h"
#include "platform/net/http_awaitable.h"
#include "platform/net/http_form.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {

void RecordSceneController::Start() {
    if (SnackBar) snackbarTextManager = SnackBar->GetComponent<SnackbarTextManager>();
    if (arCamera) cameraManager = arCamera->GetComponent<ARCameraManager>();
    StartRoutine(CheckServer(SERVER_URL));
}

void RecordSceneController::SnackbarTextUpdate(const std::string& text) {
    if (snackbarTextManager) snackbarTextManager->SnackbarTextUpdate(text);
}

// Only tells whether the server answers; nothing else depends on it.
Routine RecordSceneController::CheckServer(std::string url) {
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = std::move(url);
    HttpResponse response = co_await SendHttp(std::move(request));
    if (response.ok) {
        engine().log().Info("Connected to the server successfully!");
        SnackbarTextUpdate("Connected to the server successfully!");
    } else {
        engine().log().Error("Error connecting to the server: " + response.error);
        SnackbarTextUpdate("Error connecting to the server: " + response.error);
    }
}

// Pressing Record again starts over. The running routine is stopped first, because otherwise the
// older one would clear recording_ at its end while the newer one was still taking pictures.
void RecordSceneController::StartRecording() {
    SnackbarTextUpdate("Recording...");
    if (recording_) StopRoutine(recordingRoutine_);
    recordingRoutine_ = StartRoutine(StartCapture(kPictureCount));
}

// Twenty pictures need nineteen waits, so a full recording takes about 19 seconds. The local data
// keeps the set alive and is the one written to, even if captured_ is changed during a wait.
Routine RecordSceneController::StartCapture(int n) {
    // New arrays: the previous recording's pictures go (an upload still
    // sending them keeps its own hold on them).
    auto data = std::make_shared<CapturedData>(n);
    captured_ = data;
    recording_ = true;
    for (int i = 0; i < n; ++i) {
        data->capturedTextures[static_cast<std::size_t>(i)] = CapturePicture();
        data->capturedPositions[static_cast<std::size_t>(i)] = GetCameraPosition();
        // Raised after both the picture and the position are stored, and also when no picture was
        // had: an empty slot below slotsReached means a failed capture, one at or above it means
        // the recording never got there.
        data->slotsReached = i + 1;
        // After the last picture there is nothing left to wait for.
        if (i + 1 < n) co_await WaitForSeconds(kPictureInterval);
    }
    recording_ = false;
}

std::optional<CapturedPicture> RecordSceneController::CapturePicture() {
    ARCpuImage image;
    if (!cameraManager || !cameraManager->TryAcquireLatestCpuImage(image)) return std::nullopt;
    if (image.width() <= 0 || image.height() <= 0) return std::nullopt;  // the image goes with `image`
    // Converted (the whole image at its size) and encoded on a worker. No
    // vertical mirroring: the camera's rows run top down, as our pictures'
    // rows do, so the PNG shows the frame upright as it is.
    return CapturedPicture::ConvertAndEncode(InstallWorkerPool(engine()), std::move(image), false);
}

Vec3 RecordSceneController::GetCameraPosition() const {
    return arCamera ? arCamera->position() : Vec3(0);
}

// Ends every routine of this component, a server check still waiting included. The flags are reset
// by hand because a stopped routine does not reach its own last lines. captured_ stays, so Send
// still has the pictures.
void RecordSceneController::StopRecording() {
    StopAllRoutines();
    recording_ = false;
    uploading_ = false;
    SnackbarTextUpdate("Stoped Recording");
}

void RecordSceneController::SendDataToServer() {
    if (uploading_) {
        SnackbarTextUpdate("An upload is already on its way.");
        return;
    }
    // Stopping here fixes the set: slots not reached stay empty and the upload reports them as
    // such.
    if (recording_) {
        StopRoutine(recordingRoutine_);
        recording_ = false;
        SnackbarTextUpdate("Stoped Recording");
    }
    StartRoutine(UploadCapturedData());
}

Routine RecordSceneController::UploadCapturedData() {
    if (!captured_) {
        SnackbarTextUpdate("No captured data available to upload.");
        co_return;
    }
    const std::shared_ptr<CapturedData> data = captured_;
    uploading_ = true;
    HttpForm form;
    form.UseMultipart();  // also when no picture made it and only the anchor goes
    std::size_t notRecorded = 0;
    for (std::size_t i = 0; i < data->capturedTextures.size(); ++i) {
        const std::string index = std::to_string(i);
        auto fail = [&](const std::string& why) {
            engine().log().Error("Error in iteration " + index + ": " + why);
            SnackbarTextUpdate("Error in iteration " + index + ": " + why);
        };
        const std::optional<CapturedPicture>& picture = data->capturedTextures[i];
        if (!picture && static_cast<int>(i) >= data->slotsReached) {
            // A recording stopped early: the slots after it are no fault of
            // the user's. The log names each; the screen says it once, below.
            engine().log().Error("Error in iteration " + index + ": the recording ended before this picture");
            ++notRecorded;
            continue;
        }
        if (!picture) {
            fail("no camera image was captured");
            continue;
        }
        // Pictures are encoded while the recording runs; the last ones may
        // still be on their worker.
        const CapturedPicture* pending = &*picture;
        if (!pending->ready()) {
            WaitUntil encoded([pending] { return pending->ready(); });
            co_await encoded;
        }
        PngBytes png = picture->png();
        Result<std::string> position = PositionJson(data->capturedPositions[i]);
        if (!png) {
            fail("the picture could not be encoded as PNG");
            continue;
        }
        if (!position) {
            fail(position.error());
            continue;
        }
        form.AddBinaryData("images[]", std::move(png), "image" + index + ".png", "image/png");
        form.AddBinaryData("json_data[]", *position, "position" + index + ".json", "application/json");
        SnackbarTextUpdate("Preparing data " + index);
    }

    if (aRCloudAnchorManager && aRCloudAnchorManager->anchorIdToResolve &&
        !aRCloudAnchorManager->anchorIdToResolve->empty()) {
        const std::string id = *aRCloudAnchorManager->anchorIdToResolve;
        form.AddField("text_data", id);
        SnackbarTextUpdate("Text data added: " + id);
    } else {
        engine().log().Warning("Anchor ID to resolve is null.");
        SnackbarTextUpdate("Anchor ID to resolve is null.");
    }

    SnackbarTextUpdate("Sending data");
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = SERVER_URL + "/upload";
    // The pictures of a recording are many megabytes: a long total, and a
    // minute of silence while the capture server stores them.
    request.timeout = std::chrono::minutes(15);
    request.lowSpeedTime = std::chrono::seconds(60);
    SetStreamedFormBody(request, form);
    progress_ = std::make_shared<HttpTransferProgress>();
    progress_->toSend = request.bodySource->size();
    request.progress = progress_;
    HttpResponse response = co_await SendHttp(std::move(request));
    if (response.ok) {
        engine().log().Info("Files uploaded successfully!");
        SnackbarTextUpdate("Files uploaded successfully!");
    } else {
        engine().log().Error("Error uploading files: " + response.error);
        SnackbarTextUpdate("Error uploading files: " + response.error);
    }
    // Sent or not, these pictures are done with; a recording started
    // meanwhile keeps its own.
    uploading_ = false;
    if (captured_ == data) captured_.reset();
}

}  // namespace vesk

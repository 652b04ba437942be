#pragma once
// The capture scene's controller: checks the processing server when the
// scene starts, records twenty camera pictures one second apart with the
// camera's position, and sends them with the identifier of the cloud anchor
// hosted in this run as one multipart upload to SERVER_URL + "/upload".
// Every step is told on the snackbar.
//
// Each picture is encoded to PNG on a worker thread as soon as it is taken;
// only the PNG is kept, and the upload streams the PNGs from where they are.
//
// Guarding the controls:
// - Send while a recording runs ends the recording first ("Stoped
//   Recording"), then sends the pictures taken so far.
// - Send while an upload runs is refused; the running one goes on.
// - Record while an upload runs starts a new recording of its own; the
//   upload goes on with the pictures it took and drops only those.
// - Stop ends a recording and an upload; the pictures stay to be sent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/captured_picture.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/net/http_types.h"

namespace vesk {

class ARCameraManager;
class ARCloudAnchorManager;
class SceneObject;
class SnackbarTextManager;

// What one recording holds: per slot the picture (none when no camera
// image could be had) and the camera's position.
struct CapturedData {
    explicit CapturedData(int slots)
        : capturedTextures(static_cast<std::size_t>(slots)), capturedPositions(static_cast<std::size_t>(slots)) {}
    std::vector<std::optional<CapturedPicture>> capturedTextures;
    std::vector<Vec3> capturedPositions;
    int slotsReached = 0;  // slots the recording has come to
};

class RecordSceneController : public Component {
public:
    static constexpr int kPictureCount = 20;
    static constexpr double kPictureInterval = 1.0;  // seconds

    SceneObject* SnackBar = nullptr;
    SnackbarTextManager* snackbarTextManager = nullptr;  // found on SnackBar at start
    ARCloudAnchorManager* aRCloudAnchorManager = nullptr;
    SceneObject* arCamera = nullptr;
    ARCameraManager* cameraManager = nullptr;  // found on arCamera at start
    std::string SERVER_URL;                    // the processing server's base URL, from the deployment

    void StartRecording();
    void StopRecording();
    void SendDataToServer();
    // The current camera frame, already on its way to PNG; none without a camera image.
    std::optional<CapturedPicture> CapturePicture();
    Vec3 GetCameraPosition() const;
    void SnackbarTextUpdate(const std::string& text);

    // For the progress display.
    bool recording() const { return recording_; }
    bool uploading() const { return uploading_; }
    // The data held (null: none); of the recording while one runs.
    const CapturedData* captured() const { return captured_.get(); }
    // The running upload's transfer (null while none runs).
    const HttpTransferProgress* uploadProgress() const { return uploading_ ? progress_.get() : nullptr; }

protected:
    void Start() override;

private:
    Routine CheckServer(std::string url);
    Routine StartCapture(int n);
    Routine UploadCapturedData();

    std::shared_ptr<CapturedData> captured_;
    std::shared_ptr<HttpTransferProgress> progress_;
    std::uint64_t recordingRoutine_ = 0;
    bool recording_ = false;
    bool uploading_ = false;
};

}  // namespace vesk

#pragma once
// The "Record" scene on the simulated AR platform: a room with a floor and a
// wall (sky above it), a processing server of the test's own, and helpers to
// place and host the anchor, record and walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/ar_cloud_anchor_manager.h"
#include "capture/record_scene.h"
#include "capture/record_scene_controller.h"
#include "multipart_reader.h"
#include "platform/ar/ar_sim_fixture.h"
#include "platform/engine/deployment_config.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"
#include "support/http_fixture.h"

namespace vesk::test {

class RecordSceneTest : public ::testing::Test {
protected:
    HttpFixtureServer server;
    TestApp app{SimPhoneOptions{}, true};
    SimAR sim;

    static SimARWorldDesc World() {
        SimARWorldDesc w = RoomWorld();
        w.imageWidth = 160;
        w.imageHeight = 120;
        return w;
    }

    // Opens the scene against `serverUrl` (the fixture when empty).
    void Open(SimARWorldDesc world = World(), std::string serverUrl = "") {
        app.engine().deployment().extra[kCaptureServerUrlKey] = serverUrl.empty() ? server.BaseUrl() : serverUrl;
        server.Route("/", FixtureResponse::Json(R"({"service":"test"})"));
        server.Route("/upload", FixtureResponse::Json(R"({"status":"ok"})"));
        sim = InstallSimAR(app.engine(), std::move(world));
        app.RegisterAppScenes();
        app.Load(kRecordSceneName);
        app.Run(0.3);
        startMessages = Snackbar();
        app.ClearRecords();
    }
    std::vector<std::string> startMessages;  // the snackbar's texts while the scene opened

    RecordSceneController& controller() { return *app.scene().FindObjectOfType<RecordSceneController>(); }
    ARCloudAnchorManager& anchors() { return *app.scene().FindObjectOfType<ARCloudAnchorManager>(); }

    // Looks down at the floor, taps 3 m ahead, hosts the anchor and looks up again.
    std::string PlaceAndHost() {
        sim.world->SetCameraPose({0, 1.5f, 0}, 0, 30);
        app.Frames(2);
        const Vec3 p = Camera::main(app.scene())->WorldToScreenPoint({0, 0, 3});
        app.engine().input().SetFinger(0, {p.x, p.y});
        app.Frames(1);
        app.engine().input().ReleaseFinger(0);
        app.Frames(1);
        sim.world->SetCameraPose({0, 1.5f, 0}, 0, 0);
        app.Press("HostAnchor");
        app.RunUntil([this] { return !anchors().anchorHostInProgress; }, 5);
        return anchors().anchorIdToResolve.value_or("");
    }

    // Records while walking ahead 0.1 m a second, half-way between two pictures.
    void RecordWalking(double seconds) {
        app.Press("StartRecording");
        for (double t = 0; t + 1e-9 < seconds; t += 1) {
            app.Run(0.5);
            sim.world->MoveCamera({0, 0, 0.1f});
            app.Run(std::min(0.5, seconds - t - 0.5));
        }
    }

    std::vector<std::string> Snackbar() const {
        std::vector<std::string> texts;
        for (const BusEvent& e : app.EventsOf("snackbar")) texts.push_back(e.text);
        return texts;
    }

    // The parts of the last upload the server received.
    std::vector<FormPart> UploadedParts() {
        const auto uploads = server.RequestsTo("/upload");
        if (uploads.empty()) {
            ADD_FAILURE() << "nothing was uploaded";
            return {};
        }
        const RecordedRequest& r = uploads.back();
        auto parts = ReadMultipart(r.body, r.Header("Content-Type").value_or(""));
        if (!parts) ADD_FAILURE() << "the upload is not multipart/form-data: " << r.Header("Content-Type").value_or("");
        return parts.value_or(std::vector<FormPart>{});
    }

    bool WaitForUpload(double seconds = 10) {
        return app.RunUntil([this] { return !controller().uploading(); }, seconds);
    }
};

}  // namespace vesk::test

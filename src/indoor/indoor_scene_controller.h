#pragma once
// The central component of the indoor AR scene, on the object
// "IndoorController". Besides the node table, hotspots and models it shares
// with the outdoor scene (KGSceneController), it holds the AR framework's
// managers and the scene's screen elements, reports every press of its
// buttons and toggles through its three class-wide events, holds the screen
// in portrait at 60 frames a second, checks the AR session one second after
// the start, starts the location service, resolves each story's stored cloud
// anchor and puts the story's hotspot at its offset from it, switches the
// display of detected planes, hosts a new cloud anchor and saves it into a
// story, and clears the scene's state on restart.
//
// It decides no flow: the scenario controller (IndoorAppController) calls
// its per-frame operations and reacts to its events.
#include <functional>
#include <optional>
#include <string>

#include "ar_stories/ar_scene_controller.h"
#include "ar_stories/ar_scene_events.h"
#include "platform/ar/ar_anchor_manager.h"
#include "platform/engine/component_ref.h"

namespace vesk {

class MapQualityIndicator;

class IndoorSceneController : public ARSceneController, public ARSceneEvents<IndoorSceneController> {
public:
    static constexpr double kSessionCheckDelay = 1.0;  // seconds after the start
    static constexpr int kCloudAnchorLifetimeDays = 365;
    static constexpr float kModelLift = 0.1f;    // metres above the hotspot
    static constexpr float kModelScale = 0.1f;   // of the model templates
    static constexpr float kCloseFactor = 1.5f;  // times the ring radius: too close
    static constexpr float kFarDistance = 10;    // metres: too far

    // --- templates ---
    Template storyHotspotTemplate;
    Template placeHotspotTemplate;
    Template anchorMarkerTemplate;  // its first child is shown once hosted
    Template mapQualityIndicatorTemplate;
    Template moveToolTemplate;

    // --- screen elements (SaveKGButton, NodesToggleGroup, inf and the story tab are the base's) ---

    // --- hosting state ---
    ComponentRef<ARAnchor> _anchor;  // the local anchor on the tapped plane
    SceneObjectRef CloudAnchor;      // the anchor marker
    SceneObjectRef indicatorGO;
    ComponentRef<MapQualityIndicator> _qualityIndicator;
    bool fineQuality = false;
    std::optional<HostCloudAnchorPromise> _hostPromise;
    std::optional<HostCloudAnchorResult> _hostResult;
    std::string AnchorID;
    SceneObjectRef _moveTool;
    Mat4 rotatedAndTranslatedCoordinateSystem{1};
    Vec3 _hotspotPosition{0};

    // --- reporting and screen elements ---
    // ButtonClicked, ToggleChanged and ScenarioChanged raise the events (ARSceneEvents).
    // OkButton, HostButton, KGSettingButton, KGSettingPanel, SaveKGButton,
    // PlaceToggle, StoryToggle, NodesToggleGroup.
    void ButtonsVisibility(bool value);
    // The session state HandleARSessionErrors found unusable, and the error
    // message with its name in the placeholder.
    ARSessionState sessionErrorState = ARSessionState::None;
    std::string SessionErrorText() const;
    void OnPlaneToggled(bool enabled);
    void UpdatePlaneVisibility(bool enabled);
    void OnPlaceToggled(bool value) override;
    void OnStoryToggled(bool value) override;
    void OnKGSettingButtonClicked() {}
    void OnBackClicked() override {}

    // --- resolving ---
    // One step over every node, every frame of scenario A: a node neither
    // resolved nor resolving asks for its cloud anchor; a resolving node is
    // polled (in the same frame): success puts its hotspot up, any other end
    // lets it ask again on the next frame.
    void ResolveCloudAnchors();
    void ResolvingCloudAnchors(int index);
    void CheckResolveProgress(int index);
    // Raises ARCoreErr unless the session is ready, initialising or tracking.
    void HandleARSessionErrors();
    void Restart();

    // --- hosting a new cloud anchor ---
    void PerformHitTestAndPlaceAnchor();
    void PerformHitTest(Vec2 screenPosition);
    void HostingCloudAnchors();
    Pose GetCameraPose() const;
    void OnHostClicked();
    Routine HostAnchor();
    void OnOkButtonClicked();
    // Sends the anchor into the chosen story; `answered` gets whether the
    // server took it. False: nothing was sent (no stories yet, no story chosen).
    bool OnSaveKGClicked(std::function<void(bool)> answered = {}) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    void WirePresses();
    SceneObject* CreateHotspot(KGNode& node, int index, ARCloudAnchor& anchor);
    void ForgetHostingState();

    std::uint64_t hostRoutine_ = 0;
};

}  // namespace vesk

#pragma once
// The central component of the outdoor AR scene, on the object
// "OutdoorController". Besides the node table, hotspots and models it shares
// with the indoor scene (KGSceneController), it holds the AR framework's
// managers and the scene's screen elements, reports every press of its
// buttons and toggles through its three class-wide events, holds the screen
// in portrait at 60 frames a second, starts the location service, switches
// the session's geospatial mode on once the device supports it, samples the
// Earth's tracking state and the camera's geospatial pose, shows their
// accuracies, places every story that carries a geospatial anchor identifier
// at its latitude, longitude and altitude, and clears the scene's state on
// restart.
//
// A curator gives a story a new place (outdoor_anchoring.cpp): a tap on a
// plane puts the move tool and an anchor marker there; hosting turns the
// tool's position into a latitude, longitude and altitude and forms the
// identifier; saving writes both into the chosen story.
//
// It decides no flow: the scenario controller (OutdoorAppController) calls
// its per-frame operations and reacts to its events.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ar_stories/ar_scene_controller.h"
#include "ar_stories/ar_scene_events.h"
#include "platform/ar/ar_types.h"
#include "platform/engine/component_ref.h"

namespace vesk {

class AREarthManager;
class ARExtensions;
class ARGeospatialAnchor;
class Text;

class OutdoorSceneController : public ARSceneController, public ARSceneEvents<OutdoorSceneController> {
public:
    static constexpr const char* kPrivacyPromptKey = "HasDisplayedGeospatialPrivacyPrompt";
    static constexpr float kModelLift = 0.1f;   // metres above the hotspot
    static constexpr float kModelScale = 0.1f;  // of the model templates

    // --- AR framework, set in the scene (the shared managers are the base's) ---
    AREarthManager* earthManager = nullptr;
    ARExtensions* extensions = nullptr;  // the session configuration's geospatial mode

    // --- templates (the node toggle and the models are the base's) ---
    Template storyHotspotTemplate;  // tagged "hotspot"
    Template anchorMarkerTemplate;
    Template moveToolTemplate;

    // --- screen elements (SaveKGButton, NodesToggleGroup, inf and the story tab are the base's) ---
    SceneObject* InfoPanel = nullptr;  // the accuracy readout's panel
    Text* InfoText = nullptr;
    SceneObject* MinimapParent = nullptr;
    SceneObject* ARViewCanvas = nullptr;  // the overlay shown while browsing

    // Degrees; the scene's setting, read when an anchor is hosted.
    double Heading = 0;

    // --- Earth ---
    TrackingState earthTrackingState = TrackingState::None;
    GeospatialPose pose;  // at the last sample; all zero while the Earth was not tracked

    // --- anchoring ---
    bool _planeVisibility = true;
    Pose hitPose;
    SceneObjectRef _moveTool;
    SceneObjectRef _anchorSceneB;  // the anchor marker
    ComponentRef<ARGeospatialAnchor> _geoAnchor;
    float GeoAnchorLat = 0;
    float GeoAnchorLon = 0;
    double GeoAnchorAlt = 0;
    std::string GeoAnchorID;

    // --- per frame ---
    // Switches the session's geospatial mode on once the device supports it.
    void CheckGeospatialFeature();
    // Samples the Earth's tracking state and the camera's geospatial pose.
    void CheckLocalization();
    // While the Earth is tracked: the readout of the last sample's accuracies;
    // while it is found too roughly to place stories (limited): the line
    // asking to point the camera at buildings instead.
    void UpdateInfoPanel();

    // --- screen elements ---
    // HostButton, KGSettingButton, KGSettingPanel, SaveKGButton, PlaneToggle,
    // PlaceToggle, StoryToggle, KGSettingPanel again, NodesToggleGroup.
    void ButtonsVisibility(bool value);
    void OnBackClicked() override {}

    // --- placing the stories ---
    // Puts a story whose identifier marks a geographic place on a geospatial
    // anchor there: its hotspot "HotspotObject<index>" on the anchor, its
    // model 0.1 s later. Any other story keeps only its node. A story the
    // Earth cannot place yet (not tracked well enough: a phone's session
    // starts after the stories arrive) waits and is placed once it is.
    void AddingAnchor(const std::shared_ptr<KGNode>& node, int index);
    // Story toggles off, hotspots, marker, move tool and models gone, and a
    // new story answer awaited.
    void RestartAR();

    // --- anchoring a story (outdoor_anchoring.cpp) ---
    void OnPlaneToggled(bool enabled);
    // Every frame of scenario B: a tap that began this frame, off the controls, while planes show.
    void HandleTouchInput();
    void PerformAnchorHitTest(Vec2 screenPosition);
    void OnHostClicked();
    void HostGeospatialAnchor();
    void OnKGSettingButtonClicked();
    void SetKGPanelState(bool state);
    void OnPlaceToggled(bool enabled) override;
    void OnStoryToggled(bool enabled) override;
    // Sends the place into the chosen story; `answered` gets whether the
    // server took it. False: nothing was sent (no stories yet, no story chosen).
    bool OnSaveKGClicked(std::function<void(bool)> answered = {}) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnNodeStored(const std::shared_ptr<KGNode>& node, int index) override;
    bool setsPlayButtonOnHotspot() const override { return false; }
    bool takesLaterStoriesAnswers() const override { return false; }

private:
    void WirePresses();
    // The stories with a place that waited for the Earth, placed at the next check that finds it tracked.
    void PlaceWaitingStories();
    std::vector<std::pair<std::shared_ptr<KGNode>, int>> waitingStories_;
};

}  // namespace vesk

#pragma once
// The "Map" scene's controller: a prepared map picture of a fixed area with
// the user's position (refreshed every 2 seconds while inside the area), a
// marker per published story, story cards, the detail panel (map variant)
// and a place search.
//
// After a place search the map is rebuilt around the place found: the
// stories are loaded again and shown once, and the searched place stays
// the current position until the user moves the map or asks for their own
// position again (the device's fixes do not overwrite it meanwhile).
//
// The place search runs when editing of the search field ends, never on each
// keystroke, and sends at most one request a second (public search services
// forbid more); a name searched before is answered from memory.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "map/map_area.h"
#include "map/map_services.h"
#include "platform/engine/component.h"
#include "platform/engine/image.h"
#include "platform/engine/scene.h"
#include "story_service/story.h"
#include "story_service/story_list_loader.h"

namespace vesk {

class MapPanner;
class RectTransform;
class StoryDetailPanel;
class StoriesNotice;
class InputField;
class StrapiAPI;
class Text;

class InteractiveMap : public Component {
public:
    static constexpr int kListSize = 50;
    static constexpr double kLoginPollSeconds = 1.0;
    static constexpr double kRequestPauseSeconds = 4.0;
    static constexpr double kPlayerUpdateSeconds = 2.0;
    static constexpr double kSearchIntervalSeconds = 1.0;  // between two search requests, unscaled
    static constexpr float kMarkerSize = 50;
    static constexpr Vec2 kCardPosition{0, -650};

    StrapiAPI* strapiAPI = nullptr;
    StoryDetailPanel* panel = nullptr;  // the map variant; its root is InfoTabMap
    bool storiesReceived = false;
    RectTransform* mapContainer = nullptr;
    TexturePtr mapImage;
    float mapScale = 2;
    float latitude = 44.39123f;
    float longitude = 8.980497f;
    float topLeftLatitude = 44.39505f;
    float topLeftLongitude = 8.97313f;
    float bottomRightLatitude = 44.3881f;
    float bottomRightLongitude = 8.98998f;
    TexturePtr playerSprite;
    TexturePtr storySprite;
    // A card whose child 0 holds the thumbnail element as its child 0, with a
    // text label (the title) and children "ReadMoreButton" and "CloseButton".
    Template clickedStoryMapInfo;
    SceneObject* InfoTabMap = nullptr;
    bool showMyLocation = true;
    bool isMapInstantiated = false;
    bool playerMarkerCreated = false;
    SceneObject* playerMarkerGO = nullptr;
    std::vector<Story> stories;
    std::vector<SceneObject*> StoryMapInfoArray;  // cards open; removed ones leave the list

    // --- place search ---
    std::string searchUrl;  // the service's base URL; empty: searching only logs that it cannot
    std::string userAgent;
    double searchTimeoutSeconds = 15;        // a slower answer counts as a failed search
    MapPanner* panner = nullptr;             // optional: the view the search and "my position" centre
    Text* searchStatus = nullptr;            // optional: tells a failed or fruitless search
    InputField* searchField = nullptr;       // optional: emptied when the user asks for their own position
    StoriesNotice* storiesNotice = nullptr;  // optional: says when the stories could not be loaded

    // --- operations ---
    void StartLocationService();
    void ProcessJson(std::string_view json);
    void InstantiateStaticMap();
    void CreatePlayerMarker();
    void CreateStoryMarkers();
    void CreateStoryMarker(const Story& story);
    Vec2 LatLonToPixelOffset(float lat, float lon) const;
    void UpdatePlayerLocation();
    void OnStoryClicked(const Story& story);
    void OnReadMoreClicked(const Story& story);
    void OnCloseClicked(SceneObject* card);
    // The search field's end of editing.
    void OnSearchPlaceInputChanged(const std::string& text);
    // "My position": follows the device again, at once when a fix inside the area is known.
    void ShowMyLocation();
    // The user moved the map: a searched place gives way to the device's position again.
    void OnMapMoved();
    // Loads the stories again (the notice's Retry after a failed request).
    void ReloadStories();

    MapCorners corners() const;
    // Whether a searched place holds the current position.
    bool holdingSearchedPlace() const { return !showMyLocation && searched_; }
    // Edge of a story marker in canvas units: kMarkerSize, or 48 density-
    // independent pixels of the phone screen when that is more.
    float MarkerSize() const;
    // A tap on markers at one spot: the first tap opens the newest story's
    // card, each further tap the next story there, round again after the last.
    void OnClusterClicked(const std::vector<Story>& cluster, std::size_t& next);
    // Counts the times the story markers were built (the street map's markers follow).
    std::uint64_t markersBuilt() const { return markersBuilt_; }

protected:
    void Start() override;

private:
    Routine _StartLocationService();
    void StartStoryLoader();
    void OnStories(Result<std::vector<Story>> read);
    void TakeDevicePosition();
    Routine PlayerLocationUpdater();
    Routine _SearchPlace(std::string query, std::uint64_t generation);
    void PlaceFoundAt(const PlaceFound& place);
    void SetSearchStatus(const std::string& text);
    void MovePlayerMarker();
    void CenterView();
    void RemoveCards();

    StoryListLoader storyLoader_{*this, {kLoginPollSeconds, kRequestPauseSeconds}};
    std::uint64_t searchGeneration_ = 0;
    std::uint64_t searchRoutine_ = 0;
    std::optional<double> lastSearchSent_;  // unscaled seconds
    // Answers already received, by name: nothing for a name the service does not know.
    std::map<std::string, std::optional<PlaceFound>> searchAnswers_;
    bool searched_ = false;
    bool backBound_ = false;
    // The device's position as the user's marker shows it: the last fix inside
    // the area, the default position until there is one. A searched place has its own marker.
    float playerLatitude_ = 0, playerLongitude_ = 0;
    SceneObject* placeMarker_ = nullptr;
    std::uint64_t markersBuilt_ = 0;
    void ShowPlaceMarker();
};

}  // namespace vesk

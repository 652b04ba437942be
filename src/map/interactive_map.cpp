/*
 * Places the user, the loaded stories and a searched place on one prepared map picture. The pair
 * latitude and longitude is the current position, written by device fixes or by a search, and
 * showMyLocation and searched_ decide which source holds it; the user's marker keeps its own pair.
 * Stories arrive through the loader's callbacks in OnStories and become markers, whose taps open a
 * card and from there the detail panel. Offsets derive from the picture's displayed size, so
 * InstantiateStaticMap has to run before markers are placed or the view is centred. A search
 * result repeats that build and the loading through PlaceFoundAt.
 */
#include "map/interactive_map.h"

#include <algorithm>

#include "map/map_panner.h"
#include "map/map_services.h"
#include "map/story_markers.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/text_format.h"
#include "platform/net/http_awaitable.h"
#include "platform/services/location.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "shell/phone_haptic.h"
#include "story_service/story_reader.h"
#include "story_service/strapi_api.h"
#include "story_view/stories_notice.h"
#include "story_view/story_card_ui.h"
#include "story_view/story_detail_panel.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

// When this many answers are held, _SearchPlace empties the whole memory before storing the next
// one.
constexpr std::size_t kRememberedSearches = 64;

// Text of nothing but whitespace gives an empty string. For "  Pegli " first is 2 and the last
// kept index is 6, so 6 - 2 + 1 = 5 characters remain.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Covers both a pointer that was never set and an object already marked destroyed.
bool Alive(const SceneObject* o) {
    return o && !o->destroyed();
}

// Returns a separate list, so callers can destroy children while looping without disturbing the
// parent's own list. Children already destroyed can still be listed by the parent and are left
// out.
std::vector<SceneObject*> LiveChildren(SceneObject& parent) {
    std::vector<SceneObject*> out;
    for (const auto& child : parent.children())
        if (!child->destroyed()) out.push_back(child.get());
    return out;
}

// Null when the child is missing as well as when it has no Button, so callers need one check.
Button* ChildButton(SceneObject& card, const std::string& name) {
    SceneObject* child = card.FindChild(name);
    return child ? child->GetComponent<Button>() : nullptr;
}

}  // namespace

MapCorners InteractiveMap::corners() const {
    return {topLeftLatitude, topLeftLongitude, bottomRightLatitude, bottomRightLongitude};
}

// The user's marker takes its position from playerLatitude_ and playerLongitude_, so the default
// position is copied there before the map is built.
void InteractiveMap::Start() {
    if (!InfoTabMap && panel) InfoTabMap = panel->InfoTab;
    playerLatitude_ = latitude;
    playerLongitude_ = longitude;
    if (panel) {
        panel->variant = DetailPanelVariant::Map;
        panel->HidePanel();
        panel->HideVideoView();
        // The map's panel binds picture back/next, video previous/next and
        // play now; its Back button when a story opens.
        panel->BindButtons();
    }
    // The map and the user's marker exist before the updater's first step,
    // so entering the scene reports no missing marker.
    if (!isMapInstantiated) InstantiateStaticMap();
    // The service may still be initializing when the loader and the updater begin; both check for
    // Running before they use a fix.
    StartLocationService();
    StartStoryLoader();
    StartRoutine(PlayerLocationUpdater());
    CenterView();
}

// --- location ------------------------------------------------------------------

void InteractiveMap::StartLocationService() {
    StartRoutine(_StartLocationService());
}

// Waits frame by frame until initialization ends, and stops a service that did not reach Running.
// If the user has location switched off it returns before enabling the compass, which
// TakeDevicePosition also checks.
Routine InteractiveMap::_StartLocationService() {
    ILocationService& location = Location(engine());
    if (!location.isEnabledByUser()) co_return;
    Compass(engine()).setEnabled(true);
    location.Start(1.0f, 0.1f);
    while (location.status() == LocationServiceStatus::Initializing) co_await NextFrame();
    if (location.status() != LocationServiceStatus::Running) location.Stop();
}

// Updates first and waits afterwards, so the marker does not stay at the default position for a
// whole interval when a fix is already there.
Routine InteractiveMap::PlayerLocationUpdater() {
    while (true) {
        UpdatePlayerLocation();
        co_await WaitForSeconds(kPlayerUpdateSeconds);
    }
}

// Keeps two positions up to date: the current one, which a searched place can hold, and the one
// the user's marker shows. A fix outside the area changes neither, so both keep their last value.
void InteractiveMap::UpdatePlayerLocation() {
    if (!Alive(playerMarkerGO)) {
        engine().log().Error("Player marker not instantiated.");
        return;
    }
    // A searched place holds the position until the user asks for their own again.
    ILocationService& location = Location(engine());
    if (showMyLocation && location.status() == LocationServiceStatus::Running) {
        const LocationInfo fix = location.lastData();
        if (InsideMapArea(corners(), fix.latitude, fix.longitude)) {
            latitude = fix.latitude;
            longitude = fix.longitude;
        }
    }
    // The user's marker always shows the device (a searched place has its own).
    if (location.status() == LocationServiceStatus::Running) {
        const LocationInfo fix = location.lastData();
        if (InsideMapArea(corners(), fix.latitude, fix.longitude)) {
            playerLatitude_ = fix.latitude;
            playerLongitude_ = fix.longitude;
        }
    }
    MovePlayerMarker();
}

// Recomputes the offset from the stored coordinates, so a failed or outside fix simply leaves the
// marker where it was.
void InteractiveMap::MovePlayerMarker() {
    if (!Alive(playerMarkerGO)) return;
    if (auto* rect = playerMarkerGO->GetComponent<RectTransform>())
        rect->anchoredPosition = LatLonToPixelOffset(playerLatitude_, playerLongitude_);
}

// The flags change before UpdatePlayerLocation, which would otherwise refuse to overwrite the
// searched position; CenterView comes last to use the coordinates just taken.
void InteractiveMap::ShowMyLocation() {
    PhoneHaptic::Vibrate(engine(), 10);
    showMyLocation = true;
    searched_ = false;
    // What the search said no longer holds: its text and the searched place go.
    SetSearchStatus("");
    if (searchField) searchField->SetTextWithoutNotify("");
    if (Alive(placeMarker_)) scene().Destroy(*placeMarker_);
    placeMarker_ = nullptr;
    UpdatePlayerLocation();
    CenterView();
}

// Changes the flags alone. The view is not recentred, which would pull the map away from the
// finger, and the place marker stays until ShowMyLocation or the next search result removes it.
void InteractiveMap::OnMapMoved() {
    if (!holdingSearchedPlace()) return;
    showMyLocation = true;
    searched_ = false;
}

// Needs the picture in place: without it the size is zero, and the offset then comes out as the
// centre for each position.
void InteractiveMap::CenterView() {
    if (panner) panner->CenterOn(LatLonToPixelOffset(latitude, longitude));
}

// --- stories -------------------------------------------------------------------------

void InteractiveMap::StartStoryLoader() {
    // One loader at a time; answers to an earlier loader's requests are dropped.
    storyLoader_.AskForNewest(kListSize);
    // The callbacks share state with the rest of the class: storiesReceived is the stop signal,
    // and whoever starts a new load clears it first.
    storyLoader_.done = [this] { return storiesReceived; };
    storyLoader_.beforeRequest = [this] { TakeDevicePosition(); };
    storyLoader_.deliver = [this](Result<std::vector<Story>> read) { OnStories(std::move(read)); };
    storyLoader_.Start(strapiAPI);
}

void InteractiveMap::TakeDevicePosition() {
    // The device's position for the request, unless a searched place holds
    // it; only a running service's fix inside the area counts (a stopped one
    // reports 0, 0).
    ILocationService& location = Location(engine());
    // The compass is switched on in _StartLocationService once the user allows location, so here
    // it also tells that location was requested.
    if (Compass(engine()).enabled() && showMyLocation && location.status() == LocationServiceStatus::Running) {
        const LocationInfo fix = location.lastData();
        if (InsideMapArea(corners(), fix.latitude, fix.longitude)) {
            latitude = fix.latitude;
            longitude = fix.longitude;
        }
    }
}

// The flag is set for a failed read too, so after a failure a new load has to come from
// ReloadStories or another search. Markers are rebuilt when TakePublishedStories reports true.
void InteractiveMap::OnStories(Result<std::vector<Story>> read) {
    storiesReceived = true;
    if (TakePublishedStories(storiesNotice, std::move(read), stories)) CreateStoryMarkers();
}

// The flag must be cleared first, because the loader's done callback returns it.
void InteractiveMap::ReloadStories() {
    storiesReceived = false;
    StartStoryLoader();
}

// Adds to the stories already held instead of replacing them, then rebuilds the markers from the
// full list. JSON that cannot be read leaves list and markers as they were. The limit is set here
// because this path does not go through StartStoryLoader.
void InteractiveMap::ProcessJson(std::string_view json) {
    storyLoader_.maxStories = kListSize;
    auto read = storyLoader_.Read(json);
    if (!read) return;
    AppendPublished(std::move(*read), stories);
    CreateStoryMarkers();
}

// --- the map ---------------------------------------------------------------------------

void InteractiveMap::InstantiateStaticMap() {
    // The marker pointers are forgotten before the container's children are destroyed, so later
    // code does not reach for the old objects. The flag is set even without a container.
    isMapInstantiated = true;
    playerMarkerCreated = false;
    playerMarkerGO = nullptr;
    placeMarker_ = nullptr;
    if (!mapContainer) return;
    SceneObject& container = mapContainer->gameObject();
    for (SceneObject* child : LiveChildren(container)) scene().Destroy(*child);
    // The list starts empty after each build; Start and PlaceFoundAt both start the loader
    // afterwards to fill it again.
    stories.clear();
    // An image of 1000 by 800 pixels at mapScale 2 is shown 2000 by 1600 units large; without an
    // image the size is zero.
    const Vec2 size = mapImage ? Vec2(static_cast<float>(mapImage->width()) * mapScale,
                                      static_cast<float>(mapImage->height()) * mapScale)
                               : Vec2(0);
    // Created before the markers, because LatLonToPixelOffset reads its size and because later
    // siblings are drawn over it.
    SceneObject& picture = ui::CreateRect(scene(), container, "StaticMap", {0, 0}, size);
    picture.AddComponent<RawImage>().texture = mapImage;
    // The container is as large as the map, so a view can move it by its edges.
    mapContainer->SetSizeWithCurrentAnchors(0, size.x);
    mapContainer->SetSizeWithCurrentAnchors(1, size.y);
    // The new size changes how far the map may be moved, so the present offset is limited again.
    if (panner) panner->Clamp();
    CreatePlayerMarker();
    // With the list just emptied this adds no marker, but it still advances markersBuilt_, so
    // followers notice the change.
    CreateStoryMarkers();
}

// Does nothing while playerMarkerCreated is set; InstantiateStaticMap resets that flag after a
// rebuild.
void InteractiveMap::CreatePlayerMarker() {
    if (playerMarkerCreated || !playerSprite || !mapContainer) return;
    UIImage& marker =
        ui::CreatePanel(scene(), mapContainer->gameObject(), "PlayerMarker", Vec4(1),
                        LatLonToPixelOffset(playerLatitude_, playerLongitude_), {MarkerSize(), MarkerSize()});
    marker.sprite = playerSprite;
    marker.raycastTarget = false;  // taps go to the story markers and the map under it
    playerMarkerGO = &marker.gameObject();
    playerMarkerCreated = true;
}

float InteractiveMap::MarkerSize() const {
    if (!mapContainer) return kMarkerSize;
    // If the minimum tap size comes to 72 canvas units the marker is 72 wide; if it comes to 40,
    // kMarkerSize keeps it at 50.
    return std::max(kMarkerSize, PhoneDpToCanvasUnits(*mapContainer, engine().screenSize(), kMinMarkerDp));
}

void InteractiveMap::CreateStoryMarkers() {
    if (!mapContainer) return;
    // The name prefix has to match the one in CreateStoryMarker; it spares the picture, the user's
    // marker and the place marker, which share this container.
    for (SceneObject* child : LiveChildren(mapContainer->gameObject()))
        if (child->name().starts_with("StoryMarker_")) scene().Destroy(*child);
    ++markersBuilt_;
    // Markers closer than half a marker (most of one under the other) are
    // drawn as one, with their count; each story keeps its marker, those
    // under a group's first hidden. Markers further apart still show enough
    // of themselves to be told apart and tapped.
    const float size = MarkerSize();
    std::vector<Vec2> positions;
    for (const Story& story : stories) positions.push_back(LatLonToPixelOffset(story.Latitude, story.Longitude));
    // Turns the groups round into a lookup from story to group. With groups {0, 2} and {1},
    // groupOf becomes {0, 1, 0}.
    std::vector<std::size_t> groupOf(stories.size(), 0);
    const std::vector<MarkerGroup> groups = GroupMarkers(positions, size / 2);
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t member : groups[g].members) groupOf[member] = g;
    for (std::size_t i = 0; i < stories.size(); ++i) {
        CreateStoryMarker(stories[i]);
        // CreateStoryMarker returns nothing, so the marker is fetched as the newest live child.
        // This relies on new children being added at the end.
        SceneObject& marker = *LiveChildren(mapContainer->gameObject()).back();
        const MarkerGroup& group = groups[groupOf[i]];
        if (group.members.size() < 2) continue;
        // For the group {0, 2}, marker 0 stays visible and gets the count 2, while marker 2 is
        // hidden.
        if (group.members.front() != i) {
            marker.SetActive(false);
            continue;
        }
        AddMarkerCount(scene(), marker, size, group.members.size());
        // Holds copies of the stories, so the listener does not depend on the stories vector,
        // which is cleared and refilled.
        std::vector<Story> cluster;
        for (std::size_t member : group.members) cluster.push_back(stories[member]);
        if (auto* button = marker.GetComponent<Button>()) {
            // Removes the single-story listener from CreateStoryMarker; otherwise one tap would
            // open a story twice.
            button->onClick.RemoveAllListeners();
            // The position in the cluster sits behind a shared pointer, so the lambda can advance
            // it without being mutable and copies of the lambda share one count.
            button->onClick.AddListener(lifetime(),
                                        [this, cluster = std::move(cluster), next = std::make_shared<std::size_t>(0)] {
                                            OnClusterClicked(cluster, *next);
                                        });
        }
    }
    // The searched place and the user's marker stay on top of the stories'.
    if (Alive(placeMarker_)) placeMarker_->SetSiblingIndex(mapContainer->gameObject().childCount());
    // Moved after the place marker, so the user's marker ends up topmost.
    if (Alive(playerMarkerGO)) playerMarkerGO->SetSiblingIndex(mapContainer->gameObject().childCount());
}

// With three stories, next runs 0, 1, 2 and back to 0. The empty check also prevents a modulo by
// zero.
void InteractiveMap::OnClusterClicked(const std::vector<Story>& cluster, std::size_t& next) {
    if (cluster.empty()) return;
    OnStoryClicked(cluster[next % cluster.size()]);
    next = (next + 1) % cluster.size();
}

void InteractiveMap::CreateStoryMarker(const Story& story) {
    if (!mapContainer) return;
    UIImage& marker =
        ui::CreatePanel(scene(), mapContainer->gameObject(), "StoryMarker_" + story.Title, Vec4(1),
                        LatLonToPixelOffset(story.Latitude, story.Longitude), {MarkerSize(), MarkerSize()});
    marker.sprite = story.markerPicture ? story.markerPicture : storySprite;
    auto& button = marker.gameObject().AddComponent<Button>();
    button.targetGraphic = &marker;
    // The story is captured by value, since the vector it came from may be cleared while the
    // marker exists.
    button.onClick.AddListener(lifetime(), [this, story] { OnStoryClicked(story); });
}

// Reads the current position, so searched_ and the coordinates must be set first. Without a
// searched place it just removes the old marker.
void InteractiveMap::ShowPlaceMarker() {
    if (Alive(placeMarker_)) scene().Destroy(*placeMarker_);
    placeMarker_ = nullptr;
    if (!mapContainer || !searched_) return;
    // Amber in a dark ring: not a story's red, not the user's blue.
    UIImage& marker =
        CreateRoundMarker(scene(), mapContainer->gameObject(), "PlaceMarker", LatLonToPixelOffset(latitude, longitude),
                          MarkerSize(), Vec4(1.0f, 0.66f, 0.12f, 1));
    placeMarker_ = &marker.gameObject();
    if (Alive(playerMarkerGO)) playerMarkerGO->SetSiblingIndex(mapContainer->gameObject().childCount());
}

// With the default corners and a picture of 2000 by 1600, the default position lies about 44%
// across and 45% up, which gives roughly (-126, -79) from the centre.
Vec2 InteractiveMap::LatLonToPixelOffset(float lat, float lon) const {
    Vec2 size{0};
    if (mapContainer)
        if (auto* picture = mapContainer->gameObject().GetComponentInChildren<RawImage>(true))
            if (auto* rect = picture->rectTransform()) size = rect->size();
    return MapPixelOffset(corners(), size, lat, lon);
}

// --- story cards and the panel ----------------------------------------------------------

void InteractiveMap::RemoveCards() {
    for (SceneObject* card : StoryMapInfoArray)
        if (Alive(card)) scene().Destroy(*card);
    StoryMapInfoArray.clear();
}

// Earlier cards are removed first, so at most one card is open after a tap.
void InteractiveMap::OnStoryClicked(const Story& story) {
    PhoneHaptic::Vibrate(engine(), 10);
    engine().log().Info("Story Clicked: " + story.Title + ", Location: (" + FormatGeneral(story.Latitude) + ", " +
                        FormatGeneral(story.Longitude) + ")");
    RemoveCards();
    if (clickedStoryMapInfo && mapContainer) {
        // The card hangs on the container's parent, so it stays put while the map is dragged and
        // is not destroyed with the map's children on a rebuild.
        SceneObject& card = OpenStoryCard(
            scene(), clickedStoryMapInfo, mapContainer->gameObject().parent(), kCardPosition, strapiAPI, story,
            lifetime(), [this, story] { OnReadMoreClicked(story); },
            [this](SceneObject* closed) { OnCloseClicked(closed); });
        StoryMapInfoArray.push_back(&card);
    }
    // The media lists are filled at the tap, not in OnReadMoreClicked, which sets text, link and
    // picture alone.
    if (panel) panel->FillMediaLists(story);
}

void InteractiveMap::OnReadMoreClicked(const Story& story) {
    PhoneHaptic::Vibrate(engine(), 10);
    engine().log().Info("Read More Clicked for Story: " + story.Title);
    if (!panel) return;
    panel->ShowPanel();
    // Bound once: a listener per opening would close the panel (and vibrate) that many times.
    if (!backBound_ && InfoTabMap) {
        if (Button* back = ChildButton(*InfoTabMap, "BackButton")) {
            // Bound to the panel's lifetime because the listener calls the panel, not this
            // component.
            back->onClick.AddListener(panel->lifetime(), [p = panel] { p->InfoTabBackButtonClicked(); });
            // Set after the button was found, so a missing button is looked for again at the next
            // opening.
            backBound_ = true;
        }
    }
    if (panel->InfoTabTitle) panel->InfoTabTitle->setText(story.Title);
    if (panel->InfoTabContent) panel->InfoTabContent->setText(story.Content);
    panel->ShowStoryText(story.Content);
    panel->SetExternalLink(story.Link);
    // A story without an image passes an empty optional, so no empty address is handed on as a
    // picture.
    panel->ShowPicture(story.ImageURL.empty() ? std::nullopt : std::optional<std::string>(story.ImageURL));
}

void InteractiveMap::OnCloseClicked(SceneObject* card) {
    PhoneHaptic::Vibrate(engine(), 10);
    // The card may be gone already (another story was chosen meanwhile).
    auto it = std::find(StoryMapInfoArray.begin(), StoryMapInfoArray.end(), card);
    if (it == StoryMapInfoArray.end()) return;
    // Leaves the list before it is destroyed, so RemoveCards does not meet it again.
    StoryMapInfoArray.erase(it);
    if (Alive(card)) scene().Destroy(*card);
}

// --- place search -----------------------------------------------------------------------

void InteractiveMap::OnSearchPlaceInputChanged(const std::string& text) {
    const std::string query = Trim(text);
    // Blank input ends here, before a running search is stopped.
    if (query.empty()) return;
    if (searchUrl.empty()) {
        engine().log().Warning("Place search: the deployment configuration names no search service (map_search_url)");
        SetSearchStatus("Search unavailable");
        return;
    }
    // The newest search wins: one still waiting or in flight is dropped.
    if (searchRoutine_) StopRoutine(searchRoutine_);
    searchRoutine_ = 0;
    // Advanced even when the answer comes from memory, so a late reply to an older request no
    // longer matches and is dropped.
    ++searchGeneration_;
    if (auto known = searchAnswers_.find(query); known != searchAnswers_.end()) {
        // A remembered name without a place means the service answered but knew none, so it is not
        // asked again.
        if (known->second) {
            PlaceFoundAt(*known->second);
        } else {
            engine().log().Info("No place found for: " + query);
            SetSearchStatus("Not found");
        }
        return;
    }
    searchRoutine_ = StartRoutine(_SearchPlace(query, searchGeneration_));
}

// Takes the query by value, because the routine goes on after the caller's string is gone.
Routine InteractiveMap::_SearchPlace(std::string query, std::uint64_t generation) {
    // The app's clock: real time on a device and in the desktop app.
    const double now = engine().time().unscaledTime();
    // If the last request went out at 10.0 and it is now 10.4, the wait is 0.6 seconds. The first
    // search has no earlier time and goes at once.
    if (lastSearchSent_ && now < *lastSearchSent_ + kSearchIntervalSeconds)
        co_await WaitForSecondsRealtime(*lastSearchSent_ + kSearchIntervalSeconds - now);
    // Read again after the wait, since now is out of date by then and the next interval counts
    // from the actual sending.
    lastSearchSent_ = engine().time().unscaledTime();
    engine().log().Info("Searching for place: " + query);
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = PlaceSearchUrl(searchUrl, query);
    request.headers.emplace_back("User-Agent", userAgent.empty() ? kMapUserAgent : userAgent);
    request.timeout = std::chrono::milliseconds(static_cast<long long>(searchTimeoutSeconds * 1000));
    HttpResponse response = co_await SendHttp(std::move(request));
    // Checked straight after the wait for the answer, before status, memory or map are touched.
    if (generation != searchGeneration_) co_return;
    // A failed request is not remembered, so the same name can be sent again.
    if (!response.ok) {
        engine().log().Error(response.error);
        SetSearchStatus("Search failed");
        co_return;
    }
    const auto place = ParsePlaceSearchAnswer(response.body);
    if (searchAnswers_.size() >= kRememberedSearches) searchAnswers_.clear();
    // Stores an empty result as well, which is what lets OnSearchPlaceInputChanged answer "Not
    // found" from memory.
    searchAnswers_[query] = place;
    if (!place) {
        engine().log().Info("No place found for: " + query);
        SetSearchStatus("Not found");
        co_return;
    }
    engine().log().Info("Place found: " + query + " (" + FormatGeneral(place->latitude) + ", " +
                        FormatGeneral(place->longitude) + ")");
    PlaceFoundAt(*place);
}

void InteractiveMap::SetSearchStatus(const std::string& text) {
    if (searchStatus) searchStatus->setText(text);
}

void InteractiveMap::PlaceFoundAt(const PlaceFound& place) {
    SetSearchStatus("");
    latitude = place.latitude;
    longitude = place.longitude;
    // Set before the loader starts, so TakeDevicePosition does not replace the place with a device
    // fix.
    showMyLocation = false;
    searched_ = true;
    // The map is built again around the place and the stories loaded anew.
    isMapInstantiated = false;
    // The order matters from here: the build resets placeMarker_ and supplies the picture size, so
    // the marker follows it, and the loader needs the flag cleared.
    storiesReceived = false;
    InstantiateStaticMap();
    ShowPlaceMarker();
    StartStoryLoader();
    CenterView();
}

}  // namespace vesk

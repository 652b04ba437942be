/*
 * Puts together the map scene: it creates the objects, adds the components, fills in their fields
 * and connects their events. BuildMapScene makes one InteractiveMap the hub; the panner, search
 * field, status text, story panel, notice and street-map layer are all handed to it or hold a
 * reference to it. Picture and corner data come from the packaged JSON, service settings from the
 * deployment configuration. The drag view and the street-map layer fill the same area under the
 * top bar, and the toggle shows one while hiding the other. Fields are set during the build, so
 * components find their references in place afterwards.
 */
#include "map/map_scene.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "map/interactive_map.h"
#include "map/map_panner.h"
#include "map/map_services.h"
#include "map/osm_map_grid.h"
#include "map/street_map_layer.h"
#include "platform/engine/app_paths.h"
#include "platform/engine/deployment_config.h"
#include "platform/engine/engine.h"
#include "platform/net/http_cache.h"
#include "platform/net/json_util.h"
#include "platform/services/services.h"
#include "shell/home_page.h"
#include "shell/phone_haptic.h"
#include "story_service/strapi_api.h"
#include "story_view/stories_notice.h"
#include "story_view/story_card_ui.h"
#include "story_view/story_detail_panel.h"
#include "story_view/story_detail_panel_ui.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {
using namespace ui;

constexpr float kTopBarHeight = 310;

// Gives null when the engine has no IResources service, so the sprite and picture fields filled
// from here may be null. OSMMapGrid, for one, then logs an error and places no marker.
TexturePtr Picture(Scene& scene, const std::string& path) {
    auto* resources = scene.engine().services().Get<IResources>();
    return resources ? resources->LoadPicture(path) : nullptr;
}

// The packaged map picture and the corners beside it; the defaults without the file.
struct MapPicture {
    std::string path = "map/interactive_map";
    MapCorners corners;
};

// Each value falls back on its own: a file that holds just "picture" changes the path and keeps
// the four default corners, and a missing or unparsable file keeps everything.
MapPicture ReadMapPicture(const AppPaths& paths) {
    MapPicture picture;
    std::ifstream in(paths.assetsPath() + "/resources/map/interactive_map.json", std::ios::binary);
    if (!in) return picture;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto json = ParseJson(text);
    if (!json) return picture;
    if (auto path = JsonString(JsonGet(*json, "picture"))) picture.path = *path;
    // Writes through `out` only when the JSON holds a number at which/axis; otherwise the default
    // already in the field stays.
    const auto corner = [&](const char* which, const char* axis, float& out) {
        if (auto v = JsonNumber(JsonPath(*json, {which, axis}))) out = static_cast<float>(*v);
    };
    corner("top_left", "latitude", picture.corners.topLeftLatitude);
    corner("top_left", "longitude", picture.corners.topLeftLongitude);
    corner("bottom_right", "latitude", picture.corners.bottomRightLatitude);
    corner("bottom_right", "longitude", picture.corners.bottomRightLongitude);
    return picture;
}

// An element filling the canvas below the top bar.
void BelowTopBar(SceneObject& element) {
    auto* rt = element.GetComponent<RectTransform>();
    // The inset equals the bar's own height, so the element begins exactly where the top bar ends.
    // Changing kTopBarHeight moves both together.
    rt->StretchToParent(0, 0, 0, kTopBarHeight);
}

Button& BarButton(Scene& scene, SceneObject& parent, const std::string& name, const std::string& caption, Vec2 topLeft,
                  Vec2 size, Vec4 color = colors::kSurfaceRaised) {
    Button& button = CreateButton(scene, parent, name, caption, {0, 0}, size, color, 38);
    // The position passed to CreateButton is a placeholder; Pin sets the real one against the
    // parent's upper left corner. y points up, so {32, -182} means 32 to the right and 182 down.
    Pin(button.gameObject(), {0, 1}, {0, 1}, topLeft);
    return button;
}

// The street-map layer: the tile grid over the map, with zoom buttons and
// the tile service's attribution. Built hidden.
StreetMapLayer& BuildStreetMapLayer(Scene& scene, SceneObject& canvas, InteractiveMap& map) {
    // The layer takes the map view's place while it shows (the view is hidden then).
    SceneObject& layer = CreateRect(scene, canvas, "StreetMapLayer");
    BelowTopBar(layer);

    auto& grid = layer.AddComponent<OSMMapGrid>();
    // The grid's tiles lie half a tile left of and below its container's
    // centre (its centre tile is column tilesX/2, row tilesY/2): a holder
    // moved by half a tile shows the grid centred in the layer.
    const float half = static_cast<float>(grid.tileSize / 2);
    // With the default 4 x 7 grid of 256-unit tiles, the tiles cover x from -640 to 384 and y from
    // -1024 to 768. Moving them by 128 gives -512 to 512 and -896 to 896. The half-tile shift fits
    // an even number of columns and an odd number of rows; other counts need another shift.
    SceneObject& holder = CreateRect(scene, layer, "TileView", {half, half}, {0, 0});
    // UpdateMap destroys all children of this container on a refresh. The story markers therefore
    // go into a sibling under the same holder, where they share the tiles' frame but outlive the
    // tiles.
    SceneObject& tiles = CreateRect(scene, holder, "TileContainer", {0, 0}, {0, 0});
    grid.mapContainer = tiles.GetComponent<RectTransform>();
    // The stories' markers lie over the tiles, in the tiles' frame.
    SceneObject& markers = CreateRect(scene, holder, "StreetStoryMarkers", {0, 0}, {0, 0});
    const DeploymentConfig& deployment = scene.engine().deployment();
    grid.tileServerUrl = MapTileUrl(deployment);
    grid.circleSprite = Picture(scene, "map/grid_marker");
    grid.userAgent = kMapUserAgent;
    grid.maxParallelRequests = MapTileParallelRequests(deployment);
    // A size of 0 leaves tileCache null, which makes the grid fetch its tiles from the network
    // each time.
    if (const std::uint64_t cacheBytes = MapTileCacheBytes(deployment); cacheBytes > 0)
        grid.tileCache = std::make_shared<HttpCache>(MapTileCacheDirectory(scene.engine().paths()), cacheBytes);

    // Sits on the same object as the grid, so hiding the layer also disables the grid, whose
    // OnDisable then marks a running fetch as interrupted.
    auto& streetMap = layer.AddComponent<StreetMapLayer>();
    streetMap.map = &map;
    streetMap.grid = &grid;
    streetMap.markerLayer = markers.GetComponent<RectTransform>();

    Button& zoomIn = CreateButton(scene, layer, "ZoomInButton", "+", {0, 0}, {120, 120}, colors::kSurfaceRaised, 56);
    // Both zoom buttons are 120 high and measured from the lower right corner: "-" covers 160 to
    // 280 and "+" starts at 300, which leaves a gap of 20 and keeps both above the 56-unit
    // attribution strip.
    Pin(zoomIn.gameObject(), {1, 0}, {1, 0}, {-32, 300});
    // The lambda holds a plain reference, so the listener is registered with the lifetime of the
    // component it calls. The other listeners in this scene follow the same pattern.
    zoomIn.onClick.AddListener(streetMap.lifetime(), [&streetMap] { streetMap.ZoomIn(); });
    Button& zoomOut = CreateButton(scene, layer, "ZoomOutButton", "-", {0, 0}, {120, 120}, colors::kSurfaceRaised, 56);
    Pin(zoomOut.gameObject(), {1, 0}, {1, 0}, {-32, 160});
    zoomOut.onClick.AddListener(streetMap.lifetime(), [&streetMap] { streetMap.ZoomOut(); });

    const std::string attribution = deployment.Value("map_tile_attribution", "");
    if (!attribution.empty()) {
        UIImage& strip = CreatePanel(scene, layer, "TileAttributionPanel", Vec4(1, 1, 1, 0.8f), {0, 0}, {0, 56});
        auto* rt = strip.gameObject().GetComponent<RectTransform>();
        // The anchors span the parent's full width at its lower edge, so a sizeDelta width of 0
        // means "as wide as the parent"; the height is a fixed 56.
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 0};
        rt->pivot = {0.5f, 0};
        rt->sizeDelta = {0, 56};
        // The strip must not take touches meant for the map under it.
        strip.raycastTarget = false;
        Text& text = CreateLabel(scene, strip.gameObject(), "TileAttribution", attribution, {0, 0}, {0, 0}, 28,
                                 TextAlignment::Right, Vec4(0.15f, 0.15f, 0.2f, 1));
        text.gameObject().GetComponent<RectTransform>()->StretchToParent(24, 0, 24, 0);
    }
    // Hidden last, once everything is connected. This matches the toggle, which is created
    // switched off.
    layer.SetActive(false);
    return streetMap;
}

}  // namespace

// Objects are created from back to front: background, map view, street-map layer, top bar, stories
// notice, detail panel. Keep that order when adding elements, since later ones are meant to lie
// over earlier ones.
void BuildMapScene(Scene& scene) {
    SceneObject& canvas = CreateCanvas(scene);
    UIImage& background = CreatePanel(scene, canvas, "Background", colors::kBackground);
    background.gameObject().GetComponent<RectTransform>()->StretchToParent();
    background.raycastTarget = false;

    auto& home = scene.CreateObject("HomePage").AddComponent<HomePage>();
    auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();

    SceneObject& controllerObject = scene.CreateObject("InteractiveMap");
    auto& map = controllerObject.AddComponent<InteractiveMap>();
    auto& panel = controllerObject.AddComponent<StoryDetailPanel>();
    panel.variant = DetailPanelVariant::Map;
    // The panel, the map and later the stories notice share this one StrapiAPI instance.
    panel.strapiAPI = &strapi;
    map.strapiAPI = &strapi;
    map.panel = &panel;

    const MapPicture picture = ReadMapPicture(scene.engine().paths());
    // The picture and its corners come from the same JSON and belong together: the corners give
    // the latitude and longitude of the picture's edges, so exchanging one without the other would
    // misplace the markers.
    map.mapImage = Picture(scene, picture.path);
    map.topLeftLatitude = picture.corners.topLeftLatitude;
    map.topLeftLongitude = picture.corners.topLeftLongitude;
    map.bottomRightLatitude = picture.corners.bottomRightLatitude;
    map.bottomRightLongitude = picture.corners.bottomRightLongitude;
    map.playerSprite = Picture(scene, "map/player_marker");
    map.storySprite = Picture(scene, "map/story_marker");
    map.clickedStoryMapInfo = BuildStoryCard;
    map.searchUrl = MapSearchUrl(scene.engine().deployment());
    map.userAgent = kMapUserAgent;

    // The map view: the picture and its markers, moved by dragging.
    SceneObject& view = CreateRect(scene, canvas, "MapView");
    BelowTopBar(view);
    auto& panner = view.AddComponent<MapPanner>();
    SceneObject& container = CreateRect(scene, view, "mapContainer", {0, 0}, {0, 0});
    map.mapContainer = container.GetComponent<RectTransform>();
    // The panner moves the very rect that the map uses as its container, so the picture and the
    // markers in it travel together during a drag.
    panner.content = map.mapContainer;
    panner.onMoved.AddListener(map.lifetime(), [&map] { map.OnMapMoved(); });
    map.panner = &panner;

    StreetMapLayer& streetMap = BuildStreetMapLayer(scene, canvas, map);

    // The top bar: back, the place search, "my position" and the street map.
    UIImage& bar = CreatePanel(scene, canvas, "TopBar", colors::kBackground, {0, 0}, {0, kTopBarHeight});
    {
        auto* rt = bar.gameObject().GetComponent<RectTransform>();
        // Anchored along the canvas's upper edge with the pivot on that edge, so the bar hangs
        // down by kTopBarHeight and takes the canvas's width.
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        rt->sizeDelta = {0, kTopBarHeight};
    }
    SceneObject& top = bar.gameObject();
    Button& back = CreateBackButton(scene, top, "SwitchToHome");
    back.onClick.AddListener(home.lifetime(), [&home] { home.SwitchToHome(); });
    InputField& search = CreateInputField(scene, top, "SearchPlaceInput", "Search a place", {0, 0}, {744, 110});
    Pin(search.gameObject(), {0, 1}, {0, 1}, {304, -48});
    map.searchField = &search;
    search.onEndEdit.AddListener(map.lifetime(),
                                 [&map](const std::string& text) { map.OnSearchPlaceInputChanged(text); });
    // The second row of the bar: it starts 182 down and is 100 high, so it ends at 282, inside the
    // bar's 310. The toggle and the status text use the same offset.
    Button& mine = BarButton(scene, top, "MyLocationButton", "My position", {32, -182}, {340, 100});
    mine.onClick.AddListener(map.lifetime(), [&map] { map.ShowMyLocation(); });
    Toggle& streets = CreateToggle(scene, top, "StreetMapToggle", "Street map", {0, 0}, {440, 100}, false);
    Pin(streets.gameObject(), {1, 1}, {1, 1}, {-32, -182});
    SceneObject& layer = streetMap.gameObject();
    // The two calls always set opposite states, so exactly one of the map view and the street-map
    // layer is active after a change. Captured by reference, the objects must exist as long as the
    // map component does.
    streets.onValueChanged.AddListener(map.lifetime(), [&layer, &view, &scene](bool on) {
        PhoneHaptic::Vibrate(scene.engine(), 10);
        view.SetActive(!on);
        layer.SetActive(on);
    });
    Text& status =
        CreateLabel(scene, top, "searchStatus", "", {0, 0}, {260, 100}, 32, TextAlignment::Center, colors::kTextMuted);
    Pin(status.gameObject(), {0, 1}, {0, 1}, {384, -182});
    map.searchStatus = &status;

    // Over the map: a message with Retry when the stories could not be loaded.
    auto& notice = controllerObject.AddComponent<StoriesNotice>();
    notice.strapiAPI = &strapi;
    // Retry goes back through the map, so a reload takes the same path as the map's own loading.
    // The notice's fields are filled before BuildStoriesNotice receives it.
    notice.reload = [&map] { map.ReloadStories(); };
    map.storiesNotice = &notice;
    BuildStoriesNotice(scene, canvas, notice);

    // The detail panel over everything; hidden when the scene starts.
    map.InfoTabMap = &BuildStoryDetailPanel(scene, canvas, panel);
}

}  // namespace vesk

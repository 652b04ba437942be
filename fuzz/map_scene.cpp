// Fuzzes the map scene ("Map") with the story list answer (the markers on
// the map picture, then the first story's card and Read More), and the place
// search's answer.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "map/interactive_map.h"
#include "map/map_services.h"
#include "support/fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    static fuzz::FuzzApp* app = new fuzz::FuzzApp();  // kept for the whole run
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto place = ParsePlaceSearchAnswer(text);
        place && !(std::abs(place->latitude) <= 90 && std::abs(place->longitude) <= 180))
        fuzz::Fail("a place found outside the Earth's coordinates");

    app->Load("Map");
    auto* map = app->Find<InteractiveMap>("InteractiveMap");
    if (!map) fuzz::Fail("the Map scene has no map controller");
    map->ProcessJson(text);
    app->Frames(2);
    if (!map->stories.empty()) {
        const Story story = map->stories.front();
        map->OnStoryClicked(story);
        map->OnReadMoreClicked(story);
        app->Frames(2);
    }
    return 0;
}

// Fuzzes the story list scene ("Story") with the story list answer: the list
// it builds (at most 50 items), then the first item's detail panel (title,
// text, pictures, videos, link).
#include <cstdint>
#include <string_view>

#include "platform/engine/scene_object.h"
#include "platform/ui/ui_controls.h"
#include "story_list/offsite_scene_controller.h"
#include "support/fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    static fuzz::FuzzApp* app = new fuzz::FuzzApp();  // kept for the whole run
    app->Load("Story");
    auto* list = app->Find<OffsiteSceneController>("OffsiteSceneController");
    if (!list || !list->contentList) fuzz::Fail("the Story scene has no list controller");

    list->ProcessJson(std::string_view(reinterpret_cast<const char*>(data), size));
    app->Frames(2);
    if (list->contentList->childCount() > static_cast<std::size_t>(OffsiteSceneController::kListSize))
        fuzz::Fail("the list grew past its size");
    if (list->contentList->childCount() > 0) {
        if (auto* item = list->contentList->GetChild(0).GetComponent<Button>()) item->Click();
        app->Frames(2);
    }
    return 0;
}

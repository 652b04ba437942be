// Fuzzes the immersive scene ("Immersive") with the story list answer: the
// stories it matches to the town's objects, then the first story's card and
// Read More.
#include <cstdint>
#include <string_view>

#include "immersive/immersive.h"
#include "support/fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    static fuzz::FuzzApp* app = new fuzz::FuzzApp();  // kept for the whole run
    app->Load("Immersive");
    auto* immersive = app->Find<Immersive>("Immersive");
    if (!immersive) fuzz::Fail("the Immersive scene has no controller");
    immersive->ProcessJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (immersive->stories.size() > static_cast<std::size_t>(Immersive::kListSize))
        fuzz::Fail("more stories kept than the list asks for");
    app->Frames(2);
    if (!immersive->stories.empty()) {
        const Story story = immersive->stories.front();
        immersive->OnStoryClicked(story);
        immersive->OnReadMoreClicked(story);
        app->Frames(2);
    }
    return 0;
}

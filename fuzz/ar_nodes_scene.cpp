// Fuzzes what the AR scenes read from the story server, in the ARLab scene
// (the node table both AR scenes share): the stories around the device, then
// each node's related stories (the part of the input after its first zero
// byte, or the whole input), then a tap on the first hotspot, its connection
// icons and Read More.
#include <cstdint>
#include <string>

#include "indoor/ar_lab_controller.h"
#include "support/fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    static fuzz::FuzzApp* app = new fuzz::FuzzApp();  // kept for the whole run
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string stories = input.substr(0, zero);
    const std::string related = zero == std::string::npos ? input : input.substr(zero + 1);

    app->Load("ARLab");
    auto* controller = app->Find<ARLabController>("IndoorController");
    if (!controller) fuzz::Fail("the ARLab scene has no controller");
    controller->ProcessJson(stories);
    if (controller->nodeCount != static_cast<int>(controller->allNodes.size()))
        fuzz::Fail("the node count differs from the table");

    int first = -1;
    for (std::size_t i = 0; i < controller->allNodes.size() && i < 4; ++i) {
        KGNode* node = controller->allNodes[i].get();
        if (!node) continue;
        if (first < 0) first = static_cast<int>(i);
        controller->ProcessRelatedStories(*node, related);
        const std::size_t n = node->neighbour_wid.size();
        if (node->neighbour_label.size() != n || node->relation_type.size() != n ||
            node->neighbour_description.size() != n || node->neighbours_images_url.size() != n ||
            node->neighbours_videos_url.size() != n)
            fuzz::Fail("a node's neighbour arrays differ in length");
    }
    app->Frames(4);  // hotspots, then their models 0.1 s later
    if (first >= 0) {
        const std::string hotspot = std::string(KGSceneController::kHotspotPrefix) + std::to_string(first);
        controller->click_hotspot(hotspot);
        const KGNode* node = controller->NodeAt(first);
        for (int k = 0; node && k < static_cast<int>(node->neighbour_wid.size()) && k < 4; ++k)
            controller->ClickConnections(first, k);
        controller->OnReadMoreClicked();
        app->Frames(2);
    }
    return 0;
}

// The "Story" scene against the real story server (server/, started with
// server/scripts/start.sh). Address and login come from the deployment
// config ($VESK_CONFIG or config/deployment.json, with the VESK_STORY_*
// overrides); without a server answering there the test is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/engine/deployment_config.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_client.h"
#include "platform/net/json_util.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_browsing.h"
#include "platform/sim/sim_gallery_picker.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "shell/save_system.h"
#include "story_list/offsite_scene_controller.h"
#include "story_service/strapi_api.h"
#include "story_view/story_detail_panel.h"
#include "support/story_server.h"
#include "support/test_app.h"

namespace vesk {
namespace {
using namespace std::chrono_literals;

// Mean colour of a picture.
Vec3 MeanColour(const Image& image) {
    double sum[3] = {0, 0, 0};
    const std::size_t pixels = image.rgba.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += image.rgba[i * 4 + static_cast<std::size_t>(c)];
    return {static_cast<float>(sum[0] / pixels), static_cast<float>(sum[1] / pixels),
            static_cast<float>(sum[2] / pixels)};
}

TEST(StorySceneOnTheStoryServer, ListsOpensAndCreatesAStoryWithItsPicture) {
    auto deployment = LoadDeploymentConfig(test::DeploymentConfigPath());
    if (!deployment) GTEST_SKIP() << "deployment config: " << deployment.error();
    const std::string base = deployment->storyServerUrl;
    if (!test::StoryServerAnswers(base))
        VESK_SKIP_WITHOUT_STORY_SERVER("no story server answers at " << base << " (server/scripts/start.sh)");

    test::TestApp app({}, /*withHttp=*/true);
    app.engine().deployment() = *deployment;
    InstallSimBrowsing(app.engine());
    AppData settings;
    settings.serverIp = base;
    SaveSystem::Save(app.engine(), settings);
    app.RegisterAppScenes();
    // The story is made as a curator: the shared visitor account cannot publish.
    std::string signedIn;
    ASSERT_TRUE(test::SignInAsCurator(app, &signedIn)) << signedIn;
    app.Load("Story");
    auto& controllerObject = app.Object("OffsiteSceneController");
    auto* controller = controllerObject.GetComponent<OffsiteSceneController>();
    auto* panel = controllerObject.GetComponent<StoryDetailPanel>();
    auto* strapi = app.Object("StrapiAPI").GetComponent<StrapiAPI>();
    ASSERT_TRUE(app.RunUntil([&] { return controller->storiesReceived; }, 20))
        << "no list: the login failed (the credentials of the deployment config?)";
    app.Run(0.5);

    // Every published story of the server's newest 50 is listed, with its author.
    std::optional<std::string> answer;
    bool answered = false;
    strapi->GetAllStories(
        50, [&](Result<std::string> a) { answer = a ? std::optional(std::move(*a)) : std::nullopt, answered = true; });
    ASSERT_TRUE(app.RunUntil([&] { return answered; }, 20));
    auto list = answer ? ParseJson(*answer) : std::nullopt;
    ASSERT_TRUE(list && (*list)["data"].is_array());
    // Other tests may add stories to the same server meanwhile: compare the
    // stretch of ids that both the scene's list and this answer cover.
    auto idOf = [](const std::string& name) { return std::stoll(name.substr(std::string("StoryItem_").size())); };
    std::vector<long long> sceneIds, answerIds;
    for (auto& c : app.Object("contentList").children()) sceneIds.push_back(idOf(c->name()));
    for (const Json& e : (*list)["data"])
        if (auto id = JsonValueText(JsonGet(e, "id"))) answerIds.push_back(std::stoll(*id));
    ASSERT_FALSE(sceneIds.empty());
    ASSERT_FALSE(answerIds.empty());
    EXPECT_TRUE(std::is_sorted(sceneIds.rbegin(), sceneIds.rend())) << "newest first";
    const long long lowest = std::max(*std::min_element(sceneIds.begin(), sceneIds.end()),
                                      *std::min_element(answerIds.begin(), answerIds.end()));
    const long long highest = std::min(sceneIds.front(), *std::max_element(answerIds.begin(), answerIds.end()));
    std::vector<std::string> listed, expected;
    for (long long id : sceneIds)
        if (id >= lowest && id <= highest) listed.push_back("StoryItem_" + std::to_string(id));
    std::string pictured;  // a listed story with several pictures
    for (const Json& e : (*list)["data"]) {
        if (JsonValueText(JsonPath(e, {"attributes", "isPublished"})) == "false") continue;
        const long long id = std::stoll(JsonValueText(JsonGet(e, "id")).value_or("0"));
        if (id < lowest || id > highest) continue;
        const std::string name = "StoryItem_" + std::to_string(id);
        expected.push_back(name);
        SceneObject* item = app.Maybe(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->FindChild("StoryItemTitle")->GetComponent<Text>()->text(),
                  JsonValueText(JsonPath(e, {"attributes", "title"})).value_or(""));
        EXPECT_EQ(
            item->FindChild("StoryItemAuthor")->GetComponent<Text>()->text(),
            "By " + JsonValueText(JsonPath(e, {"attributes", "user", "data", "attributes", "username"})).value_or(""));
        if (pictured.empty() && JsonPath(e, {"attributes", "cover_image", "data", 1})) pictured = name;
    }
    EXPECT_EQ(listed, expected);

    // A story opens with its cleaned text and steps through its pictures.
    if (!pictured.empty()) {
        // Stories other tests added come first and may push it below the
        // fold: the list is scrolled down until it can be tapped (400 steps
        // reach the 50th story).
        auto* scroll = app.Object("StoryList").GetComponent<ScrollRect>();
        for (int step = 0; step < 400 && !PressPoint(app.engine(), pictured); ++step) {
            scroll->ScrollBy({0, 100});
            app.Frames(1);
        }
        app.Press(pictured);
        EXPECT_TRUE(panel->panelShown());
        EXPECT_EQ(app.TextOf("InfoTabContent").find("<p>"), std::string::npos);
        ASSERT_TRUE(app.RunUntil([&] { return panel->InfoTabImage->sprite != nullptr; }, 10));
        app.Press("InfoTabImageNextButton");
        EXPECT_EQ(panel->otherImagesIndex, 1);
        EXPECT_EQ(panel->InfoTabImage->sprite, nullptr);
        ASSERT_TRUE(app.RunUntil([&] { return panel->InfoTabImage->sprite != nullptr; }, 10));
        app.Press("InfoTabBackButton");
    }

    // A story from the form, with a picked teal picture.
    const auto dir = std::filesystem::temp_directory_path() / ("vesk-server-form-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Image teal{640, 480, {}};
    for (int i = 0; i < 640 * 480; ++i) teal.rgba.insert(teal.rgba.end(), {0, 128, 128, 255});
    const std::vector<std::uint8_t> png = EncodePng(teal);
    const std::string picture = (dir / "teal.png").string();
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const std::string title = "Form story " + std::to_string(std::random_device{}());

    app.Press("CreateTabButtonClicked");
    dynamic_cast<SimGalleryPicker*>(app.engine().services().Get<IGalleryPicker>())->QueueAnswer(picture);
    app.Press("OnUploadImageBtnPress");
    app.Frames(2);
    ASSERT_NE(controller->image, nullptr);
    app.Type("title_input", title);
    app.Type("content_input", "<p>Written in the <b>Story</b> scene.</p>");
    app.Type("lati_input", "44.391");
    app.Type("longi_input", "8.98");
    app.Type("alti_input", "0");
    app.Object("tag_input").GetComponent<Dropdown>()->setValue(1);  // "place"
    app.Press("OnSubmitBtnPress");

    SceneObject* created = nullptr;
    ASSERT_TRUE(app.RunUntil(
        [&] {
            for (auto& c : app.Object("contentList").children()) {
                auto* label = c->FindChild("StoryItemTitle");
                if (!c->destroyed() && label && label->GetComponent<Text>()->text() == title) created = c.get();
            }
            return created != nullptr;
        },
        30))
        << "the new story is not in the reloaded list";
    std::filesystem::remove_all(dir);
    EXPECT_EQ(app.TextOf("title_input"), "");
    EXPECT_EQ(created->FindChild("StoryItemAuthor")->GetComponent<Text>()->text(), "By curator");
    // Newer than everything listed before (other tests may have added stories since).
    EXPECT_GT(idOf(created->name()), sceneIds.front());

    // Its cover is the picked picture: the server's thumbnail of it is teal.
    auto* thumbnail = created->FindChild("StoryItemThumbnail")->GetComponent<UIImage>();
    ASSERT_TRUE(app.RunUntil([&] { return thumbnail->sprite != nullptr; }, 10));
    const Vec3 mean = MeanColour(thumbnail->sprite->image);
    EXPECT_NEAR(mean.x, 0, 12);
    EXPECT_NEAR(mean.y, 128, 12);
    EXPECT_NEAR(mean.z, 128, 12);
}

}  // namespace
}  // namespace vesk

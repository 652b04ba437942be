// The story client against the real story server (server/, Strapi).
//
// Needs a running, seeded server: scripts/test.sh starts one of its own
// (server/scripts/test-server.sh). The address and the login come from the
// deployment config: $VESK_CONFIG or config/deployment.json, with the
// environment overrides VESK_STORY_SERVER_URL, VESK_STORY_USERNAME,
// VESK_STORY_PASSWORD. Without a server answering there, every test is
// skipped. Each test logs in once, well within the app's login limit.
#include "support/story_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>

#include "platform/engine/deployment_config.h"
#include "platform/net/http_client.h"
#include "platform/net/json_util.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "shell/save_system.h"
#include "story_service/strapi_api.h"
#include "support/test_app.h"

namespace vesk {
namespace {
using namespace std::chrono_literals;
using test::TestApp;

// Folds two failures into one: a call that gave no text and a text that is not JSON both come back
// as nullopt, so one ASSERT_TRUE on the result covers both.
std::optional<Json> Parsed(const std::optional<std::string>& text) {
    return text ? ParseJson(*text) : std::nullopt;
}

// The stories of a list answer by title.
std::map<std::string, const Json*> ByTitle(const Json& list) {
    // The values point into the list passed in, so that Json must outlive the map and stay
    // unchanged. Entries without a title are left out, an answer without a data array gives an
    // empty map, and of two stories with the same title emplace keeps the first, which is the
    // newer one in a list sorted newest first.
    std::map<std::string, const Json*> out;
    if (const Json* data = JsonGet(list, "data"); data && data->is_array())
        for (const Json& e : *data)
            if (auto title = JsonString(JsonPath(e, {"attributes", "title"}))) out.emplace(*title, &e);
    return out;
}

class StoryServerTest : public ::testing::Test {
protected:
    // Stays null when SetUp skips before reaching the story server's checks' end.
    std::unique_ptr<TestApp> app;
    // Borrowed from the loaded ServiceTest scene, which belongs to app; it is never deleted here.
    StrapiAPI* client = nullptr;

    // Whether the test writes, and so signs in as the curator first.
    virtual bool asCurator() const { return false; }

    // The order matters: the settings with the server's address are saved, and the curator signed
    // in, before the scene is loaded, because the scene's story client starts its login when it
    // opens. A skip or a failed ASSERT returns from here, and gtest then leaves out the test body.
    void SetUp() override {
        auto deployment = LoadDeploymentConfig(test::DeploymentConfigPath());
        if (!deployment) GTEST_SKIP() << "deployment config: " << deployment.error();
        const std::string base = deployment->storyServerUrl;
        if (!test::StoryServerAnswers(base))
            VESK_SKIP_WITHOUT_STORY_SERVER(
                "no story server answers at "
                << base << " (start it with server/scripts/start.sh; VESK_STORY_SERVER_URL chooses another)");
        app = std::make_unique<TestApp>(SimPhoneOptions{}, /*withHttp=*/true);
        // The whole config is copied, so the environment's overrides of address and login reach
        // the app along with the rest.
        app->engine().deployment() = *deployment;
        AppData settings;
        settings.serverIp = base;
        SaveSystem::Save(app->engine(), settings);
        app->RegisterAppScenes();
        if (asCurator()) {
            std::string signedIn;
            ASSERT_TRUE(test::SignInAsCurator(*app, &signedIn)) << signedIn;
        }
        app->Load("ServiceTest");
        client = app->Object("StrapiAPI").GetComponent<StrapiAPI>();
        // Checked before waiting for the login, so that a sign-in which left the client on the
        // shared account shows up here and not as a refused write later.
        if (asCurator()) {
            ASSERT_TRUE(client->usesCuratorToken());
        }
        ASSERT_TRUE(app->RunUntil([&] { return client->isLoggedIn; }, 10.0))
            << "login to " << base << " failed (wrong credentials in the deployment config?)";
    }

    // Runs an operation and waits for its single answer.
    std::optional<std::string> Call(const std::function<void(StrapiAPI::TextCallback)>& op, double seconds = 30) {
        // The outer optional tells whether an answer has arrived, the inner one whether it was a
        // success. With a single optional a failed call would look like one still pending, and the
        // wait below would run to its timeout.
        std::optional<std::optional<std::string>> got;
        op([&](Result<std::string> a) { got.emplace(a ? std::optional<std::string>(std::move(*a)) : std::nullopt); });
        EXPECT_TRUE(app->RunUntil([&] { return got.has_value(); }, seconds)) << "no answer";
        // A timeout returns nullopt just as a failed call does, but has already been recorded as a
        // failure by the EXPECT above.
        return got.value_or(std::nullopt);
    }

    // Ids are looked up by title in the list of the story's tag, so no test depends on the numbers
    // the server gave the seeded stories. The id is returned as text, the form the client's calls
    // take, and is empty when the title is not in the list.
    std::string IdOf(const std::string& title) {
        auto list = Parsed(Call([&](auto cb) { client->GetAllStoriesByTag(50, TagOf(title), cb); }));
        EXPECT_TRUE(list);
        auto stories = ByTitle(*list);
        EXPECT_TRUE(stories.contains(title)) << title;
        return stories.contains(title) ? JsonValueText(JsonGet(*stories[title], "id")).value_or("") : "";
    }
    static std::string TagOf(const std::string& title) {
        static const std::map<std::string, std::string> tags = {{"Gate of the Seven Winds", "place"},
                                                                {"Cathedral Steps", "buildings"}};
        // A title missing from this table makes at() throw, so a new title passed to IdOf needs
        // its tag added here.
        return tags.at(title);
    }
};

// The writing tests: as the curator, through the settings scene's sign-in.
class StoryServerCuratorTest : public StoryServerTest {
protected:
    // SetUp calls this on the finished object, after construction, so the override is in effect
    // there.
    bool asCurator() const override { return true; }
};

TEST_F(StoryServerTest, LoginQueriesAndTheNeighbourArrayOfSeededStories) {
    EXPECT_TRUE(app->Logged("Strapi Login Successful."));
    EXPECT_EQ(app->TextOf("SnackBar"), "Strapi login successful");

    // Newest first, as many as asked.
    auto all = Parsed(Call([&](auto cb) { client->GetAllStories(50, cb); }));
    ASSERT_TRUE(all);
    const Json& data = (*all)["data"];
    ASSERT_TRUE(data.is_array());
    // The shared account is served the published stories only: 13 of the 15 seeded.
    ASSERT_GE(data.size(), 13u)
        << "the seeded stories are missing (a server of the test's own has them: server/scripts/test-server.sh)";
    for (const Json& e : data) EXPECT_EQ(JsonValueText(JsonPath(e, {"attributes", "isPublished"})), "true");
    EXPECT_LE(data.size(), 50u);
    // Strictly falling ids show the order and also rule out a story listed twice.
    for (std::size_t i = 1; i < data.size(); ++i) EXPECT_GT(data[i - 1]["id"], data[i]["id"]);
    EXPECT_TRUE(JsonPath(data[0], {"attributes", "cover_image", "data"}));  // populated

    auto place = Parsed(Call([&](auto cb) { client->GetAllStoriesByTag(10, "place", cb); }));
    ASSERT_TRUE(place);
    ASSERT_GE((*place)["data"].size(), 3u);
    for (const Json& e : (*place)["data"]) EXPECT_EQ(e["attributes"]["tag"], "place");

    // The 1 km box around the map centre holds the old town, not the outskirts.
    auto near = Parsed(Call([&](auto cb) { client->GetStoriesByLocation(44.391f, 8.980f, cb); }));
    ASSERT_TRUE(near);
    // Holds pointers into near, which therefore has to stay alive through both loops.
    auto nearby = ByTitle(*near);
    for (const char* inside : {"Harbour Lighthouse", "Gate of the Seven Winds", "Cathedral Steps"})
        EXPECT_TRUE(nearby.contains(inside)) << inside;
    for (const char* outside : {"Cliffside Pines", "The Salt Road", "Fortress on the Hill"})
        EXPECT_FALSE(nearby.contains(outside)) << outside;

    // Related stories of the gate: the other "place" stories, never itself.
    const std::string gate = IdOf("Gate of the Seven Winds");
    auto neighbours = Parsed(Call([&](auto cb) { client->GetStoryConnections(gate, cb); }));
    // This answer is a bare array, unlike the list answers, which wrap theirs in a data member.
    ASSERT_TRUE(neighbours && neighbours->is_array());
    std::set<std::string> labels;
    for (const Json& n : *neighbours) {
        EXPECT_NE(n["neighbor_wid"], gate);
        EXPECT_EQ(n["relation_type"], "place");
        EXPECT_TRUE(n["neighbor_images"].is_array());
        EXPECT_TRUE(n["neighbor_videos"].is_array());
        labels.insert(n["neighbor_label"].get<std::string>());
        // These counts are checked only if the entry turns up; the check on labels after the loop
        // makes sure that it did.
        if (n["neighbor_label"] == "Harbour Lighthouse") {
            EXPECT_EQ(n["neighbor_images"].size(), 3u);
            EXPECT_EQ(n["neighbor_videos"].size(), 1u);
            // Uploads are given as paths relative to the server; getFullVideoURL is what puts the
            // address in front of such a path.
            EXPECT_TRUE(n["neighbor_images"][0].get<std::string>().starts_with("/uploads/"));
        }
    }
    EXPECT_TRUE(labels.contains("Harbour Lighthouse"));
    EXPECT_TRUE(labels.contains("The Old Market Square"));

    // The palazzo has twelve pictures: its neighbour entry carries nine.
    auto buildings = Parsed(Call([&](auto cb) { client->GetStoryConnections(IdOf("Cathedral Steps"), cb); }));
    ASSERT_TRUE(buildings);
    // Set inside the loop and checked after it, so the picture count cannot pass merely because
    // the entry is absent.
    bool palazzo = false;
    for (const Json& n : *buildings) {
        // The seeded draft of the same tag ("Clock Tower") is no visitor's related story.
        EXPECT_NE(n["neighbor_label"], "Clock Tower");
        if (n["neighbor_label"] == "Palazzo of the Painted Ceilings") {
            palazzo = true;
            EXPECT_EQ(n["neighbor_images"].size(), 9u);
            EXPECT_EQ(n["neighbor_link"], "https://example.org/vesk/palazzo");
        }
    }
    EXPECT_TRUE(palazzo);
}

TEST_F(StoryServerCuratorTest, CreateWithACoverUpdateListAndDownload) {
    // A picture of its own size, so that the download can be recognised (the
    // server may re-encode it, so only the size is compared).
    Image cover{64, 48, std::vector<std::uint8_t>(64 * 48 * 4)};
    // The cast keeps the low byte, so the values wrap: i = 36 gives 252, i = 37 gives 259 - 256 =
    // 3.
    for (std::size_t i = 0; i < cover.rgba.size(); ++i) cover.rgba[i] = static_cast<std::uint8_t>(i * 7);
    // The random number keeps runs against the same server apart, so the lookup by title further
    // down finds this run's story.
    const std::string title = "Integration story " + std::to_string(std::random_device{}());
    auto created = Parsed(Call([&](auto cb) {
        client->CreateStory(title, "<p>made by the integration test</p>", "44.3901", "8.9801", "3", MakeTexture(cover),
                            "history", true, cb);  // one of the app's tags
    }));
    ASSERT_TRUE(created) << "create failed";
    const std::string id = JsonValueText(JsonPath(*created, {"data", "id"})).value_or("");
    ASSERT_FALSE(id.empty()) << created->dump();
    EXPECT_EQ(JsonPath(*created, {"data", "attributes", "title"})->get<std::string>(), title);
    EXPECT_EQ(JsonNumber(JsonPath(*created, {"data", "attributes", "latitude"})).value_or(0), 44.3901);

    // Every value differs from what the story was created with, latitude going from 44.3901 to
    // 44.5, so an update that changed nothing would be noticed.
    auto updated = Parsed(
        Call([&](auto cb) { client->SetStory(id, "44.5", "8.9", "12", "ua-integration", Vec3(1.5f, 0, -2), cb); }));
    ASSERT_TRUE(updated);
    const Json* attributes = JsonPath(*updated, {"data", "attributes"});
    ASSERT_TRUE(attributes);
    EXPECT_EQ((*attributes)["anchor_id"], "ua-integration");
    EXPECT_EQ(JsonNumber(JsonGet(attributes, "latitude")).value_or(0), 44.5);
    // The vector is stored as given, as the single element of an array. The text is compared
    // exactly, so whole numbers must come back without a decimal part: 0 and -2, not 0.0 and -2.0.
    EXPECT_EQ(JsonDumpCompact((*attributes)["object_transform"]), R"([{"x":1.5,"y":0,"z":-2}])");

    // The new story is the newest in the list, with its cover.
    auto list = Parsed(Call([&](auto cb) { client->GetAllStories(5, cb); }));
    ASSERT_TRUE(list);
    auto stories = ByTitle(*list);
    ASSERT_TRUE(stories.contains(title));
    EXPECT_EQ(JsonValueText(JsonGet(*stories[title], "id")), id);
    // The cover's data is a list, hence the index 0 in the path; its first entry carries the url.
    auto coverUrl =
        JsonString(JsonPath(*stories[title], {"attributes", "cover_image", "data", 0, "attributes", "url"}));
    ASSERT_TRUE(coverUrl) << "no cover";

    UIImage* picture = app->Object("Background").GetComponent<UIImage>();
    // Cleared first, so that a sprite found after the download can only have come from it.
    picture->sprite = nullptr;
    client->DownloadImage(*coverUrl, picture, false);
    // The sprite is checked right after this line is logged, so the client has to have set it by
    // then.
    ASSERT_TRUE(app->RunUntil([&] { return app->Logged("image url = " + *coverUrl); }, 10.0));
    ASSERT_NE(picture->sprite, nullptr);
    EXPECT_EQ(picture->sprite->width(), 64);
    EXPECT_EQ(picture->sprite->height(), 48);
    EXPECT_EQ(client->getFullVideoURL(*coverUrl), app->engine().deployment().storyServerUrl + *coverUrl);
}

TEST_F(StoryServerCuratorTest, EveryPanelButtonLogsTheServersAnswer) {
    // The records are cleared before the press, so an answer logged for an earlier press is not
    // taken for this one; BtnGetAllStories is pressed twice in this test. The text after the
    // prefix is returned, and after 30 seconds without a match an empty string, which is left to
    // the caller's check to report.
    const auto answerOf = [&](const std::string& button, const std::string& prefix) -> std::string {
        app->ClearRecords();
        app->Press(button);
        std::string line;
        app->RunUntil(
            [&] {
                for (const auto& l : app->logs())
                    if (l.text.starts_with(prefix)) line = l.text.substr(prefix.size());
                return !line.empty();
            },
            30.0);
        return line;
    };
    auto isList = [](const std::string& text) {
        auto j = ParseJson(text);
        return j && JsonGet(*j, "data") && (*j)["data"].is_array();
    };
    EXPECT_TRUE(isList(answerOf("BtnGetAllStories", "All stories response: ")));
    auto byTag = ParseJson(answerOf("BtnGetAllStoriesByTag", "All stories by tag response: "));
    ASSERT_TRUE(byTag);
    for (const Json& e : (*byTag)["data"]) EXPECT_EQ(e["attributes"]["tag"], "place");
    auto related = ParseJson(answerOf("BtnGetStorieConnection", "Related Stories JSON: "));
    ASSERT_TRUE(related && related->is_array());

    // The fields are filled in before the button is pressed, since the press sends the query at
    // once.
    app->Type("latitude", "44.391");
    app->Type("longitude", "8.98");
    app->Type("radius", "1000");
    EXPECT_TRUE(isList(answerOf("BtnGetStoriesByLocation", "GetStoriesByLocation response: ")));

    auto created = ParseJson(answerOf("BtnCreateStory", "Story creation response: "));
    ASSERT_TRUE(created);
    const std::string id = JsonValueText(JsonPath(*created, {"data", "id"})).value_or("");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(JsonPath(*created, {"data", "attributes", "title"})->get<std::string>(), "Test Story Creation");

    // The id of the story just created goes into the panel, so the update falls on that story and
    // leaves the seeded ones as they are.
    app->Type("nodeId", id);
    app->Type("anchorId", "ua-panel");
    auto set = ParseJson(answerOf("SetStory", "SetStory response: "));
    ASSERT_TRUE(set);
    EXPECT_EQ(JsonPath(*set, {"data", "attributes", "anchor_id"})->get<std::string>(), "ua-panel");

    // The created story shows up in the server's list.
    auto list = ParseJson(answerOf("BtnGetAllStories", "All stories response: "));
    ASSERT_TRUE(list);
    bool found = false;
    // Ids are compared as text, because id was taken from the creation answer in that form.
    for (const Json& e : (*list)["data"]) found = found || JsonValueText(JsonGet(e, "id")) == id;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vesk

// The node table: built from story-list answers as far as the data allows,
// the related stories of each node, the node list, and the stories request
// loop against a fixture server.
#include <gtest/gtest.h>

#include <atomic>

#include "kg_scene_fixture.h"
#include "platform/services/location.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_rect.h"
#include "story_view/stories_notice.h"

namespace vesk::test {
namespace {

// Adds no SetUp of its own: each test calls Load() itself, so the request-loop tests can install
// their server routes before the scene loads.
class NodeTable : public KGSceneTest {};

// A node's index is its position in the answer, so an unpublished story leaves a null entry
// instead of shifting the later ones. The toggle list skips it, while the list's height still
// counts it.
TEST_F(NodeTable, UnpublishedStoryKeepsItsPlaceButGetsNoNodeOrToggle) {
    Load();
    kg->ProcessJson(StoryList({{.id = 1, .title = "First"},
                               {.id = 2, .title = "Hidden", .published = "false"},
                               {.id = 3, .title = "Third"}}));
    ASSERT_EQ(kg->nodeCount, 3);
    ASSERT_EQ(kg->allNodes.size(), 3u);
    EXPECT_TRUE(kg->allNodes[0] && kg->allNodes[2]);
    EXPECT_FALSE(kg->allNodes[1]);
    // Index 1 is listed although allNodes[1] is null, so code that walks these indices has to test
    // the node before using it.
    EXPECT_EQ(kg->indicesOfNodes, (std::vector<int>{0, 1, 2}));
    auto* list = kg->NodesToggleGroup->GetComponent<RectTransform>();
    EXPECT_EQ(list->size().y, 350) << "three rows of 110 units and 20 more";
    EXPECT_EQ(list->pivot.y, 1);
    app.Frames(1);  // the old toggles go at the end of the frame
    const auto& toggles = kg->NodesToggleGroup->children();
    ASSERT_EQ(toggles.size(), 2u);
    // Toggles are packed without a gap. "Third" is node 2 but takes the second row, at -60 - 110 =
    // -170; a row placed by node index would be at -280.
    EXPECT_EQ(toggles[0]->GetComponent<RectTransform>()->anchoredPosition.y, -60);
    EXPECT_EQ(toggles[1]->GetComponent<RectTransform>()->anchoredPosition.y, -170);
    EXPECT_EQ(toggles[1]->FindChild("Label")->GetComponent<Text>()->text(), "Third");

    // A second answer replaces the table and the list.
    kg->ProcessJson(StoryList({{.id = 9, .title = "Only"}}));
    // Without this frame childCount() would still include the two toggles of the replaced list.
    app.Frames(1);
    EXPECT_EQ(kg->nodeCount, 1);
    EXPECT_EQ(kg->allNodes[0]->wid, "9");
    EXPECT_EQ(kg->NodesToggleGroup->childCount(), 1u);
}

// Only the boolean false and the word "false" in any letter case drop a story. Other values, even
// 0, null and "no", keep it, so an odd flag never hides a story.
TEST_F(NodeTable, PublicationFlagInAnyForm) {
    Load();
    struct Case {
        Json flag;
        bool kept;
    } cases[] = {{"False", false}, {"FALSE", false}, {false, false}, {"false", false}, {true, true},
                 {"true", true},   {"no", true},     {0, true},      {nullptr, true}};
    std::vector<StorySpec> stories;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        stories.push_back({.id = static_cast<int>(i), .title = "S", .published = cases[i].flag});
    kg->ProcessJson(StoryList(stories));
    // Results can be matched to cases by index because a dropped story still occupies its entry in
    // allNodes.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(kg->allNodes[i] != nullptr, cases[i].kept) << JsonDumpCompact(cases[i].flag);
}

// A node has nine image slots, and slot k holds the answer's image k + 1. Images past the ninth
// are ignored, and an image without a URL leaves its own slot empty instead of pulling the later
// ones forward.
TEST_F(NodeTable, MediaSlotsAndOffset) {
    Load();
    StorySpec many{.id = 1, .title = "Many"};
    for (int k = 1; k <= 12; ++k) many.images.push_back("/uploads/a" + std::to_string(k) + ".jpg");
    StorySpec gap{.id = 2,
                  .title = "Gap",
                  .videos = {"/uploads/v1.mp4", "/uploads/v2.mp4"},
                  .objectTransform = Json::parse(R"([{"x": 1.5, "y": 0.2, "z": -3}])")};
    // Exactly nine images with the third one blank: slot 2 must stay empty and slot 8 must still
    // get b9.jpg.
    for (int k = 1; k <= 9; ++k) gap.images.push_back(k == 3 ? "" : "/uploads/b" + std::to_string(k) + ".jpg");
    kg->ProcessJson(StoryList({many, gap}));

    const KGNode& a = *kg->allNodes[0];
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(a.image_urls[static_cast<std::size_t>(k)], "/uploads/a" + std::to_string(k + 1) + ".jpg");
    EXPECT_FALSE(a.video_urls[0]);

    const KGNode& b = *kg->allNodes[1];
    EXPECT_EQ(b.image_urls[1], "/uploads/b2.jpg");
    EXPECT_FALSE(b.image_urls[2]) << "the third image has no URL";
    for (int k = 3; k < 9; ++k)
        EXPECT_EQ(b.image_urls[static_cast<std::size_t>(k)], "/uploads/b" + std::to_string(k + 1) + ".jpg");
    // Image URLs are kept relative, as the server sent them, but video URLs are made absolute when
    // the node is built. The next check spells the same rule out with the server's base address.
    EXPECT_EQ(b.video_urls[0], strapi().getFullVideoURL("/uploads/v1.mp4"));
    EXPECT_EQ(b.video_urls[1], server.BaseUrl() + "/uploads/v2.mp4");
    EXPECT_FALSE(b.video_urls[2]);
    EXPECT_EQ(b.offset, Vec3(1.5f, 0.2f, -3.0f));
    // The id arrives as a number and is stored as text, which is why it is compared with "2".
    EXPECT_EQ(b.wid, "2");
    EXPECT_EQ(b.anchor_id, "ua-2");
    EXPECT_EQ(b.anchor_lat, "44.39");
    EXPECT_EQ(b.anchor_alt, "3");
    EXPECT_EQ(b.anchor_version, "0");
    EXPECT_EQ(b.external_url, "https://example.org/2");
}

// A transform of the wrong shape costs the story only its offset, which falls back to zero; the
// node itself must still be made.
TEST_F(NodeTable, ObjectTransformThatIsNotAnArrayOfObjects) {
    Load();
    const char* transforms[] = {R"("1,2,3")",
                                R"([1, 2, 3])",
                                R"([])",
                                R"({"x": 1})",
                                R"([null])",
                                R"([[1]])",
                                R"([{"x": "oops", "y": true, "z": 1e999}])"};
    std::vector<StorySpec> stories;
    for (std::size_t i = 0; i < std::size(transforms); ++i) {
        StorySpec s{.id = static_cast<int>(i), .title = "T"};
        // The last argument turns parse exceptions off, so text the parser refuses gives a
        // discarded value. A plain string replaces it, so that every story carries a value that
        // can be written into the list.
        s.objectTransform = Json::parse(transforms[i], nullptr, false);
        if (s.objectTransform.is_discarded()) s.objectTransform = "unparsable";
        stories.push_back(s);
    }
    kg->ProcessJson(StoryList(stories));
    for (std::size_t i = 0; i < std::size(transforms); ++i) {
        ASSERT_TRUE(kg->allNodes[i]) << transforms[i];
        EXPECT_EQ(kg->allNodes[i]->offset, Vec3(0)) << transforms[i];
    }
}

// Two levels of tolerance: when "data" is not an array the whole answer is ignored and the old
// table stays; when it is an array the table is replaced, however odd its elements are.
TEST_F(NodeTable, AnswersThatAreNotStoryListsKeepTheTable) {
    Load();
    kg->ProcessJson(StoryList({{.id = 4, .title = "Kept"}}));
    const char* answers[] = {"",    "not json", "[]", R"({"data": {"id": 1}})", R"({"data": "x"})", R"({"meta": {}})",
                             "null"};
    for (const char* answer : answers) {
        kg->ProcessJson(answer);
        ASSERT_EQ(kg->allNodes.size(), 1u) << answer;
        EXPECT_EQ(kg->allNodes[0]->label, "Kept");
    }
    // Elements of the wrong shape still give nodes with whatever fields exist.
    kg->ProcessJson(R"({"data": [5, null, {"id": 7, "attributes": {"title": {"a": 1}, "content": 12,
                     "cover_image": {"data": {"attributes": {"url": "/x"}}}, "video": [1], "link": false}},
                     {"id": 8, "attributes": []}]})");
    // The elements 5 and null count as well, so the four entries give four nodes and the indices
    // keep matching the answer.
    ASSERT_EQ(kg->nodeCount, 4);
    EXPECT_EQ(kg->allNodes[0]->wid, "");
    EXPECT_EQ(kg->allNodes[2]->wid, "7");
    EXPECT_EQ(kg->allNodes[2]->label, "") << "a title that is not text";
    // Plain values are turned into text, so 12 becomes "12" and the link false becomes "false",
    // while an object such as the title above gives an empty string.
    EXPECT_EQ(kg->allNodes[2]->description, "12");
    // The cover image's "data" is a single object here, not a list of images, so no slot is
    // filled.
    EXPECT_FALSE(kg->allNodes[2]->image_urls[0]);
    EXPECT_EQ(kg->allNodes[2]->external_url, "false");
    // The id sits beside "attributes", so it is read even when the attributes are an unusable
    // array.
    EXPECT_EQ(kg->allNodes[3]->wid, "8");
}

// The server sends a page of stories (25, at most 100); a longer answer is
// cut there instead of making thousands of nodes, toggles and requests.
TEST_F(NodeTable, AnAnswerLongerThanAServerPageIsCutToOne) {
    Load();
    std::vector<StorySpec> stories;
    // Ids start at 1, so the last node kept must have the wid kMaxNodes. That shows the cut keeps
    // the front of the answer, in order.
    for (int i = 1; i <= KGSceneController::kMaxNodes + 50; ++i) stories.push_back({.id = i, .title = "S"});
    kg->ProcessJson(StoryList(stories));
    EXPECT_EQ(kg->nodeCount, KGSceneController::kMaxNodes);
    ASSERT_EQ(kg->allNodes.size(), static_cast<std::size_t>(KGSceneController::kMaxNodes));
    EXPECT_EQ(kg->allNodes.back()->wid, std::to_string(KGSceneController::kMaxNodes));
    // The text has the numbers written out, so it must be changed along with kMaxNodes: 100 + 50 =
    // 150 entries.
    EXPECT_TRUE(app.Logged("The stories answer holds 150 entries; using the first 100"));
}

// The neighbour arrays run in parallel: index i means the same related story in each. A missing
// field therefore has to leave a blank at its index, never a shorter array.
TEST_F(NodeTable, RelatedStoriesFillTheNeighbourArrays) {
    Load();
    kg->ProcessJson(StoryList({{.id = 1, .title = "A"}}));
    KGNode& node = *kg->allNodes[0];
    kg->ProcessRelatedStories(node, R"([
      {"neighbor_wid": "2", "neighbor_label": "B", "neighbor_description": "b", "relation_type": "buildings",
       "neighbor_images": ["/i/b1.jpg", "/i/b2.jpg"], "neighbor_videos": ["/v/b.mp4"]},
      {"neighbor_wid": 3, "neighbor_label": "C", "relation_type": "nature", "neighbor_images": []},
      {"neighbor_wid": "4", "neighbor_label": "D"},
      {"neighbor_wid": "5", "neighbor_label": "E", "neighbor_images": "not a list", "neighbor_videos": [7]}])");
    EXPECT_EQ(node.neighbour_count, 4);
    ASSERT_EQ(node.neighbours_images_url.size(), 4u);
    EXPECT_EQ(node.neighbours_images_url[0], (std::vector<std::string>{"/i/b1.jpg", "/i/b2.jpg"}));
    // An empty list, a missing field and a value that is not a list all end as no list at all, so
    // readers must test for presence before indexing.
    EXPECT_FALSE(node.neighbours_images_url[1]);
    EXPECT_FALSE(node.neighbours_images_url[2]) << "entry 2 has no images";
    EXPECT_FALSE(node.neighbours_images_url[3]);
    EXPECT_EQ(node.neighbours_videos_url[0], (std::vector<std::string>{strapi().getFullVideoURL("/v/b.mp4")}));
    // The number 7 is turned into text first and then goes through the same URL building as a real
    // path.
    EXPECT_EQ(node.neighbours_videos_url[3], (std::vector<std::string>{strapi().getFullVideoURL("7")}));
    EXPECT_EQ(node.neighbour_wid[1], "3");
    EXPECT_EQ(node.neighbour_description[2], "");
    EXPECT_EQ(node.relation_type, (std::vector<std::string>{"buildings", "nature", "", ""}));

    // The arrays are not replaced: a second answer for the node changes nothing.
    kg->ProcessRelatedStories(node, Neighbours(6));
    // Replacing would give 6 here and appending would give 10; 4 shows that the first list taken
    // stays.
    EXPECT_EQ(node.neighbour_count, 4);
    EXPECT_EQ(node.neighbour_label.size(), 4u);
}

TEST_F(NodeTable, RelatedStoriesThatAreNotAListLeaveNoNeighbours) {
    Load();
    kg->ProcessJson(StoryList({{.id = 1, .title = "A"}}));
    KGNode& node = *kg->allNodes[0];
    // None of these is a complete JSON array. They leave the node unfilled and do not count as its
    // first answer, so the list sent below is still accepted.
    for (const char* answer : {"{}", "\"text\"", "", "[1, 2", "null"}) kg->ProcessRelatedStories(node, answer);
    EXPECT_EQ(node.neighbour_count, 0);
    EXPECT_TRUE(node.neighbour_label.empty());
    kg->ProcessRelatedStories(node, "[5, \"x\", null]");  // entries that are not objects
    // Entries that are not objects still count as neighbours with blank fields, which keeps the
    // count equal to the length of the answer.
    EXPECT_EQ(node.neighbour_count, 3);
    EXPECT_EQ(node.neighbour_label, (std::vector<std::string>{"", "", ""}));
}

TEST_F(NodeTable, TogglingTheNodeOffHidesSaveAndKeepsTheSelection) {
    Load();
    kg->ProcessJson(StoryList({{.id = 1, .title = "One"}, {.id = 2, .title = "Two"}}));
    app.Frames(1);
    Toggle* one = kg->NodesToggleGroup->children()[0]->GetComponent<Toggle>();
    Toggle* two = kg->NodesToggleGroup->children()[1]->GetComponent<Toggle>();
    one->Click();
    EXPECT_TRUE(kg->SaveKGButton->activeSelf());
    EXPECT_EQ(kg->selectedNode->wid, "1");
    two->Click();  // the group reports one off, then two on
    EXPECT_FALSE(one->isOn());
    // The order of the group's reports matters: switching one off hides Save, and switching two on
    // then shows it again. In the opposite order Save would end up hidden with a node chosen.
    EXPECT_TRUE(kg->SaveKGButton->activeSelf());
    EXPECT_EQ(kg->selectedNode->wid, "2");
    // Clicking the toggle that is on switches it off, so the group can have none on. Save goes
    // away, but selectedNode is not cleared.
    two->Click();
    EXPECT_FALSE(kg->SaveKGButton->activeSelf());
    EXPECT_EQ(kg->selectedNode->wid, "2");
    // The chosen node outlives a table that a later answer replaces.
    std::shared_ptr<KGNode> chosen = kg->selectedNode;
    kg->ProcessJson(StoryList({{.id = 3, .title = "Three"}}));
    // This compares pointers, so the very same node must remain selected. selectedNode shares
    // ownership, which keeps the node alive after the table has let go of it.
    EXPECT_EQ(kg->selectedNode, chosen);
}

// The request loop: 1-second login checks, then the location query every
// 4 seconds from the device's last position until an answer is taken; then
// one related-stories fan-out 0.1 s apart.
TEST_F(NodeTable, StoriesRequestLoopAgainstTheServer) {
    server.Route("/api/auth/local", FixtureResponse::Status(500));  // no login yet
    // One path serves both the location query and the tag search, told apart by "tag" in the query
    // string. The tag search returns story A too, so A has to be left out of its own neighbours.
    server.Route("/api/stories", [](const RecordedRequest& r) {
        if (r.query.find("tag") != std::string::npos)
            return FixtureResponse::Json(StoryList({{.id = 1, .title = "A"}, {.id = 2, .title = "B"}}));
        return FixtureResponse::Json(StoryList({{.id = 1, .title = "A"}, {.id = 2, .title = "B", .tag = ""}}));
    });
    // Looking up a single story gives its tag: "place" for story 1 and an empty one for story 2,
    // so only story 1 leads to a tag search.
    server.Route("/api/stories/*", [](const RecordedRequest& r) {
        const bool one = r.path == "/api/stories/1";
        return FixtureResponse::Json(
            JsonDumpCompact(Json{{"data", {{"id", one ? 1 : 2}, {"attributes", {{"tag", one ? "place" : ""}}}}}}));
    });
    Load();
    Location(app.engine()).Start(1, 0.1f);
    kg->GetNearbyStoriesWithDelay();
    // Eight seconds span several login checks and two 4-second periods, enough for a query sent
    // too early to show up.
    app.Run(8);
    EXPECT_TRUE(server.RequestsTo("/api/stories").empty()) << "no query before the login";
    EXPECT_FALSE(kg->storiesReceived);

    // Logged in: the next 1-second check sends the query with the simulated position.
    server.Route("/api/auth/local", FixtureResponse::Json(R"({"jwt":"t","user":{"id":1}})"));
    strapi().StartRoutine(strapi()._login(strapi().url, "curator", "secret"));
    ASSERT_TRUE(app.RunUntil([&] { return kg->storiesReceived; }, 5));
    // Taken as soon as the answer is in, as the baseline for the final count, which allows exactly
    // one more request.
    const auto queries = server.RequestsTo("/api/stories");
    ASSERT_GE(queries.size(), 1u);
    EXPECT_NE(queries[0].query.find("44.38"), std::string::npos) << queries[0].query;  // the box around 44.39123
    // Once the table stands the snackbar says what to do.
    EXPECT_EQ(app.TextOf("SnackBar"), "2 stories nearby — look around");
    ASSERT_EQ(kg->nodeCount, 2);
    ASSERT_TRUE(app.RunUntil([&] { return kg->allNodes[0]->neighbour_count > 0; }, 5));
    // The requests for the two nodes are staggered, so this gives the second one time to finish;
    // its count of 0 is then a result and not merely an answer still on its way.
    app.Run(1);
    EXPECT_EQ(kg->allNodes[0]->neighbour_count, 1) << "its related stories, without itself";
    EXPECT_EQ(kg->allNodes[0]->neighbour_wid[0], "2");
    EXPECT_EQ(kg->allNodes[1]->neighbour_count, 0) << "a story without a tag has no neighbours";
    app.Run(8);
    EXPECT_EQ(server.RequestsTo("/api/stories").size(), queries.size() + 1)
        << "no more location queries; one tag search";
}

// A query that fails for good ends the loop: no more queries (each one used
// to be sent again every 4 seconds, for ever, beside the one still retrying),
// a message with Retry, and Retry asks again.
TEST_F(NodeTable, AQueryThatFailsForGoodEndsTheLoopAndRetryAsksAgain) {
    // The route reads this flag at each request, so one handler plays both the failing server and
    // the recovered one.
    std::atomic<bool> down{true};
    server.Route("/api/stories", [&down](const RecordedRequest&) {
        return down ? FixtureResponse::Status(503) : FixtureResponse::Json(StoryList({{.id = 1, .title = "A"}}));
    });
    Load();
    kg->GetNearbyStoriesWithDelay();
    ASSERT_TRUE(app.RunUntil([&] { return app.Maybe("RetryButton") != nullptr; }, 30));
    EXPECT_EQ(app.TextOf("StoriesMessageText"), StoriesNotice::kRequestFailedMessage);
    EXPECT_EQ(server.RequestsTo("/api/stories").size(), 5u) << "one query, tried five times";
    // Twenty seconds cover five of the loop's 4-second periods, so a loop still running would have
    // raised the count.
    app.Run(20);
    EXPECT_EQ(server.RequestsTo("/api/stories").size(), 5u) << "nothing after the last failure";
    EXPECT_FALSE(kg->storiesReceived);

    // The server has to recover before Retry is pressed, so that the new query can succeed.
    down = false;
    app.Press("RetryButton");
    ASSERT_TRUE(app.RunUntil([&] { return kg->storiesReceived; }, 10));
    EXPECT_EQ(kg->nodeCount, 1);
    EXPECT_FALSE(app.Maybe("StoriesMessage"));
}

}  // namespace
}  // namespace vesk::test

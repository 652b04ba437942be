// The related-stories operation: two chained requests and the neighbour array,
// and the ways it ends without calling back.
#include <gtest/gtest.h>

#include "story_client_harness.h"

namespace vesk {
namespace {
using test::Answers;
using test::StoryClientTest;

class QueriesTest : public StoryClientTest {};

// Holds the asked story 3, story 1 and a repeat of story 1, so exactly one neighbour should
// remain. Its video data is null, which has to come out as an empty array.
const std::string kRelated =
    R"({"data":[{"id":3,"attributes":{"title":"Gate","content":"g","tag":"place"}},)"
    R"({"id":1,"attributes":{"title":"Harbour","content":"h","tag":"place",)"
    R"("cover_image":{"data":[{"id":9,"attributes":{"url":"/uploads/h.jpg"}}]},"video":{"data":null}}},)"
    R"({"id":1,"attributes":{"title":"Harbour again"}}]})";

TEST_F(QueriesTest, ConnectionsFetchTheTagThenTheStoriesOfThatTag) {
    LogIn();
    // Routes are matched on the path alone. The second route therefore serves the related-stories
    // request although its target carries a long query.
    server.Route("/api/stories/3", FixtureResponse::Json(R"({"data":{"id":3,"attributes":{"tag":"place"}}})"));
    server.Route("/api/stories", FixtureResponse::Json(kRelated));
    Answers answers;
    client->GetStoryConnections("3", answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 1));

    auto requests = server.Requests();
    // Exactly the two chained requests: the login made by LogIn must not be in the record. The
    // second request needs the tag from the first answer, so their order is fixed.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/stories/3");
    EXPECT_EQ(requests[1].target, "/api/stories?populate=*&_sort=id:desc&_limit=50&filters[tag][$eq]=place");
    EXPECT_EQ(answers.received[0],
              R"([{"neighbor_wid":"1","neighbor_label":"Harbour","neighbor_description":"h","relation_type":"place",)"
              R"("neighbor_images":["/uploads/h.jpg"],"neighbor_videos":[]}])");
}

TEST_F(QueriesTest, ServerTagsAndCallerIdsArePercentEncodedIntoTheUrls) {
    LogIn();
    // The route is written in the encoded form because that is the path as it goes over the wire;
    // an id sent raw would miss it.
    server.Route("/api/stories/3%20or%201%3D1",
                 FixtureResponse::Json(R"({"data":{"id":3,"attributes":{"tag":"a&populate=user#x"}}})"));
    server.Route("/api/stories", FixtureResponse::Json(R"({"data":[]})"));
    Answers answers;
    client->GetStoryConnections("3 or 1=1", answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 1));
    auto related = server.RequestsTo("/api/stories");
    ASSERT_EQ(related.size(), 1u);
    // The tag comes from the server and may hold reserved characters. Unencoded, its & would add a
    // second populate parameter and its # would start a fragment and cut the query short.
    EXPECT_EQ(related[0].query, "populate=*&_sort=id:desc&_limit=50&filters[tag][$eq]=a%26populate%3Duser%23x");
    // An empty list still counts as an answer and calls back with "[]". Only a missing tag or a
    // final failure ends in silence.
    EXPECT_EQ(answers.received[0], "[]");
}

TEST_F(QueriesTest, ConnectionsEndSilentlyWithoutATagOrAfterAFinalFailure) {
    struct Case {
        const char* name;
        FixtureResponse story;
        FixtureResponse related;
        std::size_t storyRequests, relatedRequests;
    };
    const auto listAnswer = FixtureResponse::Json(kRelated);
    // The two numbers are the requests expected for the story and for the list. An unusable answer
    // is not retried, as the transfer itself worked, giving 1 and 0. A failing transfer uses up
    // five attempts: 5 and 0 if the story fails, 1 and 5 if the list does.
    const std::vector<Case> cases = {
        {"empty tag", FixtureResponse::Json(R"({"data":{"id":3,"attributes":{"tag":""}}})"), listAnswer, 1, 0},
        {"no tag", FixtureResponse::Json(R"({"data":{"id":3,"attributes":{}}})"), listAnswer, 1, 0},
        {"not json", FixtureResponse::Html(), listAnswer, 1, 0},
        {"json null", FixtureResponse::JsonNull(), listAnswer, 1, 0},
        {"story fails", FixtureResponse::Status(404), listAnswer, 5, 0},
        {"related fail", FixtureResponse::Json(R"({"data":{"id":3,"attributes":{"tag":"place"}}})"),
         FixtureResponse::Status(500), 1, 5},
    };
    LogIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRecord();
        server.Route("/api/stories/3", c.story);
        server.Route("/api/stories", c.related);
        Answers answers;
        client->GetStoryConnections("3", answers.Callback());
        // There is no answer to wait for, so the test runs a fixed time. Five attempts have four
        // waits of two seconds between them, about 8 s, and the rest would reveal a late callback
        // or a sixth attempt.
        app.Run(20.0);
        EXPECT_TRUE(answers.received.empty());
        EXPECT_EQ(server.RequestsTo("/api/stories/3").size(), c.storyRequests);
        EXPECT_EQ(server.RequestsTo("/api/stories").size(), c.relatedRequests);
    }
}

TEST_F(QueriesTest, ConcurrentQueriesEachGetTheirOwnAnswer) {
    LogIn();
    // Echoes the first 20 characters of the query. Since the three queries begin differently, each
    // answer shows which request it belongs to.
    server.SetFallback(
        [](const RecordedRequest& r) { return FixtureResponse::Json("{\"q\":\"" + r.query.substr(0, 20) + "\"}"); });
    // An empty string means no answer yet and "-" means a failed one. The wait below thus ends in
    // either case, and a failure shows up in the comparison instead of as a time-out.
    std::vector<std::string> got(3);
    client->GetAllStories(1, [&](Result<std::string> a) { got[0] = a.value_or("-"); });
    client->GetAllStoriesByTag(2, "x", [&](Result<std::string> a) { got[1] = a.value_or("-"); });
    client->GetStoriesByLocation(1, 2, [&](Result<std::string> a) { got[2] = a.value_or("-"); });
    ASSERT_TRUE(app.RunUntil([&] { return !got[0].empty() && !got[1].empty() && !got[2].empty(); }, 5.0));
    EXPECT_EQ(got[0], R"({"q":"populate=*&_sort=id:"})");
    EXPECT_EQ(got[1], R"({"q":"sort[0]=id:desc&pagi"})");
    EXPECT_EQ(got[2], R"({"q":"populate=*&filters[l"})");
}

}  // namespace
}  // namespace vesk

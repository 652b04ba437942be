// The story-list loader on a virtual clock: the sign-in checked once a
// second, the scene's pause between requests, one request at a time where a
// scene asks for it, the first list of each start kept, and nothing after
// the scene is gone. Requests go to a stand-in the test answers by hand.
#include "story_service/story_list_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "story_client_harness.h"
#include "support/test_app.h"

namespace vesk::test {
namespace {

// An empty component that ties the loader to a scene object. Its one purpose is to have a
// lifetime: the last test destroys its object to play a scene that has gone away.
class LoaderHost : public Component {};

// One listed story and one draft. A delivered size of 2 therefore shows that the loader passes
// drafts on.
const std::string kTwoStories = R"({"data": [{"id": 1, "attributes": {"title": "One"}},
    {"id": 2, "attributes": {"title": "Two", "isPublished": false}}]})";

// The sign-in runs against the fixture server, but the loader's own requests go no further than
// `sent`. A test advances virtual time, checks when entries appeared there, and calls Answer to
// play the server; the parsed result arrives in `delivered`.
class StoryListLoaderTest : public StoryClientTest {
protected:
    // Keeps the callback beside the send time, so a test can answer late, out of order, or after
    // the loader was restarted.
    struct Sent {
        double time;
        StrapiAPI::TextCallback answer;
    };
    std::vector<Sent> sent;
    std::vector<Result<std::vector<Story>>> delivered;
    // As a member of the derived class it is destroyed before the app and the client in the base
    // class.
    std::unique_ptr<StoryListLoader> loader;
    LoaderHost* host = nullptr;
    // Set by the first delivered list and read back by the loader to end its loop. Start does not
    // reset it, so a test that restarts after a list must clear it.
    bool done = false;

    void MakeLoader(double pause) {
        // Comes first because it loads the scene in which the host is created.
        LogIn();
        host = &app.scene().CreateObject("Host").AddComponent<LoaderHost>();
        // The first time is the gap between sign-in checks, the second the pause between requests.
        loader = std::make_unique<StoryListLoader>(*host, StoryListLoader::Timing{1.0, pause});
        loader->send = [this](StrapiAPI&, StrapiAPI::TextCallback answer) {
            sent.push_back({app.now(), std::move(answer)});
        };
        loader->deliver = [this](Result<std::vector<Story>> stories) {
            // Must be read before the result is moved away. A failure is recorded but leaves
            // `done` false, which keeps the loop asking.
            if (stories) done = true;
            delivered.push_back(std::move(stories));
        };
        loader->done = [this] { return done; };
    }
    // Answers the request with this index; no text stands for the client's final failure. at()
    // throws if the request was not sent, so a wrong index fails the test at that spot.
    void Answer(std::size_t request, std::optional<std::string> text) {
        if (text)
            sent.at(request).answer(std::move(*text));
        else
            sent.at(request).answer(Fail("Max retries reached"));
    }
};

TEST_F(StoryListLoaderTest, ChecksTheSignInOnceASecondThenAsksAfterEachPause) {
    MakeLoader(6.0);
    loader->oneRequestInFlight = false;
    // MakeLoader has already signed in, so the flag is taken back to make the loader wait.
    client->isLoggedIn = false;
    const double start = app.now();
    loader->Start(client);
    // Checks fall at 0, 1, 2 and 3 seconds and find no sign-in. The flag is set at 3.5, so the
    // check at 4 is the first to pass.
    app.Run(3.5);
    EXPECT_TRUE(sent.empty()) << "nothing asked before the sign-in";
    client->isLoggedIn = true;
    app.Run(1.0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0].time - start, 4.0, 0.05) << "the next once-a-second check asks";
    // This runs to second 17. With requests at 4, 10 and 16 that makes exactly three.
    app.Run(12.5);
    ASSERT_EQ(sent.size(), 3u) << "an unanswered request does not hold the next back";
    EXPECT_NEAR(sent[1].time - sent[0].time, 6.0, 0.05);
    EXPECT_NEAR(sent[2].time - sent[1].time, 6.0, 0.05);

    // The second request is answered first on purpose: the first list to arrive wins, whatever the
    // order of sending, and the answers to the other two are dropped.
    Answer(1, kTwoStories);
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_TRUE(delivered[0]);
    EXPECT_EQ(delivered[0]->size(), 2u) << "drafts included; the scene drops them";
    Answer(0, kTwoStories);
    Answer(2, kTwoStories);
    EXPECT_EQ(delivered.size(), 1u) << "one list per start";
    app.Run(20);
    EXPECT_EQ(sent.size(), 3u) << "the loop ends with its list";
}

TEST_F(StoryListLoaderTest, OneRequestInFlightWaitsForTheAnswerThenThePause) {
    MakeLoader(4.0);
    loader->oneRequestInFlight = true;
    loader->Start(client);
    app.Run(0.1);
    ASSERT_EQ(sent.size(), 1u);
    // Five times the pause, so a loop that ignored the open request would have asked again several
    // times.
    app.Run(20);
    EXPECT_EQ(sent.size(), 1u) << "the next attempt waits for the one in flight";
    EXPECT_TRUE(loader->requestInFlight());
    const double answeredAt = app.now();
    Answer(0, "not a list");
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_FALSE(delivered[0]);
    app.Run(4.2);
    ASSERT_EQ(sent.size(), 2u) << "asked again one pause after the answer";
    EXPECT_NEAR(sent[1].time - answeredAt, 4.0, 0.1);
    // A restart drops the earlier start's answer.
    loader->Start(client);
    // The restart asks at once although request 1 is still open, so an open request of an earlier
    // start does not hold back the new one.
    app.Run(0.1);
    ASSERT_EQ(sent.size(), 3u);
    Answer(1, kTwoStories);
    EXPECT_EQ(delivered.size(), 1u) << "an earlier start's answer is dropped";
    Answer(2, kTwoStories);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(delivered[1]);
    app.Run(10);
    EXPECT_EQ(sent.size(), 3u) << "the list ends the loop";
}

TEST_F(StoryListLoaderTest, AFailureOrAnUnreadableAnswerLeavesRoomForALaterList) {
    MakeLoader(4.0);
    loader->oneRequestInFlight = false;
    loader->Start(client);
    // With a pause of four seconds the requests go out at 0, 4 and 8.
    app.Run(8.5);
    ASSERT_EQ(sent.size(), 3u);
    Answer(0, std::nullopt);
    Answer(1, "<html>Bad Gateway</html>");
    Answer(2, kTwoStories);
    ASSERT_EQ(delivered.size(), 3u);
    // The scene gets the loader's own reason here, not the text the client failed with.
    EXPECT_EQ(delivered[0].error(), StoryListLoader::kRequestFailed);
    EXPECT_EQ(delivered[1].error(), "the answer is not JSON");
    EXPECT_TRUE(delivered[2]);
}

TEST_F(StoryListLoaderTest, StopAfterFailureEndsTheLoopUntilTheNextStart) {
    MakeLoader(4.0);
    loader->stopAfterFailure = true;
    loader->Start(client);
    app.Run(0.1);
    Answer(0, std::nullopt);
    // Time for five more pauses, so a loop still running would show itself.
    app.Run(20);
    EXPECT_EQ(sent.size(), 1u) << "no more requests after the final failure";
    EXPECT_FALSE(loader->running());
    loader->Start(client);  // the scene's Retry
    app.Run(0.1);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(StoryListLoaderTest, LongListsAreCutAndToldAndNothingReachesAGoneScene) {
    MakeLoader(4.0);
    loader->oneRequestInFlight = false;
    loader->maxStories = 1;
    loader->Start(client);
    app.Run(4.5);
    ASSERT_EQ(sent.size(), 2u);
    Answer(0, kTwoStories);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]->size(), 1u);
    EXPECT_TRUE(app.Logged("The story list holds 2 entries; showing the first 1"));

    // The list delivered above set this flag; left set, it would tell the new start that its work
    // is done.
    done = false;
    loader->Start(client);
    app.Run(0.1);
    ASSERT_EQ(sent.size(), 3u);
    app.scene().Destroy(host->gameObject());
    // Gives the destruction a frame to take effect before the late answer arrives.
    app.Run(0.1);
    // The callback outlives the host because the test still holds it. Calling it now must be
    // harmless and must leave `delivered` as it was.
    Answer(2, kTwoStories);
    EXPECT_EQ(delivered.size(), 1u) << "the scene's component is gone";
}

}  // namespace
}  // namespace vesk::test

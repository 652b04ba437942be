// The "Story" scene against an HTTP fixture server: the list from a story
// response, opening a story, and the creation form with its reload.
#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/media/image_codec.h"
#include "platform/sim/sim_gallery_picker.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text_measure.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "shell/snackbar_text_manager.h"
#include "story_list/format_html.h"
#include "story_list/offsite_scene_controller.h"
#include "story_list/title_lines.h"
#include "story_service/default_story_image.h"
#include "story_view/story_text.h"
#include "support/detail_panel_fixture.h"

namespace vesk {
namespace {
using test::SolidPng;
using test::StoryItem;
using test::TestApp;

// Two paragraphs, one entity and a bare address that ends at &nbsp;. StoryItem_9 carries this
// text, and the opening test traces it: the tags go, each paragraph gets its own line, &amp; stays
// as it is in the formatted text, and the link stops before the &nbsp;.
const char* kContent = "<p>Harbour &amp; pier</p>\n<p>See www.harbour.example/info&nbsp;now</p>";

// A list answer with a full story, unpublished ones, a story without user, one
// without media, one with wrongly typed members and an element that is no story.
std::string ListAnswer(std::vector<Json> extra = {}) {
    // Story 9 has two pictures and a video. The opening test relies on both: Next steps to index 1
    // and stays there, and the play button shows.
    Json full = StoryItem(9, 2, {"/videos/ok.mp4"});
    full["attributes"]["content"] = kContent;
    full["attributes"]["latitude"] = 44.393;
    full["attributes"]["longitude"] = 8.976;
    full["attributes"]["link"] = "https://harbour.example";
    full["attributes"]["isPublished"] = true;
    full["attributes"]["user"] = {{"data", {{"id", 1}, {"attributes", {{"username", "curator"}}}}}};
    Json unpublished = StoryItem(8, 1);
    unpublished["attributes"]["isPublished"] = false;
    Json unpublishedText = StoryItem(7, 1);
    // The flag as text, in mixed case. The list must leave this story out just as it does story 8
    // with a real false.
    unpublishedText["attributes"]["isPublished"] = "FaLsE";
    Json userless = StoryItem(6, 1);
    // Coordinates as strings, where story 9 has them as numbers. This story also gets no user, so
    // its author line is expected to be "By " with nothing after it.
    userless["attributes"]["latitude"] = "44.39";
    userless["attributes"]["longitude"] = "8.98";
    // A null isPublished does not hide a story: StoryItem_5 is expected in the list. Having no
    // picture, it is also the row whose thumbnail must stay empty.
    Json bare = {{"id", 5}, {"attributes", {{"title", "Bare"}, {"isPublished", nullptr}}}};
    // Wrong types must not break the list. The id "4" still names the row StoryItem_4, the number
    // 42 becomes the title "42", and the latitude "north" leads to the invalid coordinates line
    // when the story is opened.
    Json odd = {{"id", "4"},
                {"attributes",
                 {{"title", 42},
                  {"content", Json::array({"x"})},
                  {"user", {{"data", nullptr}}},
                  {"cover_image", "nope"},
                  {"video", {{"data", {{"url", 3}}}}},
                  {"latitude", "north"}}}};
    // The order here is the order the rows are expected in. The string "junk" still makes a row,
    // with an empty id and title, so its name is "StoryItem_".
    Json data = Json::array({full, unpublished, unpublishedText, userless, bare, odd, "junk"});
    // Each extra goes to the front, so the last one passed comes first: extras 100 to 159 give a
    // list that starts with 159. Tests that look at the first row depend on this.
    for (auto& e : extra) data.insert(data.begin(), e);
    // The total stays 7 whatever extras are added, so with extras it no longer equals the number
    // of elements sent.
    return JsonDumpCompact(Json{{"data", data}, {"meta", {{"pagination", {{"total", 7}}}}}});
}

// Loads the Story scene against the fixture server and reads the list back through object names.
// Tests set their routes first and call LoadStory after that, because the scene signs in and asks
// for the list by itself once it is loaded.
class StorySceneTest : public test::DetailPanelTest {
protected:
    // Null until LoadStory has run. The component belongs to the loaded scene; the fixture just
    // points at it.
    OffsiteSceneController* controller = nullptr;

    // The scenes have to be registered before one can be loaded by name. The controller and the
    // detail panel are two components of the same object, and the inherited panel pointer is set
    // here too.
    void LoadStory() {
        app.RegisterAppScenes();
        app.Load("Story");
        controller = app.Object("OffsiteSceneController").GetComponent<OffsiteSceneController>();
        panel = app.Object("OffsiteSceneController").GetComponent<StoryDetailPanel>();
    }
    // The live rows in child order. Children already marked destroyed are skipped, because a
    // reload replaces the rows and the old ones would otherwise be counted along with the new.
    std::vector<SceneObject*> Items() {
        std::vector<SceneObject*> out;
        for (auto& c : app.Object("contentList").children())
            if (!c->destroyed()) out.push_back(c.get());
        return out;
    }
    std::vector<std::string> ItemNames() {
        std::vector<std::string> out;
        for (auto* item : Items()) out.push_back(item->name());
        return out;
    }
    // Takes the row's object name, such as "StoryItem_9", not the bare id. The row must exist,
    // since the child is used without a check.
    std::string TitleOf(const std::string& item) {
        return app.Object(item).FindChild("StoryItemTitle")->GetComponent<Text>()->text();
    }
    std::string AuthorOf(const std::string& item) {
        return app.Object(item).FindChild("StoryItemAuthor")->GetComponent<Text>()->text();
    }
    // Counts GETs alone, because creating a story POSTs to the same path. Each retry counts as a
    // request of its own, so one list request that fails for good adds five.
    std::size_t ListRequests() const {
        std::size_t n = 0;
        for (auto& r : server.RequestsTo("/api/stories")) n += r.method == "GET";
        return n;
    }
};

TEST_F(StorySceneTest, ListShowsPublishedStoriesWithTitleAuthorAndThumbnail) {
    server.Route("/api/stories", FixtureResponse::Json(ListAnswer()));
    LoadStory();
    EXPECT_FALSE(app.Object("OffsiteSceneController").GetComponent<StoryDetailPanel>()->panelShown());
    ASSERT_TRUE(app.RunUntil([&] { return controller->storiesReceived; }, 10));
    app.Run(0.5);
    // Seven elements make five rows: 8 and 7 are unpublished and drop out, while the null flag,
    // the odd types and the junk element stay.
    EXPECT_EQ(ItemNames(),
              (std::vector<std::string>{"StoryItem_9", "StoryItem_6", "StoryItem_5", "StoryItem_4", "StoryItem_"}));
    EXPECT_EQ(TitleOf("StoryItem_9"), "Story 9");
    EXPECT_EQ(AuthorOf("StoryItem_9"), "By curator");
    EXPECT_EQ(AuthorOf("StoryItem_6"), "By ");
    EXPECT_EQ(TitleOf("StoryItem_5"), "Bare");
    EXPECT_EQ(TitleOf("StoryItem_4"), "42");
    EXPECT_EQ(TitleOf("StoryItem_"), "");

    // Thumbnails of the stories that have one; the others stay empty with height 0.
    ASSERT_TRUE(app.RunUntil(
        [&] {
            // The sprite arrives after the row does, as the picture is a request of its own, so
            // the test waits for it separately.
            return app.Object("StoryItem_9").FindChild("StoryItemThumbnail")->GetComponent<UIImage>()->sprite !=
                   nullptr;
        },
        5));
    // Both rows use the same picture address and each asks for it, hence two requests for one
    // path.
    EXPECT_EQ(server.RequestsTo("/uploads/thumb_p0.png").size(), 2u);  // stories 9 and 6
    UIImage* bare = app.Object("StoryItem_5").FindChild("StoryItemThumbnail")->GetComponent<UIImage>();
    EXPECT_EQ(bare->sprite, nullptr);
    EXPECT_FLOAT_EQ(bare->rectTransform()->size().y, 0);

    // The loader has ended: one request, also much later.
    app.Run(15);
    // Fifteen seconds is more than twice the loader's 6-second pause, so a loader still running
    // would have asked again by now.
    EXPECT_EQ(ListRequests(), 1u);
}

TEST_F(StorySceneTest, ThumbnailsOfEveryShapeAndLongTitlesStayInsideTheirRow) {
    // The thumbnail keeps its size rule (its frame's width + 60, the height
    // from the picture); what shows of it stays inside the row. A title too
    // long for its box is set smaller until it fits.
    const struct {
        // With the width fixed by the row, the height follows the picture's proportions. The 30 by
        // 60 portrait comes out twice as tall as it is wide and is the one most likely to leave
        // the row; the 90 by 20 picture stays under a quarter of its width.
        int id;
        const char* path;
        int width, height;
    } shapes[] = {{21, "/uploads/portrait.png", 30, 60},
                  {22, "/uploads/square.png", 40, 40},
                  {23, "/uploads/wide.png", 90, 20},
                  {24, "/uploads/landscape.png", 40, 30}};
    std::vector<Json> items;
    for (const auto& shape : shapes) {
        // Each shape gets its own address, so each row loads a picture of different proportions
        // instead of the shared one.
        server.Route(shape.path,
                     FixtureResponse::Bytes(SolidPng(shape.width, shape.height, 20, 120, 200), "image/png"));
        Json item = StoryItem(shape.id, 1);
        item["attributes"]["cover_image"]["data"][0]["attributes"]["formats"]["thumbnail"]["url"] = shape.path;
        items.push_back(item);
    }
    const std::string longTitle = "The Harbour Lighthouse and the Salt Warehouses Along the Old Eastern Quay";
    // Just story 21 gets the long title. Story 22 keeps a short one and serves below as the
    // measure of the normal size, 44.
    items[0]["attributes"]["title"] = longTitle;
    server.Route("/api/stories", FixtureResponse::Json(ListAnswer(items)));
    LoadStory();
    const auto thumbnail = [&](int id) {
        return app.Object("StoryItem_" + std::to_string(id)).FindChild("StoryItemThumbnail")->GetComponent<UIImage>();
    };
    // The rows must be there before the next wait, whose lambda looks each one up by name and uses
    // its thumbnail at once.
    ASSERT_TRUE(app.RunUntil([&] { return app.Maybe("StoryItem_21") != nullptr; }, 10));
    ASSERT_TRUE(app.RunUntil(
        [&] {
            for (const auto& shape : shapes)
                if (!thumbnail(shape.id)->sprite) return false;
            return true;
        },
        10));
    // One more frame after the last sprite has arrived, so that the sizes are read after the
    // layout had a chance to follow the pictures.
    app.Frames(1);
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.path);
        const Rect row =
            app.Object("StoryItem_" + std::to_string(shape.id)).GetComponent<RectTransform>()->ScreenRect();
        // Measures the part that shows, not the thumbnail's whole rectangle, which may be taller
        // than the row. The check that it is not empty comes first, because a thumbnail clipped
        // away completely would say nothing about the bounds.
        const Rect shown = EventSystem::VisibleScreenRect(*thumbnail(shape.id)->rectTransform());
        EXPECT_FALSE(shown.empty());
        EXPECT_GE(shown.y, row.y);
        EXPECT_LE(shown.yMax(), row.yMax());
        EXPECT_GE(shown.x, row.x);
        EXPECT_LE(shown.xMax(), row.xMax());
    }
    const auto title = [&](int id) {
        return app.Object("StoryItem_" + std::to_string(id)).FindChild("StoryItemTitle")->GetComponent<Text>();
    };
    // The text must still be complete: a title of this length is fitted by a smaller size alone,
    // without an ellipsis. The next test covers the length where that is no longer enough.
    ASSERT_EQ(title(21)->text(), longTitle);
    EXPECT_LT(title(21)->fontSize, 44);
    EXPECT_LE(title(21)->preferredHeight(), title(21)->rectTransform()->size().y);
    EXPECT_EQ(title(22)->fontSize, 44) << "a short title keeps its size";
}

TEST_F(StorySceneTest, AVeryLongTitleKeepsAReadableSizeAndEndsWithAnEllipsisAboveItsAuthor) {
    std::string longTitle;
    while (longTitle.size() < 200) longTitle += "Warehouse ";
    // "Warehouse " has 10 characters, so 20 rounds give exactly 200 and nothing is cut here. The
    // resize keeps the length at 200 if the word is changed to one that does not divide it evenly.
    longTitle.resize(200);
    Json item = StoryItem(31, 1);
    item["attributes"]["title"] = longTitle;
    server.Route("/api/stories", FixtureResponse::Json(ListAnswer({item})));
    LoadStory();
    ASSERT_TRUE(app.RunUntil([&] { return app.Maybe("StoryItem_31") != nullptr; }, 10));
    app.Frames(1);
    SceneObject& row = app.Object("StoryItem_31");
    Text* title = row.FindChild("StoryItemTitle")->GetComponent<Text>();
    Text* author = row.FindChild("StoryItemAuthor")->GetComponent<Text>();
    // The size may shrink from 44 down to 36 and no further. What still does not fit at that size
    // is cut from the text.
    EXPECT_GE(title->fontSize, 36) << "no tiny type";
    EXPECT_TRUE(title->text().ends_with("\u2026"));
    // The ellipsis is one character but three bytes in UTF-8, so taking 3 off the size removes
    // exactly that. What is left must be the beginning of the real title.
    EXPECT_TRUE(longTitle.starts_with(title->text().substr(0, title->text().size() - 3)));
    // The Text component holds the shortened title, so the complete one has to be kept apart from
    // it, in TitleLines.
    EXPECT_EQ(row.FindChild("StoryItemTitle")->GetComponent<TitleLines>()->fullText(), longTitle);
    // The height of a single letter at the size the title ended up with stands for one line. The
    // extra 1 in the next check leaves room for rounding.
    const float lineHeight = MeasureText(app.engine(), "W", title->fontSize, 0, true, true).height;
    EXPECT_LE(title->preferredHeight(), 2 * lineHeight + 1) << "two lines at most";
    // The title's lines stay in its box, and the box clears the author's.
    EXPECT_LE(title->preferredHeight(), title->rectTransform()->size().y);
    const Rect titleBox = title->rectTransform()->ScreenRect(), authorBox = author->rectTransform()->ScreenRect();
    // Screen y grows upwards: y is a box's lower edge and yMax its upper one. The title's lower
    // edge must therefore be at or above the author's upper edge.
    EXPECT_GE(titleBox.y, authorBox.yMax());
    EXPECT_EQ(author->text(), "By ");
}

// The 60 extras and the 7 standard elements make 67, of which 50 may be listed. Story 159 in front
// shows that the cut is made at the end of the answer and not at its start.
TEST_F(StorySceneTest, AnswerWithMoreEntriesThanAskedForIsCut) {
    std::vector<Json> many;
    for (int i = 100; i < 160; ++i) many.push_back(StoryItem(i, 0));
    server.Route("/api/stories", FixtureResponse::Json(ListAnswer(many)));
    LoadStory();
    ASSERT_TRUE(app.RunUntil([&] { return controller->storiesReceived; }, 10));
    EXPECT_EQ(Items().size(), 50u);
    EXPECT_EQ(ItemNames().front(), "StoryItem_159");
}

TEST_F(StorySceneTest, FailedListRequestEndsTheLoaderWithAnEmptyList) {
    server.Route("/api/stories", FixtureResponse::Status(500));
    LoadStory();
    // storiesReceived says that the loader has ended, not that stories came: it turns true after
    // the last failed attempt as well.
    ASSERT_TRUE(app.RunUntil([&] { return controller->storiesReceived; }, 30));
    EXPECT_TRUE(app.Logged("Max retries reached. Request failed."));
    app.Run(20);
    EXPECT_TRUE(Items().empty());
    // One request, tried five times; no second one while it was retrying, and nothing after.
    EXPECT_EQ(ListRequests(), 5u);
}

// Beside the snackbar's lines, the list area says what is going on: loading,
// a failure with Retry (the sign-in or the request), or an empty server.
TEST_F(StorySceneTest, ListAreaShowsLoadingAndFailuresWithARetryThatLoadsAgain) {
    // Atomic because the test changes it while the server may be answering. The handler reads it
    // on each request, so the new value holds from the next request on.
    std::atomic<int> listStatus{500};
    const std::string answer = ListAnswer();
    server.Route("/api/stories", [&listStatus, answer](const RecordedRequest&) {
        return listStatus == 200 ? FixtureResponse::Json(answer) : FixtureResponse::Status(listStatus);
    });
    LoadStory();
    // Checked straight after loading, before any time is run: the loading line must be there from
    // the start, not just once the request is out.
    EXPECT_TRUE(app.Maybe("StoryListLoading"));
    EXPECT_FALSE(app.Maybe("StoryListMessage"));
    ASSERT_TRUE(app.RunUntil([&] { return app.Maybe("RetryButton") != nullptr; }, 30));
    EXPECT_FALSE(app.Maybe("StoryListLoading"));
    // Compared with the controller's own constant, so a change of wording does not break the test,
    // while showing the sign-in message here would.
    EXPECT_EQ(app.TextOf("StoryListMessageText"), OffsiteSceneController::kRequestFailedMessage);

    // Set before the press, because the press starts a new round at once and its first request
    // should already succeed.
    listStatus = 200;
    app.Press("RetryButton");
    EXPECT_TRUE(app.Maybe("StoryListLoading"));
    EXPECT_FALSE(app.Maybe("StoryListMessage"));
    ASSERT_TRUE(app.RunUntil([&] { return app.Maybe("StoryItem_9") != nullptr; }, 30));
    EXPECT_FALSE(app.Maybe("StoryListLoading"));
    EXPECT_FALSE(app.Maybe("StoryListMessage"));
    app.Run(8);  // the failed round's second request, still retrying, adds nothing
    EXPECT_EQ(Items().size(), 5u);
}

TEST_F(StorySceneTest, AFailedSignInOffersARetryThatSignsInAgain) {
    // While this is true the sign-in is refused with a 400; turning it off lets the next attempt
    // through with a token.
    std::atomic<bool> refuse{true};
    server.Route("/api/auth/local", [&refuse](const RecordedRequest&) {
        return refuse ? FixtureResponse::Status(400) : FixtureResponse::Json(R"({"jwt":"t"})");
    });
    // An answer that is valid but holds no stories. It is reached after the sign-in succeeds, and
    // leads to the third message the list area can show.
    server.Route("/api/stories", FixtureResponse::Json(R"({"data":[]})"));
    LoadStory();
    ASSERT_TRUE(app.RunUntil([&] { return app.Maybe("RetryButton") != nullptr; }, 30));
    EXPECT_TRUE(app.Logged("Login failed after multiple attempts."));
    EXPECT_EQ(app.TextOf("StoryListMessageText"), OffsiteSceneController::kLoginFailedMessage);
    // A refused sign-in is tried three times before Retry appears. The press then adds a single
    // request, which succeeds, so the later count is 4.
    EXPECT_EQ(server.RequestsTo("/api/auth/local").size(), 3u);

    refuse = false;
    app.Press("RetryButton");
    ASSERT_TRUE(app.RunUntil([&] { return controller->storiesReceived; }, 30));
    EXPECT_EQ(server.RequestsTo("/api/auth/local").size(), 4u);
    // An empty server is said so, with the same way to look again.
    EXPECT_EQ(app.TextOf("StoryListMessageText"), OffsiteSceneController::kNoStoriesMessage);
    EXPECT_TRUE(app.Maybe("RetryButton"));
}

TEST_F(StorySceneTest, ASlowServerGetsOneListRequestAtATime) {
    // Each answer takes 1.2 s and the first four fail: the request with its
    // retries outlasts the 6-second pause, and still no second request goes
    // out beside it.
    std::atomic<int> answered{0};
    const std::string answer = ListAnswer();
    server.Route("/api/stories", [&answered, answer](const RecordedRequest&) {
        // The counter goes up before the comparison, so requests 1 to 4 get the 503 and the fifth
        // gets the list. Five answers of 1.2 s take 6 s by themselves, and the waits between the
        // attempts carry the request past the pause.
        return (++answered <= 4 ? FixtureResponse::Status(503) : FixtureResponse::Json(answer))
            .After(std::chrono::milliseconds(1200));
    });
    LoadStory();
    ASSERT_TRUE(app.RunUntil([&] { return !Items().empty(); }, 40));
    // Runs on for longer than another 6-second pause, so that a second round, if there were one,
    // would show up in the counts below.
    app.Run(8);
    EXPECT_EQ(ItemNames().size(), 5u) << "listed once";
    EXPECT_EQ(ListRequests(), 5u);
    // The list's; its two thumbnails (of the same picture) may overlap.
    EXPECT_EQ(server.MaxInFlight("/api/stories"), 1u);
}

TEST_F(StorySceneTest, NotLoggedInTheLoaderKeepsWaiting) {
    server.Route("/api/auth/local", FixtureResponse::Status(400));
    server.Route("/api/stories", FixtureResponse::Json(ListAnswer()));
    LoadStory();
    app.Run(12);
    // Unlike a failed list request, a failed sign-in does not end the loader: the flag stays false
    // and the list is not asked for at all.
    EXPECT_FALSE(controller->storiesReceived);
    EXPECT_EQ(ListRequests(), 0u);
}

TEST_F(StorySceneTest, OpeningAStoryShowsItsCleanedTextGalleryVideoAndLink) {
    server.Route("/api/stories", FixtureResponse::Json(ListAnswer()));
    LoadStory();
    ASSERT_TRUE(app.RunUntil([&] { return controller->storiesReceived; }, 10));
    app.Run(0.3);
    // Drops the log lines, events and requests made while the list loaded, so that the exact
    // counts below cover the opening of the story alone.
    app.ClearRecords();
    server.ClearRecord();

    app.Press("StoryItem_9");
    EXPECT_EQ(app.EventsOf("vibrate").size(), 1u);
    EXPECT_TRUE(app.Logged("Item 9 clicked"));
    EXPECT_FALSE(app.Logged("Invalid latitude or longitude values."));
    EXPECT_TRUE(panel->panelShown());
    EXPECT_EQ(app.TextOf("InfoTabTitle"), "<b>Story 9</b>");
    EXPECT_EQ(app.TextOf("InfoTabContent"), FormatHTML(kContent));
    // The same text once more as a literal. The check above would still pass if FormatHTML itself
    // changed; this one would not.
    EXPECT_EQ(app.TextOf("InfoTabContent"),
              "Harbour &amp; pier\nSee <color=#0000FF><u>www.harbour.example/info</u></color> now");
    // What the visitor sees comes from the story's own text, through the story view's path.
    EXPECT_EQ(app.TextOf("InfoTabStoryText"), StoryTextMarkup(kContent));
    EXPECT_EQ(app.TextOf("videoTextError"), "Loading video...");
    // The story holds a path on the server, "/videos/ok.mp4", and the player must get it with the
    // server's base address in front.
    EXPECT_EQ(panel->videoPlayer().url(), server.BaseUrl() + "/videos/ok.mp4");
    EXPECT_TRUE(app.Object("InfoTabPlayButton").activeSelf());
    ASSERT_TRUE(app.RunUntil([&] { return panel->InfoTabImage->sprite != nullptr; }, 5));
    // The full picture is fetched on opening; the list had asked for the thumbnail file,
    // thumb_p0.png, instead.
    EXPECT_EQ(server.RequestsTo("/uploads/p0.png").size(), 1u);

    // Pictures step on, the link opens.
    app.Press("InfoTabImageNextButton");
    EXPECT_EQ(panel->otherImagesIndex, 1);
    app.Press("InfoTabImageNextButton");
    // With two pictures the last index is 1. Another press of Next stays there and does not go
    // round to 0.
    EXPECT_EQ(panel->otherImagesIndex, 1);
    app.Press("ExternalLinkButton");
    ASSERT_EQ(app.EventsOf("open").size(), 1u);
    EXPECT_EQ(app.EventsOf("open")[0].text, "https://harbour.example");

    // The long content scrolls: its container is as tall as the text.
    app.Frames(2);
    // Read after two frames, so the layout can follow the text. If the container were shorter than
    // the text, its end could not be scrolled into view.
    EXPECT_FLOAT_EQ(app.Object("InfoTabContentContainer").GetComponent<RectTransform>()->size().y,
                    app.Object("InfoTabStoryText").GetComponent<Text>()->preferredHeight());

    app.Press("InfoTabBackButton");
    EXPECT_FALSE(panel->panelShown());

    // A story without video, link and numbers.
    app.ClearRecords();
    // The same panel is used again, so everything story 9 left behind must be replaced: its video
    // address, its play button, its link and the picture index, which stood at 1.
    app.Press("StoryItem_4");
    EXPECT_TRUE(app.Logged("Invalid latitude or longitude values."));
    EXPECT_EQ(app.TextOf("videoTextError"), "No video found");
    EXPECT_EQ(panel->videoPlayer().url(), "");
    EXPECT_FALSE(app.Maybe("InfoTabPlayButton"));
    EXPECT_EQ(app.TextOf("InfoTabTitle"), "<b>42</b>");
    EXPECT_EQ(panel->otherImagesIndex, 0);
    // No link: no link button, and its handler does nothing.
    EXPECT_FALSE(app.Maybe("ExternalLinkButton"));
    // Called directly, because a hidden button cannot be pressed. The handler has to cope with a
    // story without a link by itself.
    panel->ExternalLinkButtonClicked();
    EXPECT_TRUE(app.EventsOf("open").empty());
}

TEST_F(StorySceneTest, AStoryOpenedAfterAPlayedVideoShowsNoVideoBox) {
    server.Route("/api/stories", FixtureResponse::Json(ListAnswer()));
    LoadStory();
    ASSERT_TRUE(app.RunUntil([&] { return controller->storiesReceived; }, 10));
    app.Run(0.3);
    app.Press("StoryItem_9");
    app.Press("InfoTabPlayButton");
    ASSERT_TRUE(app.RunUntil([&] { return panel->videoPlayer().isPlaying(); }, 5));
    ASSERT_TRUE(app.Maybe("InfoTabVideoBackButton"));
    app.Press("InfoTabBackButton");  // Back without closing the video

    // Another story, without a video, then the first one again: neither shows
    // the video box or its "Close video" button.
    for (const char* item : {"StoryItem_4", "StoryItem_9"}) {
        SCOPED_TRACE(item);
        app.Press(item);
        app.Frames(2);
        EXPECT_TRUE(panel->panelShown());
        EXPECT_FALSE(panel->videoViewShown());
        EXPECT_FALSE(app.Maybe("InfoTabVideoBackButton"));
        EXPECT_FALSE(panel->videoPlayer().isPlaying());
        app.Press("InfoTabBackButton");
    }
}

// --- the creation form -----------------------------------------------------------------

class CreationFormTest : public StorySceneTest {
protected:
    // The process id and the test's name keep tests that run side by side out of each other's
    // files. TearDown removes the directory with all that is in it.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vesk-form-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Set by the route handler when a creation arrives and read by the test. It also switches the
    // list answer from the one without story 21 to the one with it.
    std::atomic<bool> created{false};
    SimGalleryPicker* picker = nullptr;

    // The base class must be set up first, as the routes need its server. The routes come before
    // LoadStory, and the form is opened after the list has arrived, so the loader has finished
    // when a test begins.
    void SetUp() override {
        StorySceneTest::SetUp();
        std::filesystem::create_directories(dir);
        Json newStory = StoryItem(21, 1);
        newStory["attributes"]["title"] = "Fresh";
        const std::string before = ListAnswer(), after = ListAnswer({newStory});
        // One path serves both creating and listing, so the method decides. The creation answer
        // holds just an id; without an isPublished of false the story counts as published, which
        // is the difference to the review test.
        server.Route("/api/stories", [this, before, after](const RecordedRequest& r) {
            if (r.method == "POST") {
                created = true;
                return FixtureResponse::Json(R"({"data":{"id":21}})");
            }
            return FixtureResponse::Json(created ? after : before);
        });
        server.Route("/api/upload", FixtureResponse::Json(R"([{"id":77,"name":"cover-image.png"}])"));
        LoadStory();
        // The cast gives null if the registered picker is of another type. Pick uses the pointer
        // without checking it.
        picker = dynamic_cast<SimGalleryPicker*>(app.engine().services().Get<IGalleryPicker>());
        // A failure here also stops the test body from running, so no test works on a form that
        // was not opened.
        ASSERT_TRUE(app.RunUntil([&] { return controller->storiesReceived; }, 10));
        app.Press("CreateTabButtonClicked");
        app.Frames(1);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the path is returned. The bytes need not be a picture; one test writes plain text
    // under a .png name.
    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The answer is queued before the press, so it is there when the picker is asked. No value
    // stands for a visitor who cancels the choice.
    void Pick(const std::optional<std::string>& path) {
        picker->QueueAnswer(path);
        app.Press("OnUploadImageBtnPress");
        app.Frames(2);
    }
    // Typing replaces what a field held, so the tests can call this again and again in a loop. The
    // tag is the index in the dropdown: 0 is no choice, 2 is sent as "buildings" and 3 as
    // "nature".
    void Fill(const std::string& title, const std::string& content, const std::string& lat, const std::string& lon,
              const std::string& alt, int tag) {
        app.Type("title_input", title);
        app.Type("content_input", content);
        app.Type("lati_input", lat);
        app.Type("longi_input", lon);
        app.Type("alti_input", alt);
        app.Object("tag_input").GetComponent<Dropdown>()->setValue(tag);
    }
    std::size_t Uploads() const { return server.RequestsTo("/api/upload").size(); }
};

// Nothing lies over the bottom of the form that does not concern it: a
// sign-in line arriving while it shows goes, and the empty snackbar draws no band.
TEST_F(CreationFormTest, NoSignInLineOrEmptyBandOverTheForm) {
    const auto band = [&] { return app.Object("SnackBarPanel").GetComponent<UIImage>(); };
    // The two lines differ in what they concern: the sign-in line is cleared while the form is
    // open, the one about a story stays. The band behind the text follows and is drawn when there
    // is text to show.
    controller->snackbar->SnackbarTextUpdate("Strapi login successful");
    app.Frames(2);
    EXPECT_EQ(app.TextOf("SnackBar"), "");
    EXPECT_FALSE(band()->enabled()) << "an empty snackbar draws nothing";
    controller->snackbar->SnackbarTextUpdate("Story published.");
    app.Frames(2);
    EXPECT_EQ(app.TextOf("SnackBar"), "Story published.") << "what concerns the form stays";
    EXPECT_TRUE(band()->enabled());
}

TEST_F(CreationFormTest, IncompleteFormSendsNothing) {
    struct Case {
        const char* name;
        std::string title, content, lat, lon, alt;
        int tag;
    };
    // Each case leaves out exactly one thing and fills the others validly, so a refusal can come
    // from that one alone.
    const Case cases[] = {
        {"no title", "", "c", "1", "2", "3", 1},    {"no content", "t", "", "1", "2", "3", 1},
        {"no latitude", "t", "c", "", "2", "3", 1}, {"no longitude", "t", "c", "1", "", "3", 1},
        {"no altitude", "t", "c", "1", "2", "", 1}, {"no tag", "t", "c", "1", "2", "3", 0},
    };
    for (const Case& c : cases) {
        app.ClearRecords();
        Fill(c.title, c.content, c.lat, c.lon, c.alt, c.tag);
        app.Press("OnSubmitBtnPress");
        EXPECT_TRUE(app.Logged("Please fill in all fields and select a valid tag.")) << c.name;
        EXPECT_EQ(app.TextOf("SnackBar"), "Please fill in all fields and select a valid tag.") << c.name;
        EXPECT_EQ(app.EventsOf("vibrate").size(), 1u) << c.name;
    }
    // Gives a request sent by mistake time to reach the server before the counts are read.
    app.Run(1);
    EXPECT_EQ(Uploads(), 0u);
    EXPECT_FALSE(created);

    // Blanks count as filled; coordinates go as numbers, without the blanks around them.
    app.ClearRecords();
    // The blanks around the numbers go: " 44.5" is sent as "44.5" and "-8 " as "-8", both still as
    // strings. A title or text of a single blank passes the check for empty fields.
    Fill(" ", " ", " 44.5", "-8 ", "0", 3);
    app.Press("OnSubmitBtnPress");
    EXPECT_FALSE(app.Logged("Please fill in all fields and select a valid tag."));
    EXPECT_EQ(app.TextOf("SnackBar"), "") << "the message goes once the form is complete";
    ASSERT_TRUE(app.RunUntil([&] { return created.load(); }, 10));
    auto posts = server.RequestsTo("/api/stories");
    std::optional<Json> body;
    // The list requests are recorded under the same path and are passed over here. With no POST
    // among them body stays empty, and the check below fails instead of reading from nothing.
    for (auto& r : posts)
        if (r.method == "POST") body = ParseJson(r.body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["data"]["latitude"], "44.5");
    EXPECT_EQ((*body)["data"]["longitude"], "-8");
    EXPECT_EQ((*body)["data"]["tag"], "nature");
}

// What the server would refuse is never sent: the field's frame turns red and
// the reason stands under it; once corrected, the story goes.
TEST_F(CreationFormTest, CoordinatesThatAreNotNumbersInRangeAreMarkedAndNotSent) {
    struct Case {
        const char* lat;
        const char* lon;
        const char* alt;
        const char* field;   // the field marked
        const char* reason;  // what it says
    };
    // In each case one field is wrong and the other two are valid. "8,98" gets the hint about the
    // comma, "1e3" is refused although many parsers accept it, 90.5 and -180.01 lie just outside
    // their ranges, and a blank altitude passes the check for empty fields but not the one for
    // numbers.
    const Case cases[] = {
        {"forty-four", "8.98", "10", "lati_input", "Write a number, such as 44.39"},
        {"44.39", "8,98", "10", "longi_input", "Use a dot, not a comma"},
        {"90.5", "8.98", "10", "lati_input", "Must be between -90 and 90"},
        {"44.39", "-180.01", "10", "longi_input", "Must be between -180 and 180"},
        {"44.39", "8.98", "1.2.3", "alti_input", "Write a number, such as 44.39"},
        {"44.39", "8.98", "1e3", "alti_input", "Write a number, such as 44.39"},
        {"44.39", "8.98", " ", "alti_input", "Write a number here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + std::string(": ") + c.lat + " " + c.lon + " " + c.alt);
        Fill("T", "c", c.lat, c.lon, c.alt, 1);
        app.Press("OnSubmitBtnPress");
        // Looks at all three fields, not just the wrong one, so a mark left from the previous case
        // is noticed: the second case must clear the latitude that the first one marked.
        for (const char* field : {"lati_input", "longi_input", "alti_input"}) {
            const bool marked = std::string(field) == c.field;
            EXPECT_EQ(app.TextOf(std::string(field) + "Error"), marked ? c.reason : "") << field;
            EXPECT_EQ(app.Object(std::string(field) + "Frame").GetComponent<UIImage>()->color,
                      marked ? OffsiteSceneController::kFieldErrorFrameColor : OffsiteSceneController::kFieldFrameColor)
                << field;
        }
        EXPECT_EQ(app.TextOf("PublishStatus"), OffsiteSceneController::kNumbersWrongMessage);
        EXPECT_EQ(app.Object("PublishStatus").GetComponent<Text>()->color, OffsiteSceneController::kErrorColor);
        EXPECT_FALSE(controller->publishing());
    }
    app.Run(3);
    EXPECT_EQ(Uploads(), 0u) << "nothing went to the server";
    EXPECT_FALSE(created);

    // The limits themselves are allowed, here -90 and 180, and an altitude may be negative and
    // have a fraction. With these values the marks go and the story is sent.
    Fill("T", "c", "-90", "180", "-12.5", 1);
    app.Press("OnSubmitBtnPress");
    for (const char* field : {"lati_input", "longi_input", "alti_input"})
        EXPECT_EQ(app.TextOf(std::string(field) + "Error"), "") << field;
    ASSERT_TRUE(app.RunUntil([&] { return created.load(); }, 10));
}

TEST_F(CreationFormTest, PickedPictureIsUploadedAndTheFormResetsAndTheListReloads) {
    const std::string picture = WriteFile("teal.png", SolidPng(320, 240, 0, 128, 128));
    Pick(picture);
    EXPECT_TRUE(app.Logged("Upload Pressed"));
    EXPECT_TRUE(app.Logged("Permission result: Granted"));
    EXPECT_TRUE(app.Logged("Image path: " + picture));
    ASSERT_NE(controller->image, nullptr);
    EXPECT_EQ(controller->imageCanvas->texture, controller->image);
    EXPECT_EQ(controller->image->width(), 320);
    // Encoded now, because the reset after publishing clears the controller's image. The upload is
    // compared with this encoding of the loaded picture, not with the bytes of the chosen file.
    const std::vector<std::uint8_t> pickedPng = EncodePng(controller->image->image);

    Fill("Fresh", "A new <b>story</b>", "44.39", "8.98", "12", 2);
    app.Press("OnSubmitBtnPress");
    // Story 21 enters the list answer after the creation has arrived, so its row shows that the
    // upload, the creation and the reload are all done.
    ASSERT_TRUE(app.RunUntil([&] { return app.Maybe("StoryItem_21") != nullptr; }, 20));

    // The picture went up first, and the story refers to it.
    auto uploads = server.RequestsTo("/api/upload");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads[0].body.find("cover-image.png"), std::string::npos);
    EXPECT_NE(uploads[0].body.find(std::string(pickedPng.begin(), pickedPng.end())), std::string::npos)
        << "the upload carries the picked picture";
    std::optional<Json> body;
    for (auto& r : server.RequestsTo("/api/stories"))
        if (r.method == "POST") body = ParseJson(r.body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["data"]["title"], "Fresh");
    EXPECT_EQ((*body)["data"]["tag"], "buildings");
    EXPECT_EQ((*body)["data"]["isPublished"], true);
    // The upload answered with the number 77. The story refers to it as the string "77", in an
    // object inside an array.
    EXPECT_EQ((*body)["data"]["cover_image"], Json::parse(R"([{"id":"77"}])"));

    // The form is empty again and says so, and the list was rebuilt with the new story first.
    EXPECT_EQ(app.TextOf("PublishStatus"), OffsiteSceneController::kPublishedMessage);
    EXPECT_EQ(app.Object("PublishStatus").GetComponent<Text>()->color, OffsiteSceneController::kSuccessColor);
    EXPECT_TRUE(app.Logged("Story published: Fresh"));
    for (const char* field : {"title_input", "content_input", "lati_input", "longi_input", "alti_input"})
        EXPECT_EQ(app.TextOf(field), "") << field;
    EXPECT_EQ(app.Object("tag_input").GetComponent<Dropdown>()->value(), 0);
    EXPECT_EQ(controller->imageCanvas->texture, nullptr);
    EXPECT_EQ(controller->image, nullptr);
    app.Run(0.5);
    const auto names = ItemNames();
    // The five rows from before and the new one. If the reload added to the old rows instead of
    // replacing them, there would be eleven.
    ASSERT_EQ(names.size(), 6u) << "the old items are gone";
    EXPECT_EQ(names[0], "StoryItem_21");
    EXPECT_EQ(TitleOf("StoryItem_21"), "Fresh");
    EXPECT_EQ(ListRequests(), 2u);

    // A second story without a pick uploads the client's default picture.
    Fill("Second", "c", "1", "2", "3", 1);
    app.Press("OnSubmitBtnPress");
    ASSERT_TRUE(app.RunUntil([&] { return Uploads() == 2; }, 10));
    const std::vector<std::uint8_t> defaultPng = EncodePng(DefaultStoryImage()->image);
    EXPECT_NE(server.RequestsTo("/api/upload")[1].body.find(std::string(defaultPng.begin(), defaultPng.end())),
              std::string::npos);
}

// A visitor's story waits for review: the server answers it unpublished and
// the form says so; the rest goes as for a published one.
TEST_F(CreationFormTest, AStoryTheServerKeepsUnpublishedIsSentForReview) {
    const std::string list = ListAnswer();
    // Replaces the route from SetUp. The list stays the same after the creation, as a story that
    // is not published would not be shown in it.
    server.Route("/api/stories", [this, list](const RecordedRequest& r) {
        if (r.method != "POST") return FixtureResponse::Json(list);
        created = true;
        return FixtureResponse::Json(R"({"data":{"id":22,"attributes":{"title":"Draft","isPublished":false}}})");
    });
    Fill("Draft", "c", "1", "2", "3", 1);
    app.Press("OnSubmitBtnPress");
    ASSERT_TRUE(
        app.RunUntil([&] { return app.TextOf("PublishStatus") == OffsiteSceneController::kSentForReviewMessage; }, 10));
    EXPECT_TRUE(app.Logged("Story sent for review: Draft"));
    EXPECT_FALSE(app.Logged("Story published: Draft"));
    EXPECT_EQ(app.TextOf("title_input"), "") << "the form is reset as after a published story";
    // Checks the creations and lets the list requests through. The key lets a server recognise a
    // repeated attempt as the same story, which matters because failed requests are sent again.
    for (auto& r : server.RequestsTo("/api/stories")) EXPECT_TRUE(r.method != "POST" || r.HasHeader("Idempotency-Key"));
}

TEST_F(CreationFormTest, CancelledOrUnreadablePickKeepsThePreviousPicture) {
    const std::string good = WriteFile("good.png", SolidPng(64, 48, 10, 200, 10));
    Pick(good);
    // Held to compare by pointer: after a cancelled or unreadable pick the controller must still
    // have this very texture, not another one that looks the same.
    const TexturePtr kept = controller->image;
    ASSERT_NE(kept, nullptr);

    app.ClearRecords();
    Pick(std::nullopt);
    EXPECT_EQ(controller->image, kept);
    EXPECT_FALSE(app.Logged("Couldn't load texture from "));

    // Five letters under a .png name: the file is judged by its content, and the extension does
    // not help it.
    const std::string text = WriteFile("notes.png", {'n', 'o', 't', 'e', 's'});
    Pick(text);
    EXPECT_TRUE(app.Logged("Couldn't load texture from " + text));
    EXPECT_EQ(controller->image, kept);
    EXPECT_EQ(controller->imageCanvas->texture, kept);

    // A large picture is scaled to 1024 on its larger side.
    Pick(WriteFile("big.png", SolidPng(2048, 1536, 1, 2, 3)));
    ASSERT_NE(controller->image, nullptr);
    EXPECT_EQ(controller->image->width(), 1024);
    EXPECT_EQ(controller->image->height(), 768);
}

TEST_F(CreationFormTest, ACreationThatFailsForGoodKeepsWhatWasTyped) {
    std::atomic<int> posts{0};
    server.Route("/api/stories", [&posts](const RecordedRequest& r) {
        if (r.method != "POST") return FixtureResponse::Json(ListAnswer());
        ++posts;
        return FixtureResponse::Status(500);
    });
    Fill("Kept", "A long story", "1", "2", "3", 1);
    app.Press("OnSubmitBtnPress");
    // While the request engine tries again and again: "Publishing…" with the
    // waiting line, and the button takes no second story.
    ASSERT_TRUE(app.RunUntil([&] { return posts >= 2; }, 10));
    EXPECT_EQ(app.TextOf("PublishStatus"), OffsiteSceneController::kPublishingMessage);
    EXPECT_TRUE(app.Maybe("PublishProgress"));
    EXPECT_FALSE(app.Object("OnSubmitBtnPress").GetComponent<Button>()->interactable);
    // Goes straight to the handler, which must refuse a second story by itself while one is being
    // published; the disabled button is just the outer guard.
    controller->OnSubmitBtnPress();  // a second press, past the disabled button
    app.Press("OnSubmitBtnPress");
    ASSERT_TRUE(
        app.RunUntil([&] { return app.TextOf("PublishStatus") != OffsiteSceneController::kPublishingMessage; }, 30));
    EXPECT_EQ(posts, StrapiAPI::kMaxRequestAttempts) << "one story's attempts, no second story";
    // The retries repeat the creation alone. The picture went up once and is not sent again with
    // each attempt.
    EXPECT_EQ(Uploads(), 1u);
    EXPECT_EQ(app.TextOf("PublishStatus"), OffsiteSceneController::kNotPublishedMessage);
    EXPECT_EQ(app.Object("PublishStatus").GetComponent<Text>()->color, OffsiteSceneController::kErrorColor)
        << "a failure is not told in the success colour";
    EXPECT_FALSE(app.Maybe("PublishProgress"));
    EXPECT_TRUE(app.Object("OnSubmitBtnPress").GetComponent<Button>()->interactable);
    EXPECT_EQ(app.TextOf("title_input"), "Kept");
    EXPECT_EQ(app.TextOf("content_input"), "A long story");
    EXPECT_EQ(app.Object("tag_input").GetComponent<Dropdown>()->value(), 1);
    EXPECT_EQ(ListRequests(), 1u);  // no reload
}

// A visitor who sent too many stories for review: the server answers 429
// (as HTTP/1.1 and HTTP/2 say it); the form says so in plain words and keeps
// the text. Any other refusal keeps the general message.
TEST_F(CreationFormTest, TooManyStoriesForReviewIsToldInPlainWords) {
    // The cases vary the status and its reason text, and shown is the message expected. A 429 must
    // be recognised both without a reason, as HTTP/2 has none, and with an unusual one such as
    // "Slow Down", so the number has to decide.
    struct Case {
        int status;
        std::string reason;
        const char* shown;
    };
    for (const Case& c : {Case{429, "", OffsiteSceneController::kTooManyStoriesMessage},
                          Case{429, "Slow Down", OffsiteSceneController::kTooManyStoriesMessage},
                          Case{413, "", OffsiteSceneController::kNotPublishedMessage},
                          Case{403, "", OffsiteSceneController::kNotPublishedMessage}}) {
        SCOPED_TRACE(c.status);
        server.Route("/api/stories", [c](const RecordedRequest& r) {
            if (r.method != "POST") return FixtureResponse::Json(ListAnswer());
            // The body speaks of 429 in each case, also with status 413 and 403. Those two must
            // still get the general message, so the form has to go by the response's status and
            // not by the error in its body.
            FixtureResponse answer = FixtureResponse::Json(
                R"({"data":null,"error":{"status":429,"name":"RateLimitError","message":"Too many"}})", c.status);
            answer.reason = c.reason;
            return answer;
        });
        Fill("Kept", "A story", "1", "2", "3", 1);
        app.Press("OnSubmitBtnPress");
        // The status line is empty before the first story and holds the publishing message during
        // the request, so the wait goes on until it is neither.
        ASSERT_TRUE(app.RunUntil(
            [&] {
                return app.TextOf("PublishStatus") != OffsiteSceneController::kPublishingMessage &&
                       !app.TextOf("PublishStatus").empty();
            },
            30));
        EXPECT_EQ(app.TextOf("PublishStatus"), c.shown);
        EXPECT_EQ(app.Object("PublishStatus").GetComponent<Text>()->color, OffsiteSceneController::kErrorColor);
        EXPECT_EQ(app.TextOf("title_input"), "Kept");
    }
}

TEST_F(CreationFormTest, FailedUploadKeepsTheFormAndTheList) {
    server.Route("/api/upload", FixtureResponse::Status(403));
    Fill("Kept", "c", "1", "2", "3", 1);
    app.Press("OnSubmitBtnPress");
    // The refused upload is found by its log line, which carries the whole status line. The
    // picture goes up before the story, so a failure here must stop the creation too.
    ASSERT_TRUE(app.RunUntil([&] { return app.CountLogged("Image upload error: HTTP/1.1 403 Forbidden") > 0; }, 10));
    app.Frames(1);
    EXPECT_EQ(app.TextOf("PublishStatus"), OffsiteSceneController::kUploadFailedMessage);
    EXPECT_EQ(app.Object("PublishStatus").GetComponent<Text>()->color, OffsiteSceneController::kErrorColor);
    EXPECT_TRUE(app.Object("OnSubmitBtnPress").GetComponent<Button>()->interactable) << "the user may try again";
    // Time for a creation or a reload that should not happen; the checks below then find the list
    // and the request count unchanged.
    app.Run(3);
    EXPECT_EQ(app.TextOf("title_input"), "Kept");
    EXPECT_FALSE(created);
    EXPECT_EQ(ItemNames().size(), 5u);
    EXPECT_EQ(ListRequests(), 1u);
}

TEST_F(CreationFormTest, ALongTitleStaysOnItsOneLineAndShowsItsEnd) {
    auto* field = app.Object("title_input").GetComponent<InputField>();
    app.Type("title_input", "Short");
    app.Frames(1);
    EXPECT_FALSE(field->textComponent->wrap);
    EXPECT_EQ(field->textComponent->alignment, TextAlignment::Left);
    std::string longTitle;
    while (longTitle.size() < 200) longTitle += "Lighthouse ";
    // "Lighthouse " has 11 characters, so the loop ends at 209, far more than the field can show.
    // The short text before it gives the normal case: aligned left, on one line.
    app.Type("title_input", longTitle);
    app.Frames(1);
    // The height of one letter in the field's own font size is the measure for a single line, with
    // 1 added for rounding.
    const float lineHeight = MeasureText(app.engine(), "W", field->textComponent->fontSize, 0, false).height;
    EXPECT_LE(field->textComponent->preferredHeight(), lineHeight + 1) << "one line";
    EXPECT_EQ(field->textComponent->alignment, TextAlignment::Right) << "the end, where typing goes on, shows";
    EXPECT_TRUE(app.Object("title_input").GetComponent<RectMask>()) << "the rest is clipped at the field's edges";
}

}  // namespace
}  // namespace vesk

// The story detail panel: media lists, picture and video navigation in both
// forms, Play per variant, video back, panel back and the external link.
#include <algorithm>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "support/detail_panel_fixture.h"

namespace vesk {
namespace {
using test::DetailPanelTest;
using test::PicturePath;
using test::StoryItem;

// Builds the full address the player is expected to hold. The test stories list bare paths such as
// /videos/ok.mp4, and the panel's video list stores them with the server's base in front.
std::string Url(const HttpFixtureServer& s, const char* path) {
    return s.Url(path);
}

// --- media lists and picture navigation -----------------------------------------------

class PictureNavigation : public DetailPanelTest, public ::testing::WithParamInterface<int> {};

// Walks past both ends of the picture list and checks the index and the downloads after each walk.
// With 12 pictures, 9 slots fill: the way forward ends at index 8 after fetching pictures 1 to 8,
// and the way back ends at 0 after fetching 7 down to 0.
TEST_P(PictureNavigation, StopsAtTheLastPictureAndAtTheFirst) {
    const int pictures = GetParam();
    // The panel has nine picture slots, so 5 pictures fill five of them while 12 fill nine and the
    // last three are dropped.
    const int slots = std::min(pictures, 9);
    Open(DetailPanelVariant::Offsite);
    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, pictures)));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(panel->otherImagesURL[static_cast<std::size_t>(i)].has_value(), i < slots) << i;

    // Downloads run side by side and may reach the server in any order.
    const auto sorted = [](std::vector<std::string> v) {
        // Works on a copy, and sorts the recorded downloads but not the expected lists. Those must
        // therefore be in string order already, which is why both loops below build them from
        // ascending indices.
        std::sort(v.begin(), v.end());
        return v;
    };
    // Twelve presses are more than the longest list needs. With 5 pictures, four of them move the
    // index and the other eight must do nothing.
    for (int press = 0; press < 12; ++press) app.Press("InfoTabImageNextButton");
    EXPECT_EQ(panel->otherImagesIndex, slots - 1);
    std::vector<std::string> forward;
    // Starts at 1 because filling the lists downloads nothing: picture 0 is not fetched until
    // something shows it, and stepping forward never does.
    for (int i = 1; i < slots; ++i) forward.push_back(PicturePath(i));
    ASSERT_TRUE(WaitForDownloads(forward.size()));
    // The wait above ends as soon as enough downloads have arrived. This extra half second gives a
    // surplus one time to show up, so that the comparison below can catch it.
    app.Run(0.5);
    EXPECT_EQ(sorted(Downloads()), forward) << "one download per step, none past the last slot";
    // Each press is logged, including those at the end of the list that move nothing.
    EXPECT_EQ(app.CountLogged("next"), 12);

    // Without this the forward downloads would still be on record and mix with those of the way
    // back.
    server.ClearRecord();
    for (int press = 0; press < 12; ++press) app.Press("InfoTabImageBackButton");
    EXPECT_EQ(panel->otherImagesIndex, 0);
    std::vector<std::string> backward;
    // The last slot is already on show when the way back begins, so it is left out: nine slots
    // give pictures 0 to 7.
    for (int i = 0; i < slots - 1; ++i) backward.push_back(PicturePath(i));
    ASSERT_TRUE(WaitForDownloads(backward.size()));
    app.Run(0.5);
    EXPECT_EQ(sorted(Downloads()), backward);
    EXPECT_EQ(Vibrations(), 0u) << "navigation gives no feedback";
}

// One count below the nine slots, one that fills them exactly and one that exceeds them.
INSTANTIATE_TEST_SUITE_P(Counts, PictureNavigation, ::testing::Values(5, 9, 12));

// Covers two kinds of story without media: one whose cover image list is empty, and one that is
// not a JSON object at all. Both must read as an entry with nothing in it, without failing.
TEST_F(DetailPanelTest, StoryWithoutMediaLeavesBothListsEmpty) {
    Open(DetailPanelVariant::Offsite);
    Json item = {{"id", 3}, {"attributes", {{"title", "bare"}, {"cover_image", {{"data", Json::array()}}}}}};
    panel->FillMediaLists(ReadStoryEntry(item));
    panel->FillMediaLists(ReadStoryEntry(Json("not an object")));
    for (int i = 0; i < 9; ++i) {
        EXPECT_FALSE(panel->otherImagesURL[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(panel->otherVideosURL[static_cast<std::size_t>(i)]);
    }
    EXPECT_FALSE(panel->InfoTabPlayButton->gameObject().activeSelf());
    EXPECT_FALSE(panel->InfoTabVideoPrevButton->gameObject().activeSelf()) << "no video: no video navigation";
    EXPECT_FALSE(panel->InfoTabVideoNextButton->gameObject().activeSelf());
    EXPECT_EQ(app.Maybe("InfoTabImageFrame"), nullptr) << "no pictures: no frame, no arrows";
    // The arrows are not on show here, so the handlers are called directly. With an empty list
    // they must neither move the index nor start a download.
    panel->ImageNextButtonClicked();
    panel->ImageBackButtonClicked();
    EXPECT_EQ(panel->otherImagesIndex, 0);
    app.Run(0.3);
    EXPECT_TRUE(Downloads().empty());
}

// A second story must leave nothing of the first behind: neither its addresses, nor the place
// reached in either list, nor its video buttons.
TEST_F(DetailPanelTest, FillingReplacesThePreviousStory) {
    Open(DetailPanelVariant::Offsite);
    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 4, {"/videos/a.mp4", "/videos/b.mp4"})));
    EXPECT_EQ(panel->otherVideosURL[1], server.BaseUrl() + "/videos/b.mp4");
    EXPECT_TRUE(panel->InfoTabPlayButton->gameObject().activeSelf());
    EXPECT_TRUE(panel->InfoTabVideoPrevButton->gameObject().activeSelf());
    EXPECT_TRUE(panel->InfoTabVideoNextButton->gameObject().activeSelf());
    EXPECT_TRUE(app.Logged("URL ++++ " + PicturePath(3)));
    // Moves both indices off 0 first; otherwise the checks for 0 after the second fill would hold
    // even if filling did not reset them.
    app.Press("InfoTabImageNextButton");
    app.Press("InfoTabVideoNextButton");

    // An entry without a path leaves its own slot absent; an empty path is skipped.
    Json item = StoryItem(2, 3);
    item["attributes"]["cover_image"]["data"][1]["attributes"].erase("url");
    item["attributes"]["cover_image"]["data"][2]["attributes"]["url"] = "";
    panel->FillMediaLists(ReadStoryEntry(item));
    EXPECT_EQ(panel->otherImagesIndex, 0);
    EXPECT_EQ(panel->otherVideosIndex, 0);
    EXPECT_TRUE(panel->otherImagesURL[0]);
    EXPECT_FALSE(panel->otherImagesURL[1]);
    EXPECT_FALSE(panel->otherImagesURL[2]);
    // The second story has no videos, so the first story's two must be gone from the list and
    // their buttons hidden again.
    EXPECT_FALSE(panel->otherVideosURL[0]);
    EXPECT_FALSE(panel->InfoTabPlayButton->gameObject().activeSelf());
    EXPECT_FALSE(panel->InfoTabVideoNextButton->gameObject().activeSelf());
}

TEST_F(DetailPanelTest, UndecodablePictureLeavesTheElementEmptyAndNavigationGoesOn) {
    // The server answers this picture normally, as image/png, but the bytes merely begin like a
    // PNG. The download succeeds and the decoding is what fails.
    server.Route(PicturePath(1), FixtureResponse::Bytes(std::string("\x89PNG not really"), "image/png"));
    Open(DetailPanelVariant::Offsite);
    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 3)));
    // Puts a good picture on show first, so that the null sprite checked later proves the old
    // picture was removed and not that none was ever set.
    panel->ShowPicture(panel->otherImagesURL[0]);
    ASSERT_TRUE(app.RunUntil([&] { return panel->InfoTabImage->sprite != nullptr; }, 5));

    app.Press("InfoTabImageNextButton");
    // Waits for the log line and not for the sprite, since an empty sprite alone could not tell a
    // failed picture from one still loading.
    ASSERT_TRUE(app.RunUntil([&] { return app.Logged("image url = " + PicturePath(1)); }, 5));
    EXPECT_EQ(panel->InfoTabImage->sprite, nullptr);
    EXPECT_FLOAT_EQ(panel->InfoTabImage->rectTransform()->size().y, 0);

    app.Press("InfoTabImageNextButton");
    EXPECT_EQ(panel->otherImagesIndex, 2);
    ASSERT_TRUE(app.RunUntil([&] { return panel->InfoTabImage->sprite != nullptr; }, 5));
    EXPECT_GT(panel->InfoTabImage->rectTransform()->size().y, 0);
}

// --- video navigation -------------------------------------------------------------------

TEST_F(DetailPanelTest, StepwiseNavigationTellsWhenThereIsNoOtherVideo) {
    // Offsite is the variant that answers a step past the last video with a message. The index and
    // the player's address must stay as they were.
    Open(DetailPanelVariant::Offsite);
    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 1, {"/videos/ok.mp4"})));
    panel->SetVideoAtOpen(panel->otherVideosURL[0]);
    ASSERT_EQ(Status(), "Loading video...");

    app.Press("InfoTabVideoPrevButton");  // at 0: nothing, no message
    EXPECT_EQ(Status(), "Loading video...");
    EXPECT_TRUE(app.Logged("VideoPrev"));
    app.Press("InfoTabVideoNextButton");
    EXPECT_EQ(Status(), "No other video...");
    EXPECT_EQ(panel->otherVideosIndex, 0);
    EXPECT_EQ(panel->videoPlayer().url(), Url(server, "/videos/ok.mp4"));
    EXPECT_TRUE(app.Logged("VideoNext"));

    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 1, {"/videos/ok.mp4", "/videos/missing.mp4"})));
    // Filling the lists again put the index back to 0, so a single press reaches slot 1.
    app.Press("InfoTabVideoNextButton");
    EXPECT_EQ(Status(), "Loading video...");
    EXPECT_EQ(panel->otherVideosIndex, 1);
    EXPECT_EQ(panel->videoPlayer().url(), Url(server, "/videos/missing.mp4"));
    EXPECT_FALSE(panel->videoPlayer().isPrepared()) << "the view is closed: nothing is prepared";

    // Nine videos: the index stops at 8.
    std::vector<std::string> nine(9, "/videos/ok.mp4");
    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 1, nine)));
    for (int i = 0; i < 12; ++i) app.Press("InfoTabVideoNextButton");
    EXPECT_EQ(panel->otherVideosIndex, 8);
}

TEST_F(DetailPanelTest, QuietNavigationOfTheMapChangesNothingWithoutAnotherVideo) {
    Open(DetailPanelVariant::Map);
    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 1, {"/videos/ok.mp4"})));
    // Starts from an empty label so that any message written by the two presses below would show.
    panel->videoTextError->setText("");
    app.Press("InfoTabVideoNextButton");
    app.Press("InfoTabVideoPrevButton");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(panel->otherVideosIndex, 0);
    // SetVideoAtOpen was not called in this test, so an empty address proves that neither press
    // gave the player a source.
    EXPECT_EQ(panel->videoPlayer().url(), "");
    EXPECT_FALSE(app.Logged("VideoNext"));

    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 1, {"/videos/ok.mp4", "/videos/missing.mp4"})));
    app.Press("InfoTabVideoNextButton");
    EXPECT_EQ(Status(), "Loading video...");
    EXPECT_EQ(panel->otherVideosIndex, 1);
    EXPECT_EQ(panel->videoPlayer().url(), Url(server, "/videos/missing.mp4"));
}

TEST_F(DetailPanelTest, NavigationWhileTheViewIsOpenPlaysTheNewVideo) {
    Open(DetailPanelVariant::Immersive);
    // The failing video comes first, so the view is open with nothing playing when Next is
    // pressed.
    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 1, {"/videos/missing.mp4", "/videos/ok.mp4"})));
    app.Press("InfoTabPlayButton");
    ASSERT_TRUE(app.RunUntil([&] { return !Opened().empty(); }, 5));  // the first one fails
    app.Press("InfoTabVideoNextButton");
    EXPECT_EQ(Status(), "Loading video...");
    // Play is not pressed again: with the view open, stepping to a video is enough to start it.
    // With the view closed, as in the stepwise test above, the step merely sets the address.
    ASSERT_TRUE(app.RunUntil([&] { return panel->videoPlayer().isPlaying(); }, 5));
    EXPECT_EQ(Status(), "") << "cleared once the new video starts";
    // The view takes over the player's texture during a frame, so one has to pass before the
    // check.
    app.Frames(1);
    EXPECT_NE(panel->InfoTabVideoPlayer->texture, nullptr) << "the view shows the player's picture";
}

// --- play ------------------------------------------------------------------------------------

struct PlayCase {
    DetailPanelVariant variant;
    const char* name;
    bool restartsFromFirst;   // map and immersive: play sets the source to video 0
    // Null and the empty string mean different things here and in errorPrefix. An empty okStatus
    // expects a cleared label and an empty errorPrefix expects the bare message, while null
    // expects the label to keep the text it had before Play.
    const char* okStatus;     // after the video started (nullptr: unchanged)
    const char* errorPrefix;  // before the message on the status label (nullptr: unchanged)
};

class PlayPerVariant : public DetailPanelTest, public ::testing::WithParamInterface<PlayCase> {
protected:
    // Opens a story whose first video is `first` the way the variant's scene does.
    void OpenStory(const std::string& first) {
        Open(GetParam().variant);
        panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 1, {first, "/videos/ok.mp4"})));
        panel->SetVideoAtOpen(panel->otherVideosURL[0]);
        // Replaces the loading message with a text the panel does not write itself, so that a
        // variant which leaves the label alone can be told from one that changes it.
        panel->videoTextError->setText("at open");
        // Drops what opening the story recorded, so the counts of vibrations, logs and opened
        // links in the tests start at the Play press.
        app.ClearRecords();
    }
};

TEST_P(PlayPerVariant, PreparedVideoPlays) {
    const PlayCase& c = GetParam();
    OpenStory("/videos/ok.mp4");
    if (c.restartsFromFirst) {
        app.Press("InfoTabVideoNextButton");  // index 1; play still starts from video 0
        ASSERT_EQ(panel->otherVideosIndex, 1);
    }
    app.Press("InfoTabPlayButton");
    EXPECT_EQ(Vibrations(), 1u);
    EXPECT_TRUE(panel->videoViewShown());
    // The variants that restart from video 0 do not write this log line; the other three do.
    EXPECT_EQ(app.Logged("Play Video"), !c.restartsFromFirst);
    ASSERT_TRUE(app.RunUntil([&] { return panel->videoPlayer().isPlaying(); }, 5));
    EXPECT_EQ(panel->videoPlayer().url(), Url(server, "/videos/ok.mp4"));
    EXPECT_EQ(Status(), c.okStatus ? c.okStatus : "at open");
    if (c.restartsFromFirst) {
        // Restarting from video 0 changes the player's source but not the index, which still reads
        // 1 from the step above.
        EXPECT_EQ(panel->otherVideosIndex, 1);
    }
    EXPECT_TRUE(Opened().empty());

    // A second press plays once more, not twice.
    app.Press("InfoTabPlayButton");
    app.Run(1.0);
    int playing = 0;
    // Adds one for each event whose text is "playing". One start per press makes two the upper
    // limit.
    for (auto& e : app.EventsOf("video")) playing += e.text == "playing";
    EXPECT_LE(playing, 2);
}

TEST_P(PlayPerVariant, FailingVideoIsReportedAndHandedToTheSystem) {
    const PlayCase& c = GetParam();
    OpenStory("/videos/missing.mp4");
    app.Press("InfoTabPlayButton");
    // Handing the address to the system is the sign that the failure has been dealt with, so the
    // log and the label can be read after it.
    ASSERT_TRUE(app.RunUntil([&] { return !Opened().empty(); }, 5));
    EXPECT_EQ(Opened(), std::vector<std::string>{Url(server, "/videos/missing.mp4")});
    std::string message;
    for (auto& l : app.logs())
        if (l.level == LogLevel::Error && l.text.rfind("VideoPlayer error: ", 0) == 0) message = l.text.substr(19);
    ASSERT_FALSE(message.empty());
    EXPECT_NE(message.find("404"), std::string::npos) << message;
    EXPECT_EQ(Status(), c.errorPrefix ? std::string(c.errorPrefix) + message : "at open");
    EXPECT_FALSE(panel->videoPlayer().isPlaying());
}

// For a message M, Offsite's label reads "VideoPlayer error: M", Map's and Immersive's read just
// "M", and Indoor's and Outdoor's still read "at open".
INSTANTIATE_TEST_SUITE_P(Variants, PlayPerVariant,
                         ::testing::Values(PlayCase{DetailPanelVariant::Offsite, "Offsite", false, "",
                                                    "VideoPlayer error: "},
                                           PlayCase{DetailPanelVariant::Map, "Map", true, "", ""},
                                           PlayCase{DetailPanelVariant::Immersive, "Immersive", true, "", ""},
                                           PlayCase{DetailPanelVariant::Indoor, "Indoor", false, nullptr, nullptr},
                                           PlayCase{DetailPanelVariant::Outdoor, "Outdoor", false, nullptr, nullptr}),
                         [](const ::testing::TestParamInfo<PlayCase>& p) { return std::string(p.param.name); });

TEST_F(DetailPanelTest, PlayWithoutSourceOnlyShowsTheEmptyView) {
    Open(DetailPanelVariant::Offsite);
    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 1)));
    panel->SetVideoAtOpen(std::nullopt);
    EXPECT_EQ(Status(), "No video found");
    EXPECT_EQ(panel->videoPlayer().url(), "");
    EXPECT_EQ(panel->videoPlayer().renderTarget(), nullptr);
    panel->PlayButtonClicked();
    EXPECT_TRUE(panel->videoViewShown());
    // Gives the player time to prepare something by mistake before the checks that it did not.
    app.Run(0.5);
    EXPECT_FALSE(panel->videoPlayer().isPrepared());
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(Status(), "No video found");
}

// --- closing and the link ----------------------------------------------------------------------

TEST_F(DetailPanelTest, VideoBackAndPanelBack) {
    Open(DetailPanelVariant::Offsite);
    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 1, {"/videos/ok.mp4"})));
    panel->SetVideoAtOpen(panel->otherVideosURL[0]);
    panel->ShowPanel();
    panel->ShowPicture(PicturePath(0));
    app.Press("InfoTabPlayButton");
    ASSERT_TRUE(app.RunUntil([&] { return panel->videoPlayer().isPlaying() && panel->InfoTabImage->sprite; }, 5));
    // Pressing Play has vibrated too; clearing the records makes the counts below cover the two
    // back buttons alone.
    app.ClearRecords();

    app.Press("InfoTabVideoBackButton");
    EXPECT_FALSE(panel->videoViewShown());
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Vibrations(), 1u);

    app.Press("InfoTabBackButton");
    EXPECT_FALSE(panel->panelShown());
    EXPECT_EQ(panel->InfoTabImage->sprite, nullptr);
    EXPECT_EQ(Vibrations(), 2u);
    EXPECT_TRUE(panel->videoPlayer().isPlaying()) << "closing the panel does not stop the player";
}

TEST_F(DetailPanelTest, AStoryOpenedAfterAPlayedVideoStartsWithItsVideoClosed) {
    Open(DetailPanelVariant::Offsite);
    panel->ShowPanel();
    panel->FillMediaLists(ReadStoryEntry(StoryItem(1, 1, {"/videos/ok.mp4"})));
    panel->SetVideoAtOpen(server.Url("/videos/ok.mp4"));
    app.Press("InfoTabPlayButton");
    ASSERT_TRUE(app.RunUntil([&] { return panel->videoPlayer().isPlaying(); }, 5));
    app.Press("InfoTabBackButton");  // the panel closes, the video view stays open
    ASSERT_TRUE(panel->videoViewShown());

    // The next story opens with the player stopped and its view closed; its own
    // video waits for Play.
    panel->ShowPanel();
    // The address is the same as the one just played, so the player cannot tell the new story by a
    // changed address. It must still stop, drop its render target and be able to prepare the video
    // again on Play.
    panel->SetVideoAtOpen(server.Url("/videos/ok.mp4"));
    EXPECT_FALSE(panel->videoViewShown());
    EXPECT_FALSE(panel->videoPlayer().isPlaying());
    EXPECT_EQ(panel->videoPlayer().renderTarget(), nullptr);
    EXPECT_EQ(Status(), "Loading video...");
    // Half a second passes to show that opening a story does not start its video by itself.
    app.Run(0.5);
    EXPECT_FALSE(panel->videoPlayer().isPlaying());
    app.Press("InfoTabPlayButton");
    ASSERT_TRUE(app.RunUntil([&] { return panel->videoPlayer().isPlaying(); }, 5)) << "not left loading for ever";
    EXPECT_EQ(Status(), "");
}

TEST_F(DetailPanelTest, ImmersiveVideoBackOnlyHidesTheView) {
    Open(DetailPanelVariant::Immersive);
    panel->ShowVideoView();
    panel->videoTextError->setText("kept");
    // In this variant the handler neither touches the status nor vibrates, unlike Offsite, where
    // the same button gives one vibration.
    panel->VideoBackButtonClicked();
    EXPECT_FALSE(panel->videoViewShown());
    EXPECT_EQ(Status(), "kept");
    EXPECT_EQ(Vibrations(), 0u);
}

TEST_F(DetailPanelTest, ExternalLink) {
    Open(DetailPanelVariant::Offsite);
    app.Press("ExternalLinkButton");  // no link: nothing, not even a vibration
    EXPECT_EQ(Vibrations(), 0u);
    EXPECT_TRUE(Opened().empty());

    panel->externalURL = "https://harbour.example/lighthouse";
    app.Press("ExternalLinkButton");
    EXPECT_EQ(Vibrations(), 1u);
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://harbour.example/lighthouse"});

    // A link of another scheme from server data is refused.
    app.ClearRecords();
    panel->externalURL = "javascript:alert(document.cookie)";
    app.Press("ExternalLinkButton");
    EXPECT_TRUE(Opened().empty());
    // Stops the test here if nothing was logged, because calling back() on an empty list is
    // undefined.
    ASSERT_FALSE(app.logs().empty());
    EXPECT_EQ(app.logs().back().level, LogLevel::Warning);
}

TEST_F(DetailPanelTest, MapPanelHasNoVideoBackBindsItsBackItselfAndOpensTheStorysLink) {
    Open(DetailPanelVariant::Map);
    EXPECT_EQ(app.Maybe("InfoTabVideoBackButton"), nullptr);
    EXPECT_NE(app.Maybe("InfoTabMap"), nullptr);
    EXPECT_NE(app.Maybe("title"), nullptr);
    EXPECT_NE(app.Maybe("content"), nullptr);
    // The map's back button carries another name, BackButton, and the panel's own field for it
    // stays null.
    EXPECT_EQ(panel->InfoTabBackButton, nullptr);
    app.Press("BackButton");  // not bound at start
    // ShowPanel is not called in this test, so the check also shows that the map's panel is
    // already on show after Open.
    EXPECT_TRUE(panel->panelShown());
    panel->SetExternalLink(std::nullopt);
    EXPECT_EQ(app.Maybe("ExternalLinkButton"), nullptr) << "no link: no button";
    panel->SetExternalLink(std::string("https://x.example"));
    app.Press("ExternalLinkButton");
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://x.example"});
}

}  // namespace
}  // namespace vesk

// The detail panel lays out under its content: whatever the picture's shape
// and however long the title, no two of its elements overlap (nor the video
// view with them while it plays), the picture keeps the story client's size
// rule and the title wraps downward.
#include <algorithm>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "support/detail_panel_fixture.h"

namespace vesk {
namespace {
using test::SolidPng;

// Overlap of two rectangles by more than float noise.
bool Overlap(const Rect& a, const Rect& b) {
    constexpr float kNoise = 0.5f;
    return std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x) > kNoise &&
           std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y) > kNoise;
}

class StoryPanelLayoutTest : public test::DetailPanelTest {};

TEST_F(StoryPanelLayoutTest, NothingOverlapsAtAnyPictureShapeOrTitleLength) {
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {{"landscape", 640, 480}, {"square", 500, 500}, {"portrait", 480, 640}, {"very_wide", 1200, 200}};
    for (const Case& c : cases)
        server.Route(std::string("/uploads/") + c.name + ".png",
                     FixtureResponse::Bytes(SolidPng(c.width, c.height, 20, 120, 200), "image/png"));
    Open(DetailPanelVariant::Offsite);
    panel->ShowPanel();
    panel->FillMediaLists(ReadStoryEntry(test::StoryItem(1, 2, {"/videos/ok.mp4"})));
    panel->SetExternalLink(std::string("https://harbour.example"));
    const std::string threeLines =
        "<b>The Harbour Lighthouse and the Old Salt Warehouses Along the Eastern Quay of the Town</b>";
    const std::string text = "<p>First paragraph.</p>\n<p>Second paragraph, with a few more words.</p>";
    const char* elements[] = {"InfoTabBackButton",      "InfoTabTitle",           "InfoTabImage",
                              "InfoTabImageBackButton", "InfoTabImageNextButton", "InfoTabPlayButton",
                              "InfoTabVideoPrevButton", "InfoTabVideoNextButton", "ExternalLinkButton",
                              "videoTextError",         "InfoTabStoryText"};

    for (const std::string& title : {std::string("<b>Short</b>"), threeLines}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (title == threeLines ? ", three-line title" : ""));
            panel->InfoTabTitle->setText(title);
            panel->ShowStoryText(text);
            panel->videoTextError->setText("Loading video...");
            panel->ShowPicture(std::string("/uploads/") + c.name + ".png");
            ASSERT_TRUE(app.RunUntil([&] { return panel->InfoTabImage->sprite != nullptr; }, 5));
            app.Frames(2);

            // The picture keeps its rule: its frame's width + 60, the height from its aspect ratio.
            const Vec2 picture = panel->InfoTabImage->rectTransform()->size();
            EXPECT_FLOAT_EQ(picture.x, 720);
            EXPECT_NEAR(picture.y, 720.0f * static_cast<float>(c.height) / static_cast<float>(c.width), 0.01f);
            // The title has the room its lines need.
            const float titleLines = panel->InfoTabTitle->preferredHeight() / (1.2f * panel->InfoTabTitle->fontSize);
            EXPECT_NEAR(titleLines, title == threeLines ? 3 : 1, 0.01f);
            EXPECT_GE(panel->InfoTabTitle->rectTransform()->size().y + 0.01f, panel->InfoTabTitle->preferredHeight());
            EXPECT_GE(panel->InfoTabStoryText->rectTransform()->size().y + 0.01f,
                      panel->InfoTabStoryText->preferredHeight());

            for (std::size_t i = 0; i < std::size(elements); ++i)
                for (std::size_t j = i + 1; j < std::size(elements); ++j) {
                    const Rect a = app.Object(elements[i]).GetComponent<RectTransform>()->WorldRect();
                    const Rect b = app.Object(elements[j]).GetComponent<RectTransform>()->WorldRect();
                    EXPECT_FALSE(Overlap(a, b)) << elements[i] << " and " << elements[j];
                }
            // The column scrolls: it is as tall as what it holds.
            const Rect content = panel->InfoTabStoryText->rectTransform()->WorldRect();
            const Rect column = panel->InfoTabScroll->content->WorldRect();
            EXPECT_GE(content.y, column.y);

            // A playing video lies over the picture; its frame makes room, so
            // the title and everything under the picture stay clear of it.
            panel->ShowVideoView();
            app.Frames(2);
            const Rect view = app.Object("InfoTabVideoPlayer").GetComponent<RectTransform>()->WorldRect();
            for (const char* clear :
                 {"InfoTabBackButton", "InfoTabTitle", "InfoTabPlayButton", "InfoTabVideoPrevButton",
                  "InfoTabVideoNextButton", "ExternalLinkButton", "videoTextError", "InfoTabStoryText"})
                EXPECT_FALSE(Overlap(view, app.Object(clear).GetComponent<RectTransform>()->WorldRect()))
                    << "the video view and " << clear;
            panel->HideVideoView();
        }
    }
}

// What a story holds decides what its panel shows, in every variant: the
// video row and its status only with a video (the status keeps its text),
// the picture arrows only with two pictures or more, the frame only with a
// picture (or a playing video), the link row only with a link; what is not
// shown takes no room.
TEST_F(StoryPanelLayoutTest, TheStorysMediaDecideWhichRowsShow) {
    struct Case {
        const char* name;
        int pictures;
        bool video, link;
    } cases[] = {
        {"everything", 3, true, true},
        {"one picture, no video", 1, false, true},
        {"no picture, a video", 0, true, false},
        {"nothing", 0, false, false},
    };
    for (DetailPanelVariant variant : {DetailPanelVariant::Offsite, DetailPanelVariant::Map,
                                       DetailPanelVariant::Immersive, DetailPanelVariant::Indoor}) {
        Open(variant);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", variant " + std::to_string(static_cast<int>(variant)));
            panel->ShowPanel();
            std::vector<std::string> videos;
            if (c.video) videos.push_back("/videos/ok.mp4");
            panel->FillMediaLists(ReadStoryEntry(test::StoryItem(1, c.pictures, videos)));
            panel->ShowPicture(c.pictures ? std::optional<std::string>(test::PicturePath(0)) : std::nullopt);
            panel->SetVideoAtOpen(panel->otherVideosURL[0]);
            if (!c.video) panel->videoTextError->setText("No video found");
            panel->SetExternalLink(c.link ? std::optional<std::string>("https://harbour.example") : std::nullopt);
            panel->InfoTabTitle->setText("Title");
            panel->ShowStoryText("<p>Text.</p>");
            app.Frames(2);

            EXPECT_EQ(app.Maybe("InfoTabVideoRow") != nullptr, c.video);
            EXPECT_EQ(panel->videoTextError->enabled(), c.video) << "drawn only with a video";
            if (!c.video) {
                EXPECT_EQ(app.TextOf("videoTextError"), "No video found") << "kept for the log and dump";
            }
            EXPECT_EQ(app.Maybe("InfoTabImageNextButton") != nullptr, c.pictures > 1);
            EXPECT_EQ(app.Maybe("InfoTabImageBackButton") != nullptr, c.pictures > 1);
            EXPECT_EQ(app.Maybe("InfoTabImageFrame") != nullptr, c.pictures > 0);
            EXPECT_EQ(app.Maybe("ExternalLinkButton") != nullptr, c.link);

            // The rows shown follow the title without a gap of a hidden one.
            const float titleBottom = panel->InfoTabTitle->rectTransform()->WorldRect().y;
            const float textTop = panel->InfoTabStoryText->rectTransform()->WorldRect().yMax();
            float rows = 0;
            if (c.pictures > 0) rows += app.Object("InfoTabImageFrame").GetComponent<RectTransform>()->size().y + 28;
            const float status = panel->videoTextError->text().empty() ? 0 : panel->videoTextError->preferredHeight();
            if (c.video) rows += 110 + 28 + (status > 0 ? status + 28 : 0);
            if (c.link) rows += 110 + 28;
            EXPECT_NEAR(titleBottom - textTop, rows + 28, 0.5f);

            // A video played on a story without pictures shows in a frame of its own.
            if (c.video && c.pictures == 0) {
                app.Press("InfoTabPlayButton");
                EXPECT_NE(app.Maybe("InfoTabVideoPlayer"), nullptr);
                panel->HideVideoView();
                EXPECT_EQ(app.Maybe("InfoTabImageFrame"), nullptr);
            }
        }
    }
}

TEST_F(StoryPanelLayoutTest, AStoryOpensAtTheTopOfItsColumn) {
    Open(DetailPanelVariant::Offsite);
    panel->ShowPanel();
    std::string longText;
    for (int i = 0; i < 80; ++i) longText += "<p>Line of the story.</p>";
    panel->ShowStoryText(longText);
    app.Frames(2);
    ScrollRect& scroll = *panel->InfoTabScroll;
    scroll.ScrollBy({0, 2000});
    ASSERT_LT(scroll.verticalNormalizedPosition(), 1);
    panel->ShowPanel();
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1);
}

}  // namespace
}  // namespace vesk

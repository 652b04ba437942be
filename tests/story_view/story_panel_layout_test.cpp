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
    const std::string threeLines =
        "<b>The Harbour Lighthouse and the Old Salt Warehouses Along the Eastern Quay of the Town</b>";
    const std::string text = "<p>First paragraph.</p>\n<p>Second paragraph, with a few more words.</p>";
    const char* elements[] = {"InfoTabBackButton",      "InfoTabTitle",           "InfoTabImage",
                              "InfoTabImageBackButton", "InfoTabImageNextButton", "InfoTabPlayButton",
                              "InfoTabVideoPrevButton", "InfoTabVideoNextButton", "ExternalLinkButton",
                              "videoTextError",         "InfoTabContent"};

    for (const std::string& title : {std::string("<b>Short</b>"), threeLines}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (title == threeLines ? ", three-line title" : ""));
            panel->InfoTabTitle->setText(title);
            panel->InfoTabContent->setText(text);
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
            EXPECT_GE(panel->InfoTabContent->rectTransform()->size().y + 0.01f,
                      panel->InfoTabContent->preferredHeight());

            for (std::size_t i = 0; i < std::size(elements); ++i)
                for (std::size_t j = i + 1; j < std::size(elements); ++j) {
                    const Rect a = app.Object(elements[i]).GetComponent<RectTransform>()->WorldRect();
                    const Rect b = app.Object(elements[j]).GetComponent<RectTransform>()->WorldRect();
                    EXPECT_FALSE(Overlap(a, b)) << elements[i] << " and " << elements[j];
                }
            // The column scrolls: it is as tall as what it holds.
            const Rect content = panel->InfoTabContent->rectTransform()->WorldRect();
            const Rect column = panel->InfoTabScroll->content->WorldRect();
            EXPECT_GE(content.y, column.y);

            // A playing video lies over the picture; its frame makes room, so
            // the title and everything under the picture stay clear of it.
            panel->ShowVideoView();
            app.Frames(2);
            const Rect view = app.Object("InfoTabVideoPlayer").GetComponent<RectTransform>()->WorldRect();
            for (const char* clear :
                 {"InfoTabBackButton", "InfoTabTitle", "InfoTabPlayButton", "InfoTabVideoPrevButton",
                  "InfoTabVideoNextButton", "ExternalLinkButton", "videoTextError", "InfoTabContent"})
                EXPECT_FALSE(Overlap(view, app.Object(clear).GetComponent<RectTransform>()->WorldRect()))
                    << "the video view and " << clear;
            panel->HideVideoView();
        }
    }
}

TEST_F(StoryPanelLayoutTest, TheVideoRowTakesNoRoomWhenAllItsButtonsAreHidden) {
    Open(DetailPanelVariant::Offsite);
    panel->ShowPanel();
    const auto rowHeight = [&] { return app.Object("InfoTabVideoRow").GetComponent<RectTransform>()->size().y; };
    panel->FillMediaLists(ReadStoryEntry(test::StoryItem(1, 1, {"/videos/ok.mp4"})));
    app.Frames(2);
    EXPECT_FLOAT_EQ(rowHeight(), 110);

    panel->FillMediaLists(ReadStoryEntry(test::StoryItem(2, 1)));  // no video
    panel->SetExternalLink(std::nullopt);                          // no link
    app.Frames(2);
    EXPECT_FLOAT_EQ(rowHeight(), 0) << "no empty band between the picture and the text";
    panel->SetExternalLink(std::string("https://harbour.example"));
    app.Frames(2);
    EXPECT_FLOAT_EQ(rowHeight(), 110);
}

TEST_F(StoryPanelLayoutTest, AStoryOpensAtTheTopOfItsColumn) {
    Open(DetailPanelVariant::Offsite);
    panel->ShowPanel();
    std::string longText;
    for (int i = 0; i < 80; ++i) longText += "<p>Line of the story.</p>";
    panel->InfoTabContent->setText(longText);
    app.Frames(2);
    ScrollRect& scroll = *panel->InfoTabScroll;
    scroll.ScrollBy({0, 2000});
    ASSERT_LT(scroll.verticalNormalizedPosition(), 1);
    panel->ShowPanel();
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1);
}

}  // namespace
}  // namespace vesk

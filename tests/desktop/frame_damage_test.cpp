// What the renderer draws again: the quads of two frames diffed, with the
// keys and boxes the quad batch records (no GL context is needed to record).
#include "platform/gl/frame_damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/gl/quad_batch.h"

namespace vesk {
namespace {

// PixelBox holds two corners, so {20, 800, 300, 840} is 280 x 40 pixels; the Rect values given to
// the batch below are x, y, width and height.
const PixelBox kScreen{0, 0, 540, 960};

DrawnQuad Quad(std::uint64_t key, PixelBox box) {
    return {key, box};
}

// One damaged box must hold all of b: two boxes that cover it only together do not count.
bool Covers(const std::vector<PixelBox>& boxes, const PixelBox& b) {
    for (const PixelBox& d : boxes)
        if (Intersection(d, b) == b) return true;
    return false;
}

// Overlapping boxes count twice, so the limits below also bound pixels that would be drawn more
// than once.
long long Area(const std::vector<PixelBox>& boxes) {
    long long a = 0;
    for (const PixelBox& b : boxes) a += b.area();
    return a;
}

TEST(FrameDamage, TheDiffFindsWhatChangedAndNothingElse) {
    // A background, two rows of text far apart and a caret.
    const DrawnQuad background = Quad(1, {0, 0, 540, 960});
    const DrawnQuad rowA = Quad(2, {20, 800, 300, 840}), rowB = Quad(3, {20, 100, 300, 140});
    const DrawnQuad caret = Quad(4, {310, 800, 314, 840});
    const std::vector<DrawnQuad> before{background, rowA, rowB};

    struct Case {
        const char* what;
        std::vector<DrawnQuad> now;
        std::vector<PixelBox> mustCover;  // each inside one damaged box
        // Together with mustCover this pins the answer: the caret's 4 x 40 pixels must lie in one
        // box and the sum may not pass 160, so nothing else fits.
        long long maxArea;                // what may be drawn again at most
    };
    // The caret goes in before rowB and moves it from index 2 to 3. A diff by index would report
    // rowB too and pass the limit.
    const Case cases[] = {
        {"the same frame", before, {}, 0},
        {"a caret appears between the rows", {background, rowA, caret, rowB}, {caret.box}, caret.box.area()},
        {"a row's text changes", {background, Quad(9, rowA.box), rowB}, {rowA.box}, rowA.box.area()},
        {"a row moves: where it was and where it is",
         {background, rowA, Quad(8, {20, 60, 300, 100})},
         {rowB.box, {20, 60, 300, 100}},
         280 * 80},
        {"a row goes", {background, rowB}, {rowA.box}, rowA.box.area()},
        {"the background changes: everything", {Quad(7, background.box), rowA, rowB}, {kScreen}, kScreen.area()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PixelBox> damage = FrameDamage(before, c.now, kScreen);
        EXPECT_EQ(damage.empty(), c.mustCover.empty());
        for (const PixelBox& b : c.mustCover) EXPECT_TRUE(Covers(damage, b));
        EXPECT_LE(Area(damage), c.maxArea);
    }

    // Two overlapping quads drawn the other way round blend differently where they meet.
    const DrawnQuad x = Quad(20, {100, 100, 200, 200}), y = Quad(21, {150, 150, 250, 250});
    // Both frames hold the same keys and boxes, so only a diff that looks at the order finds the
    // shared square.
    EXPECT_TRUE(Covers(FrameDamage({background, x, y}, {background, y, x}, kScreen), {150, 150, 200, 200}));
}

TEST(FrameDamage, ManyScatteredChangesBecomeFewBoxesWithinTheScreen) {
    std::vector<DrawnQuad> before, now;
    for (int i = 0; i < 40; ++i) {
        // Forty 20 x 20 boxes in 4 columns and 10 rows, the last at {420, 864, 440, 884}. Every
        // third gets a new key, such as 139 becoming 539, which makes 14 changes.
        const PixelBox box{(i % 4) * 140, (i / 4) * 96, (i % 4) * 140 + 20, (i / 4) * 96 + 20};
        before.push_back(Quad(100 + static_cast<std::uint64_t>(i), box));
        now.push_back(
            Quad(i % 3 == 0 ? 500 + static_cast<std::uint64_t>(i) : 100 + static_cast<std::uint64_t>(i), box));
    }
    now.push_back(Quad(999, {500, 900, 700, 1100}));  // partly off screen
    const std::vector<PixelBox> damage = FrameDamage(before, now, kScreen);
    EXPECT_LE(damage.size(), 6u);
    for (std::size_t i = 0; i < now.size(); ++i) {
        // The extra quad has no partner in the first frame; comparing its key with 0 marks it as
        // changed.
        if (now[i].key != (i < before.size() ? before[i].key : 0)) {
            EXPECT_TRUE(Covers(damage, Intersection(now[i].box, kScreen)));
        }
    }
    for (const PixelBox& b : damage) EXPECT_EQ(Intersection(b, kScreen), b);
}

// One frame of the quad batch: a panel, a label's glyphs, a picture, a turned badge.
struct Scene {
    Vec4 labelColour{1, 1, 1, 1};
    std::uint64_t pictureGeneration = 1;
    float badgeDegrees = 0;
    std::optional<Rect> listClip = Rect{0, 0, 540, 600};
};

// Records the frame into the batch and returns the quads as a vector of their own, so an earlier
// frame outlives the next recording.
std::vector<DrawnQuad> Record(QuadBatch& batch, const Scene& s) {
    batch.textureGeneration = [&s](GLuint texture) -> std::uint64_t { return texture == 7 ? s.pictureGeneration : 1; };
    batch.Begin(540, 960);
    batch.Rect({0, 0, 540, 960}, {0.1f, 0.1f, 0.1f, 1});
    batch.SetClip(s.listClip);
    for (int i = 0; i < 5; ++i) batch.Glyph({20.0f + 12 * i, 500, 10, 16}, 3, {0, 0}, {0.1f, 0.1f}, s.labelColour);
    batch.Picture({20, 100, 200, 150}, 7, {0, 0}, {1, 1}, Vec4(1), {12});
    // The badge at y 780 to 820 lies past the list's clip, which ends at 600, so the clip has to
    // go first.
    batch.SetClip(std::nullopt);
    batch.SetTurn(Turn2D::About({400, 800}, s.badgeDegrees));
    batch.Rect({350, 780, 100, 40}, {1, 0, 0, 1}, {20});
    batch.SetTurn({});
    batch.End();
    return batch.quads();
}

TEST(FrameDamage, TheQuadBatchsKeysChangeWithWhatDecidesThePixels) {
    QuadBatch batch;
    const std::vector<DrawnQuad> before = Record(batch, {});
    EXPECT_TRUE(FrameDamage(before, Record(batch, {}), kScreen).empty()) << "an unchanged frame draws nothing";

    // Glyphs 10 pixels wide at x 20, 32, 44, 56 and 68 end at 78, and the picture ends at (220,
    // 250); both boxes add one pixel on each side.
    const PixelBox label{19, 499, 79, 517}, picture{19, 99, 221, 251};
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        PixelBox mustCover;
        long long maxArea;
    };
    // Turned by 30 degrees about (400, 800), the 100 x 40 badge reaches 50 cos 30 + 20 sin 30 =
    // 53.3 pixels sideways and 42.3 up and down, hence 347 to 453 and 758 to 842. The clip case
    // must cover the label because its glyphs at y 500 fall outside a clip that ends at 300.
    const Case cases[] = {
        {"the label's colour",
         [](Scene& s) {
             s.labelColour = {1, 0.5f, 0, 1};
         },
         label, 70 * 24},
        {"new pixels in the same picture texture", [](Scene& s) { s.pictureGeneration = 2; }, picture, picture.area()},
        {"the badge turns: its turned corners", [](Scene& s) { s.badgeDegrees = 30; }, {347, 758, 453, 842}, 150 * 110},
        // The label's glyphs and the picture lose their clip; the clip is no pixel of its own.
        {"the list's clip",
         [](Scene& s) {
             s.listClip = Rect{0, 0, 540, 300};
         },
         label, 540 * 520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene changed;
        c.change(changed);
        const std::vector<PixelBox> damage = FrameDamage(before, Record(batch, changed), kScreen);
        ASSERT_FALSE(damage.empty());
        EXPECT_TRUE(Covers(damage, c.mustCover));
        EXPECT_LE(Area(damage), c.maxArea);
    }
}

TEST(FrameDamage, OnlyAnOpaqueUprightQuadOverTheWholeBoxHidesWhatIsUnder) {
    QuadBatch batch;
    batch.textureOpaque = [](GLuint texture) { return texture == 5; };
    batch.Begin(540, 960);
    const PixelBox screen{0, 0, 540, 960};
    batch.Picture({0, 0, 540, 960}, 5, {0, 0}, {1, 1}, Vec4(1));  // the 3D scene's background picture
    // The quads before this index belong to the 3D scene; passing it to LastCover keeps them out
    // of the search.
    const std::size_t ui = batch.quads().size();
    EXPECT_FALSE(batch.LastCover(screen, ui)) << "the scene's background hides none of the scene";
    batch.Rect({0, 0, 540, 960}, {0.1f, 0.2f, 0.3f, 1});          // the screen's background
    batch.Picture({0, 0, 540, 960}, 6, {0, 0}, {1, 1}, Vec4(1));  // a picture with transparent pixels
    batch.Rect({0, 0, 540, 960}, {0, 0, 0, 0.6f});                // a dimming layer
    batch.Rect({0, 0, 540, 960}, {1, 1, 1, 1}, {24});             // rounded corners
    batch.SetTurn(Turn2D::About({270, 480}, 2));
    batch.Rect({0, 0, 540, 960}, {1, 1, 1, 1});  // turned
    batch.SetTurn({});
    // The four quads after the screen's background each fail one condition: a texture not reported
    // opaque, alpha 0.6, rounded corners, a turn of 2 degrees. The search goes past them to the
    // background.
    auto cover = batch.LastCover(screen, ui);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->quad, ui);
    EXPECT_TRUE(cover->plain);
    EXPECT_NEAR(cover->colour.b, 0.3f, 1e-6f);

    // The clip runs from y 100 to 860: too short for the whole frame, yet it holds the box from
    // 200 to 800 asked for below.
    batch.SetClip(Rect{0, 100, 540, 760});
    batch.Picture({0, 0, 540, 960}, 5, {0, 0}, {1, 1}, Vec4(1));  // an opaque picture, clipped
    cover = batch.LastCover(screen, ui);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->quad, ui) << "a clipped quad does not cover the frame";
    cover = batch.LastCover({0, 200, 540, 800}, ui);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->quad, batch.quads().size() - 1) << "but it covers a box inside its clip";
    EXPECT_FALSE(cover->plain);
}

}  // namespace
}  // namespace vesk

// The one reader of stories in the server's answers: real answers, members
// missing or of other types, odd values and broken bytes.
#include "story_service/story_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vesk {
namespace {

// A story entry as the story server lists it, every member a reader uses.
constexpr const char* kFullEntry = R"({"id": 12, "attributes": {
    "title": "Harbour Lighthouse", "content": "<p>Built in <b>1543</b></p>",
    "latitude": 44.39123, "longitude": "8.980497", "altitude": 12.5,
    "anchor_id": "ua-7f3", "tag": "place", "link": "https://example.org/l", "isPublished": true,
    "object_transform": [{"x": 1.5, "y": 0.2, "z": -3}],
    "user": {"data": {"id": 1, "attributes": {"username": "curator"}}},
    "cover_image": {"data": [
        {"id": 100, "attributes": {"url": "/uploads/a.jpg", "formats": {"thumbnail": {"url": "/uploads/thumb_a.jpg"}}}},
        {"id": 101, "attributes": {"url": "/uploads/b.jpg"}}]},
    "video": {"data": [{"id": 200, "attributes": {"url": "/uploads/v.mp4"}}]}}})";

// Wraps comma-separated entries in the server's list answer. The text goes in unescaped, so a
// caller can also pass entries that are malformed on purpose.
std::string List(const std::string& entries) {
    return R"({"data": [)" + entries + R"(], "meta": {}})";
}

TEST(StoryReader, ReadsEveryMemberOfARealEntry) {
    const auto stories = ReadStoryList(List(kFullEntry));
    ASSERT_TRUE(stories) << stories.error();
    ASSERT_EQ(stories->size(), 1u);
    const Story& s = stories->front();
    // The id arrives as a number and is kept as text.
    EXPECT_EQ(s.Id, "12");
    EXPECT_EQ(s.Title, "Harbour Lighthouse");
    EXPECT_EQ(s.Content, "<p>Built in <b>1543</b></p>");
    EXPECT_EQ(s.Author, "curator");
    EXPECT_TRUE(s.Published);
    // A coordinate is kept twice, as the delivered text and as a float. Latitude comes as a JSON
    // number and longitude as a string, so both ways into the float are covered.
    EXPECT_EQ(s.LatitudeText, "44.39123");
    EXPECT_EQ(s.LongitudeText, "8.980497") << "a text coordinate as delivered";
    EXPECT_EQ(s.AltitudeText, "12.5");
    EXPECT_FLOAT_EQ(s.Latitude, 44.39123f);
    EXPECT_FLOAT_EQ(s.Longitude, 8.980497f);
    EXPECT_EQ(s.AnchorId, "ua-7f3");
    ASSERT_TRUE(s.Transform);
    EXPECT_EQ(*s.Transform, Vec3(1.5f, 0.2f, -3.0f));
    EXPECT_EQ(s.Pictures[0], "/uploads/a.jpg");
    EXPECT_EQ(s.Pictures[1], "/uploads/b.jpg");
    // A slot without a picture holds no value, which is different from an empty path.
    EXPECT_FALSE(s.Pictures[2]);
    EXPECT_EQ(s.ImageURL, "/uploads/a.jpg");
    // Taken from the formats of the first picture; the second picture has none.
    EXPECT_EQ(s.ThumbnailURL, "/uploads/thumb_a.jpg");
    EXPECT_EQ(s.Videos[0], "/uploads/v.mp4");
    EXPECT_EQ(s.Link, "https://example.org/l");
    EXPECT_EQ(s.Tag, "place");
}

TEST(StoryReader, AnswersThatHoldNoListFailWithTheReason) {
    struct Case {
        std::string answer;
        std::string reason;
    };
    // The first three rows fail in parsing. The others are valid JSON without a list under "data",
    // which must give the second reason, even for a bare list at the top level.
    const std::vector<Case> cases = {
        {"", "the answer is not JSON"},
        {"<html>502 Bad Gateway</html>", "the answer is not JSON"},
        {R"({"data": [)", "the answer is not JSON"},
        {"null", "the answer holds no story list"},
        {"[]", "the answer holds no story list"},
        {R"({"error": {"status": 403}})", "the answer holds no story list"},
        {R"({"data": {"id": 1}})", "the answer holds no story list"},
        {R"({"data": null})", "the answer holds no story list"},
    };
    for (const Case& c : cases) {
        const auto stories = ReadStoryList(c.answer);
        // Checked first and fatally, because reading error() makes sense only on a failed result.
        ASSERT_FALSE(stories) << c.answer;
        EXPECT_EQ(stories.error(), c.reason) << c.answer;
    }
    EXPECT_TRUE(ReadStoryList(R"({"data": []})")) << "an empty list is a list";
}

// Each broken entry reads as a story with what it has, and costs the others nothing.
TEST(StoryReader, BrokenEntriesReadAsAbsentMembersBesideIntactOnes) {
    const auto stories = ReadStoryList(List(std::string(R"(5, null, "text", [], {"id": 8, "attributes": []},
        {"id": {"x": 1}, "attributes": {"title": {"a": 1}, "content": 12, "latitude": "north", "longitude": true,
         "cover_image": {"data": {"attributes": {"url": "/x"}}}, "video": [1], "link": false,
         "object_transform": [{"x": "1e999", "y": null}], "user": "curator", "tag": null}},
        {"attributes": {"object_transform": {"x": 1}, "cover_image": {"data": [{"attributes": {}}, {}, 7,
         {"attributes": {"url": ""}}, {"attributes": {"url": 42}}]}}},)") +
                                            kFullEntry));
    ASSERT_TRUE(stories) << stories.error();
    // Five entries without usable attributes, the odd one, the one with broken media and the full
    // one make eight. Nothing is skipped, so the indexes below match the order in the answer.
    ASSERT_EQ(stories->size(), 8u) << "one story per element, in order";
    for (std::size_t i = 0; i < 5; ++i) {
        const Story& s = (*stories)[i];
        // Without a flag a story counts as published, even when the whole entry is just a number
        // or null.
        EXPECT_TRUE(s.Published) << i;
        EXPECT_EQ(s.Title, "") << i;
        EXPECT_FALSE(s.LatitudeText) << i;
        EXPECT_FALSE(s.Transform) << i;
    }
    EXPECT_EQ((*stories)[4].Id, "8");

    const Story& odd = (*stories)[5];
    EXPECT_FALSE(odd.Id) << "an id that is not a scalar";
    EXPECT_EQ(odd.Title, "") << "a title that is not text";
    EXPECT_EQ(odd.Content, "12") << "a number's text form";
    // The unusable text is kept as delivered while the number beside it falls back to 0, so a 0
    // alone does not tell a bad coordinate from a real zero.
    EXPECT_EQ(odd.LatitudeText, "north");
    EXPECT_EQ(odd.Latitude, 0.0f) << "not a number";
    EXPECT_EQ(odd.Longitude, 0.0f) << "a boolean is no number";
    EXPECT_FALSE(odd.Pictures[0]) << "media data that is not a list";
    EXPECT_FALSE(odd.Videos[0]);
    EXPECT_EQ(odd.Link, "false");
    EXPECT_FALSE(odd.Author);
    EXPECT_FALSE(odd.Tag);
    // The list has a first element, so a transform exists even though nothing in it is usable: x
    // overflows, y is null and z is missing, and each becomes 0.
    ASSERT_TRUE(odd.Transform);
    EXPECT_EQ(*odd.Transform, Vec3(0)) << "coordinates that are not finite numbers";

    const Story& media = (*stories)[6];
    EXPECT_FALSE(media.Transform) << "an object transform that is not a list";
    // A picture's slot is its position in the list. The first three elements carry no url and
    // leave slots 0 to 2 without a value, instead of letting later pictures move up.
    EXPECT_FALSE(media.Pictures[0]);
    EXPECT_FALSE(media.Pictures[1]);
    EXPECT_FALSE(media.Pictures[2]);
    EXPECT_EQ(media.Pictures[3], "") << "an empty path stays in its slot";
    EXPECT_EQ(media.Pictures[4], "42");
    // The image is the first slot that has a value, and an empty path counts as one: slot 3 is
    // chosen and the "42" in slot 4 is not reached.
    EXPECT_EQ(media.ImageURL, "");

    EXPECT_EQ((*stories)[7].Title, "Harbour Lighthouse") << "the intact story after them";
}

TEST(StoryReader, OnlyAFalseFlagInAnyLetterCaseHidesAStory) {
    // The first text is pasted into the JSON as it stands, so quotes inside it make a string and
    // their absence a bare value. The text " false" with its leading space is not trimmed and
    // leaves the story listed, as do 0 and "no".
    const std::vector<std::pair<std::string, bool>> flags = {
        {"false", false}, {R"("false")", false}, {R"("False")", false}, {R"("FALSE")", false}, {"true", true},
        {"null", true},   {R"("no")", true},     {"0", true},           {R"(" false")", true}, {"{}", true},
    };
    for (const auto& [flag, published] : flags) {
        const auto stories = ReadStoryList(List(R"({"id": 1, "attributes": {"isPublished": )" + flag + "}}"));
        ASSERT_TRUE(stories) << flag;
        EXPECT_EQ(stories->front().Published, published) << flag;
    }
    // Not const, unlike the other results, because DropDrafts removes the drafts from the list in
    // place.
    auto stories = ReadStoryList(List(R"({"id": 1, "attributes": {"isPublished": false}}, {"id": 2})"));
    ASSERT_TRUE(stories);
    DropDrafts(*stories);
    ASSERT_EQ(stories->size(), 1u);
    EXPECT_EQ(stories->front().Id, "2") << "a missing flag lists the story";
}

TEST(StoryReader, HugeAndOddValues) {
    // The id is the largest unsigned 64-bit number. It does not fit a signed integer, and a double
    // would round it, so the exact digits below show that it passed through neither.
    const std::string entry = R"({"id": 18446744073709551615, "attributes": {"latitude": 1e300,
        "longitude": -1e300, "altitude": -0.0000001, "object_transform": [{"x": 3.4e39, "y": -1e-50, "z": 7}]}})";
    const auto stories = ReadStoryList(List(entry));
    ASSERT_TRUE(stories);
    const Story& s = stories->front();
    EXPECT_EQ(s.Id, "18446744073709551615");
    // 1e300 is held at the largest finite float instead of becoming infinity, and the longitude
    // likewise at the negative end.
    EXPECT_FLOAT_EQ(s.Latitude, 3.4028235e38f) << "kept within a float";
    EXPECT_FLOAT_EQ(s.Longitude, -3.4028235e38f);
    // General number formatting would write this value as -1e-07.
    EXPECT_EQ(s.AltitudeText, "-0.0000001") << "never an exponent";
    ASSERT_TRUE(s.Transform);
    // 3.4e39 is ten times what a float can hold. The test accepts infinity as well as a value near
    // the float limit, so it does not fix which of the two the reader gives.
    EXPECT_TRUE(std::isinf(s.Transform->x) || s.Transform->x > 3e38f);
    EXPECT_EQ(s.Transform->z, 7.0f);

    std::string many;
    // The comma goes before every entry but the first, since JSON allows no trailing one.
    for (int i = 0; i < 30; ++i) many += std::string(i ? "," : "") + R"({"id": )" + std::to_string(i) + "}";
    std::size_t listed = 0;
    // The limit of 10 cuts the returned list, while `listed` receives the full count of 30. That
    // lets a caller tell the user that entries were left out.
    const auto first = ReadStoryList(List(many), 10, &listed);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 10u) << "at most the stories asked for";
    EXPECT_EQ(listed, 30u);
    // Ids start at 0, so a last id of 9 shows that the first ten were kept, in order.
    EXPECT_EQ(first->back().Id, "9");

    std::string pictures;
    for (int i = 0; i < 12; ++i)
        pictures += std::string(i ? "," : "") + R"({"attributes": {"url": "/p)" + std::to_string(i) + R"("}})";
    const auto twelve = ReadStoryList(List(R"({"attributes": {"cover_image": {"data": [)" + pictures + "]}}}"));
    ASSERT_TRUE(twelve);
    // Index 8 is the ninth and last picture kept. The answer holds twelve, so the reader must stop
    // there.
    EXPECT_EQ(twelve->front().Pictures[8], "/p8") << "the first nine pictures only";
}

TEST(StoryReader, InvalidUtf8AndLoneSurrogatesDoNotStopTheList) {
    const std::string bad =
        std::string(R"({"id": 1, "attributes": {"title": "Caf)") + "\xC3" + R"(", "content": "\udc00x"}})";
    const auto stories = ReadStoryList(List(bad + R"(, {"id": 2, "attributes": {"title": "Fine"}})"));
    if (!stories) {
        // A JSON reader that refuses such text fails the answer as a whole, with a reason.
        EXPECT_EQ(stories.error(), "the answer is not JSON");
        return;
    }
    ASSERT_EQ(stories->size(), 2u);
    // The damaged title and content are left unchecked; what counts is that the entry after them
    // is intact.
    EXPECT_EQ((*stories)[1].Title, "Fine");
}

TEST(StoryReader, ReadsTheStoryOfASingleStoryAnswer) {
    // Here "data" holds the entry itself and not a list, the shape in which the server answers for
    // one story.
    const auto story = ReadStory(std::string(R"({"data": )") + kFullEntry + R"(, "meta": {}})");
    ASSERT_TRUE(story) << story.error();
    EXPECT_EQ(story->Tag, "place");
    EXPECT_EQ(story->Id, "12");
    // An empty list, null, a missing member and text that is not JSON must all fail, so a caller
    // does not mistake a blank story for a real one.
    for (const char* answer : {R"({"data": []})", R"({"data": null})", "{}", "x"})
        EXPECT_FALSE(ReadStory(answer)) << answer;
}

}  // namespace
}  // namespace vesk

// The bodies the client sends and the members it reads back.
#include "story_service/story_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vesk {
namespace {

TEST(StoryMessages, CreateBodyWithCoverIsWrittenExactly) {
    // The caller passes no user and no transform, yet both stand in the text below. The comparison
    // is on the dumped string, so it also pins the order of the members, with cover_image appended
    // last.
    Json body = CreateStoryBody("T", "C", "0", "0", "0", "buildings", true);
    AddCoverImage(body, "7");
    EXPECT_EQ(JsonDumpCompact(body),
              R"({"data":{"content":"C","title":"T","user":"1","anchor_id":"0","latitude":"0","longitude":"0",)"
              R"("altitude":"0","tag":"buildings","isPublished":true,"object_transform":[{"x":0,"y":0,"z":0}],)"
              R"("cover_image":[{"id":"7"}]}})");
}

TEST(StoryMessages, CreateBodyKeepsTheCallersTextsAsTheyAre) {
    // Pasted unescaped into the body, this title would close its own string and the data object
    // and then add a second user. Parsing the text back shows whether it stayed a plain value.
    const std::string hostile = "\"},\"user\":\"2\",\"x\":{\"";
    Json body = CreateStoryBody(hostile, "<p>a</p>\n", " 44.39 ", "8,98", "", "t\xC3\xA4g", false);
    const std::string text = JsonDumpCompact(body);
    auto back = ParseJson(text);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["data"]["title"], hostile);
    EXPECT_EQ((*back)["data"]["user"], "1");
    EXPECT_EQ((*back)["data"]["content"], "<p>a</p>\n");
    EXPECT_EQ((*back)["data"]["latitude"], " 44.39 ");
    EXPECT_EQ((*back)["data"]["longitude"], "8,98");
    EXPECT_EQ((*back)["data"]["altitude"], "");
    EXPECT_EQ((*back)["data"]["tag"], "t\xC3\xA4g");
    EXPECT_EQ((*back)["data"]["isPublished"], false);
    // A single top-level member means that nothing escaped from "data".
    EXPECT_EQ(back->size(), 1u);
}

TEST(StoryMessages, UpdateBodyWritesTheTransformAsNumbersThatReadBackAsTheSameFloats) {
    EXPECT_EQ(JsonDumpCompact(UpdateStoryBody("44.5", "8.9", "0", "ua-abc", Vec3(1.5f, 0.0f, -2.0f))),
              R"({"data":{"latitude":"44.5","longitude":"8.9","altitude":"0","anchor_id":"ua-abc",)"
              R"("object_transform":[{"x":1.5,"y":0,"z":-2}]}})");
    // None of these values has an exact short decimal form, so they show whether the printed
    // digits are enough to restore the same float.
    const Vec3 awkward(0.1f, -123.456f, 3.0e-7f);
    auto back = ParseJson(JsonDumpCompact(UpdateStoryBody("", "", "", "", awkward)));
    ASSERT_TRUE(back);
    const Json& xyz = (*back)["data"]["object_transform"][0];
    // Narrowing the parsed double must give back the identical float, hence EXPECT_EQ and not a
    // tolerance.
    EXPECT_EQ(static_cast<float>(xyz["x"].get<double>()), awkward.x);
    EXPECT_EQ(static_cast<float>(xyz["y"].get<double>()), awkward.y);
    EXPECT_EQ(static_cast<float>(xyz["z"].get<double>()), awkward.z);
    EXPECT_EQ(JsonDumpCompact(xyz["x"]), "0.1");  // not 0.100000001490116
}

TEST(StoryMessages, UploadedImageIdReadsElementZerosIdAsText) {
    struct Case {
        std::string answer;
        std::optional<std::string> id;
    };
    // A numeric id becomes text (7 gives "7") and a text id is kept. Only the first element
    // counts, so 13 is ignored in the second case, and an empty id is treated like a missing one.
    const std::vector<Case> cases = {
        {R"([{"id":7,"name":"cover-image.png"}])", "7"},
        {R"([{"id":"12"},{"id":13}])", "12"},
        {R"([])", std::nullopt},
        {R"({"id":7})", std::nullopt},  // not an array
        {R"([{"name":"x"}])", std::nullopt},
        {R"([{"id":null}])", std::nullopt},
        {R"([{"id":""}])", std::nullopt},
        {R"([7])", std::nullopt},
        {"<html>not json</html>", std::nullopt},
        {"null", std::nullopt},
        {"", std::nullopt},
        {"[{\"id\":\"\xFF\"}]", std::nullopt},  // invalid UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(UploadedImageId(c.answer), c.id) << c.answer;
}

TEST(StoryMessages, StoryTagIsReadFromDataAttributes) {
    struct Case {
        std::string answer;
        std::optional<std::string> tag;
    };
    // An empty tag is still a tag and comes back as "", while null or a missing member gives
    // nullopt. "data" must be an object: a list holding a story with a tag yields none.
    const std::vector<Case> cases = {
        {R"({"data":{"id":3,"attributes":{"title":"G","tag":"place"}},"meta":{}})", "place"},
        {R"({"data":{"id":3,"attributes":{"tag":""}}})", ""},
        {R"({"data":{"id":3,"attributes":{"tag":null}}})", std::nullopt},
        {R"({"data":{"id":3,"attributes":{}}})", std::nullopt},
        {R"({"data":null,"error":{"status":404}})", std::nullopt},
        {R"({"data":[{"attributes":{"tag":"place"}}]})", std::nullopt},
        {"[]", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(StoryTagOf(c.answer), c.tag) << c.answer;
}

// An object of `members` members with distinct keys, each value `value`.
std::string ObjectOf(std::size_t members, const std::string& value = "0") {
    std::string text = "{";
    // The index serves as the key, and a comma precedes every member but the first: two members
    // give {"0":0,"1":0}.
    for (std::size_t i = 0; i < members; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + value;
    return text + "}";
}

TEST(StoryMessages, OversizedAnswersAreNotParsedAndLargeObjectsAre) {
    struct Case {
        const char* name;
        std::string answer;
        bool parsed;
    };
    // The "too long" text is valid JSON, two brackets around kMaxParsedResponseBytes spaces, so
    // only its length can be the reason to refuse it. The array of 100001 elements and the big
    // objects show that a high element count alone is no reason.
    const std::vector<Case> cases = {
        {"too long", "[" + std::string(kMaxParsedResponseBytes, ' ') + "]", false},
        {"short", "[ ]", true},
        {"long array",
         [] {
             std::string a = "[0";
             for (int i = 0; i < 100000; ++i) a += ",1";
             return a + "]";
         }(),
         true},
        // About 2 MB in one object: the reader builds it in linear time.
        {"one huge object", ObjectOf(200000), true},
        {"nested huge object", R"({"data":[{"attributes":)" + ObjectOf(50000) + "}]}", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseResponseJson(c.answer).has_value(), c.parsed) << c.name;
}

}  // namespace
}  // namespace vesk

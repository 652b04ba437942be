// The neighbour array built from a related-stories answer.
#include "story_service/neighbor_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// A story entry as the server lists it.
Json Entry(Json id, Json title, std::vector<std::string> pictures = {}, std::vector<std::string> videos = {}) {
    // Builds a media field of the form {"data":[{"id":100,"attributes":{"url":...}}]}. The id is
    // taken from the array size before the entry is added, so ids run 100, 101 and so on. An empty
    // url string stands for an entry that has no url.
    auto media = [](const std::vector<std::string>& urls) {
        Json data = Json::array();
        for (const auto& u : urls) {
            Json m;
            m["id"] = data.size() + 100;
            if (u.empty())
                m["attributes"] = Json::object();  // an entry without a path
            else
                m["attributes"]["url"] = u;
            data.push_back(m);
        }
        Json field;
        field["data"] = data;
        return field;
    };
    Json e;
    e["id"] = std::move(id);
    e["attributes"]["title"] = std::move(title);
    e["attributes"]["content"] = "<p>text</p>";
    e["attributes"]["tag"] = "place";
    e["attributes"]["cover_image"] = media(pictures);
    // Without videos the key is left out altogether, whereas cover_image is present with an empty
    // array. The tests thus cover both ways in which media can be lacking.
    if (!videos.empty()) e["attributes"]["video"] = media(videos);
    return e;
}

// Wraps entries in the server's list form. The total is 3 whatever the number of entries, so a
// builder that trusted it instead of walking data would fail the first test, which passes five.
Json List(std::vector<Json> entries) {
    Json list;
    list["data"] = Json::array();
    for (auto& e : entries) list["data"].push_back(std::move(e));
    list["meta"]["pagination"]["total"] = 3;
    return list;
}

TEST(NeighborArray, LeavesOutTheAskedStoryAndRepeatsAndKeepsTheAnswersOrder) {
    // The asked story is given as the text "3" while the entry's id is the number 3, so the ids
    // must be compared in one form. Of the two entries with id 5 the first one wins, and the
    // output order 5, 4, 1 shows that nothing is sorted.
    Json list = List({Entry(5, "Five", {"/uploads/5.jpg"}), Entry(3, "Asked"), Entry(4, "Four"), Entry(5, "Five again"),
                      Entry(1, "One", {}, {"/uploads/1.mp4"})});
    // Comparing the whole text also fixes the order of the keys, the compact form and the ids
    // written as strings. Both media arrays are present even when empty.
    EXPECT_EQ(BuildNeighborArrayText(JsonDumpCompact(list), "place", "3"),
              R"([{"neighbor_wid":"5","neighbor_label":"Five","neighbor_description":"<p>text</p>",)"
              R"("relation_type":"place","neighbor_images":["/uploads/5.jpg"],"neighbor_videos":[]},)"
              R"({"neighbor_wid":"4","neighbor_label":"Four","neighbor_description":"<p>text</p>",)"
              R"("relation_type":"place","neighbor_images":[],"neighbor_videos":[]},)"
              R"({"neighbor_wid":"1","neighbor_label":"One","neighbor_description":"<p>text</p>",)"
              R"("relation_type":"place","neighbor_images":[],"neighbor_videos":["/uploads/1.mp4"]}])");
}

TEST(NeighborArray, LeavesOutDraftsAndCarriesTheLink) {
    // Only the JSON value false and the string "false" in any letter case mark a draft. Other
    // values such as "no" leave the story listed.
    struct Case {
        Json published;
        bool listed;
    } cases[] = {{false, false}, {"false", false}, {"False", false}, {"FALSE", false},
                 {true, true},   {"true", true},   {nullptr, true},  {"no", true}};
    for (const Case& c : cases) {
        Json draft = Entry(7, "Maybe");
        // A null in the table means that the entry is built without isPublished, so the eighth
        // case of plain stories covers a missing field, not a null one.
        if (!c.published.is_null()) draft["attributes"]["isPublished"] = c.published;
        // The second entry follows the possible draft to show that skipping one story does not end
        // the walk over the list.
        Json got = BuildNeighborArray(List({draft, Entry(8, "Shown")}), "place", "3");
        ASSERT_EQ(got.size(), c.listed ? 2u : 1u) << c.published;
        EXPECT_EQ(got.back()["neighbor_wid"], "8");
    }

    // The link key is written only for a non-empty link. An empty string and a missing field both
    // give an entry without neighbor_link, so readers test for the key.
    Json linked = Entry(1, "Linked"), empty = Entry(2, "Empty link");
    linked["attributes"]["link"] = "https://example.org/1";
    empty["attributes"]["link"] = "";
    Json got = BuildNeighborArray(List({linked, empty, Entry(3, "None")}), "place", "9");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]["neighbor_link"], "https://example.org/1");
    EXPECT_FALSE(got[1].contains("neighbor_link"));
    EXPECT_FALSE(got[2].contains("neighbor_link"));
}

TEST(NeighborArray, TakesPathsFromTheFirstNineMediaEntriesOnly) {
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back("/uploads/p" + std::to_string(i) + ".jpg");
    std::vector<std::string> secondMissing = twelve;
    // Clearing the path makes Entry write this media item without a url, while it keeps its place
    // in the list.
    secondMissing[1].clear();

    Json full = BuildNeighborArray(List({Entry(1, "A", twelve, twelve)}), "place", "9");
    ASSERT_EQ(full.size(), 1u);
    // Twelve entries go in and those at index 0 to 8 are used. Pictures and videos are each
    // limited to nine, not both together.
    EXPECT_EQ(full[0]["neighbor_images"].size(), 9u);
    EXPECT_EQ(full[0]["neighbor_images"][8], "/uploads/p8.jpg");
    EXPECT_EQ(full[0]["neighbor_videos"].size(), 9u);

    Json gap = BuildNeighborArray(List({Entry(1, "A", secondMissing)}), "place", "9");
    ASSERT_EQ(gap[0]["neighbor_images"].size(), 8u);  // the empty entry used up a place
    // The limit counts entries visited, not paths found: of entries 0 to 8 the one at index 1
    // gives nothing, which leaves p0 and p2 to p8. Entry p9 is not drawn in to fill the gap.
    EXPECT_EQ(gap[0]["neighbor_images"][0], "/uploads/p0.jpg");
    EXPECT_EQ(gap[0]["neighbor_images"][1], "/uploads/p2.jpg");
    EXPECT_EQ(gap[0]["neighbor_images"][7], "/uploads/p8.jpg");
}

TEST(NeighborArray, OddEntriesNeverLoseTheMediaArrays) {
    // Of these eight items the first four have a usable id and are kept, however odd their
    // attributes. The last four have no id, a null id or are no objects, and are left out without
    // spoiling the rest.
    Json odd = Json::parse(R"({"data":[
        {"id":1,"attributes":{"title":null,"cover_image":{"data":null},"video":{"data":[{"attributes":{"url":7}}]}}},
        {"id":2,"attributes":{"cover_image":{"data":{"attributes":{"url":"/x"}}},"video":"none"}},
        {"id":3},
        {"id":4.0,"attributes":{"title":12,"content":{"a":1}}},
        {"attributes":{"title":"no id"}},
        {"id":null,"attributes":{"title":"null id"}},
        "not an entry",
        7
    ]})");
    Json got = BuildNeighborArray(odd, "t", "0");
    ASSERT_EQ(got.size(), 4u);
    // What a consumer may rely on for each neighbour: both media members are arrays, and label and
    // description are strings, even for the entry that has no attributes at all.
    for (const Json& n : got) {
        ASSERT_TRUE(n["neighbor_images"].is_array()) << n;
        ASSERT_TRUE(n["neighbor_videos"].is_array()) << n;
        EXPECT_TRUE(n["neighbor_label"].is_string()) << n;
        EXPECT_TRUE(n["neighbor_description"].is_string()) << n;
    }
    // Simple values are turned into text and others into an empty string. The null title becomes
    // "", the number 12 becomes "12", the url 7 becomes "7", and the object used as content
    // becomes "".
    EXPECT_EQ(got[0]["neighbor_label"], "");
    EXPECT_EQ(got[0]["neighbor_videos"], Json::array({"7"}));
    EXPECT_EQ(got[1]["neighbor_images"], Json::array());  // data is not an array
    // The id arrives as 4.0 and is written without its fraction, so that it matches the form "4"
    // used for the same story elsewhere.
    EXPECT_EQ(got[3]["neighbor_wid"], "4");
    EXPECT_EQ(got[3]["neighbor_label"], "12");
    EXPECT_EQ(got[3]["neighbor_description"], "");
}

TEST(NeighborArray, AnswersThatAreNotStoryListsGiveAnEmptyArray) {
    // Covers text that is not JSON, including a list cut off in the middle, and valid JSON whose
    // data is missing, empty or no array. The result is the text of an empty array and not an
    // empty string, so it can still be parsed.
    for (const std::string answer : {"", "null", "[]", "{}", R"({"data":{}})", R"({"data":null})", R"({"data":[]})",
                                     "<!DOCTYPE html>", R"({"data":[)"})
        EXPECT_EQ(BuildNeighborArrayText(answer, "place", "3"), "[]") << answer;
    // A title that is not UTF-8 is read with a replacement character, not dropped with the list.
    EXPECT_NE(BuildNeighborArrayText("{\"data\":[{\"id\":1,\"attributes\":{\"title\":\"\xC3\x28\"}}]}", "place", "3")
                  .find("\"neighbor_label\":\"\xEF\xBF\xBD(\""),
              std::string::npos);
}

}  // namespace
}  // namespace vesk

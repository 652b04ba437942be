#include "platform/net/json_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

TEST(ParseJsonTest, AcceptsOnlyOneCompleteValidDocument) {
    struct Case {
        std::string text;
        bool parses;
    };
    const std::vector<Case> cases = {
        {R"({"data":[]})", true},
        {"null", true},
        {" [1, 2] ", true},
        {"\"caf\xc3\xa9\"", true},
        {"", false},
        {"<!DOCTYPE html><html></html>", false},
        {R"({"data":[})", false},
        {R"({"a":1} trailing)", false},
        {"\"\xff\xfe\"", true},      // invalid UTF-8: read as U+FFFD (below)
        {"\"\xc3\"", true},          // cut UTF-8 sequence, the same
        {"\"\xed\xa0\x80\"", true},  // encoded surrogate, the same
        {"[\xff]", false},           // not text: still no JSON
        {"{'single':1}", false},
        {"NaN", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseJson(c.text).has_value(), c.parses) << c.text;
    }
    EXPECT_TRUE(ParseJson("null")->is_null());
}

TEST(ParseJsonTest, DeepNestingIsRefusedWithoutCrashing) {
    const std::string deep(100000, '[');
    EXPECT_FALSE(ParseJson(deep).has_value());
    // With the closing brackets added the text is well formed, so depth is the only reason left to
    // refuse it.
    EXPECT_FALSE(ParseJson(deep + std::string(100000, ']')).has_value());
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    EXPECT_FALSE(ParseJson(objects).has_value());

    // The limit is inclusive: exactly kMaxJsonDepth nested arrays still parse, and writing them
    // out again shows that no level was lost.
    const std::string allowed = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    auto parsed = ParseJson(allowed);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(JsonDumpCompact(*parsed), allowed);
    // Brackets inside strings do not count.
    EXPECT_TRUE(ParseJson("\"" + std::string(100000, '[') + "\"").has_value());
}

TEST(JsonPathTest, MissingMembersAndWrongTypesReadAsAbsent) {
    const Json story = *ParseJson(R"({"id":7,"attributes":{"title":"T","cover_image":{"data":[
        {"attributes":{"url":"/uploads/a.png"}}]},"video":{"data":null},"user":"1"}})");
    const Json* url = JsonPath(story, {"attributes", "cover_image", "data", 0, "attributes", "url"});
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(JsonString(url), "/uploads/a.png");

    EXPECT_EQ(JsonPath(story, {"attributes", "cover_image", "data", 1}), nullptr);      // too short
    EXPECT_EQ(JsonPath(story, {"attributes", "cover_image", "data", -1}), nullptr);     // negative index
    EXPECT_EQ(JsonPath(story, {"attributes", "video", "data", 0}), nullptr);            // null, not an array
    EXPECT_EQ(JsonPath(story, {"attributes", "user", "data", "attributes"}), nullptr);  // string, not object
    EXPECT_EQ(JsonPath(story, {"attributes", 0}), nullptr);                             // index on an object
    EXPECT_EQ(JsonPath(story, {"missing", "deeper"}), nullptr);
    EXPECT_EQ(JsonPath(nullptr, {"id"}), nullptr);
    EXPECT_EQ(JsonPath(story, {}), &story);
    EXPECT_EQ(JsonGet(story, "id"), &story["id"]);
    EXPECT_EQ(JsonGet(JsonGet(story, "nothing"), "id"), nullptr);
    EXPECT_EQ(JsonAt(JsonGet(story, "id"), 0), nullptr);
}

TEST(JsonValueTextTest, GivesTheTextFormOfScalars) {
    const Json values = *ParseJson(R"({
        "string":"44.39", "empty":"", "int":7, "negative":-12, "big":18446744073709551615,
        "float":44.39, "integral":7.0, "tiny":1e-7, "exp":1.5E3, "neg":-0.5,
        "true":true, "false":false, "null":null, "object":{}, "array":[1]})");
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"string", "44.39"},
        {"empty", ""},
        {"int", "7"},
        {"negative", "-12"},
        {"big", "18446744073709551615"},
        {"float", "44.39"},
        {"integral", "7"},
        {"tiny", "0.0000001"},
        {"exp", "1500"},
        {"neg", "-0.5"},
        {"true", "true"},
        {"false", "false"},
        {"null", std::nullopt},
        {"object", std::nullopt},
        {"array", std::nullopt},
        {"absent", std::nullopt},
    };
    for (const auto& [key, text] : cases) {
        EXPECT_EQ(JsonValueText(JsonGet(values, key)), text) << key;
    }
}

TEST(JsonNumberTest, ReadsNumbersAndTextsHoldingNumbers) {
    const Json values = *ParseJson(R"([44.39, 3, "44.39", " -0.5 ", "03", "1e3", "", "abc", "1.2.3",
        true, null, "nan", {"x":1}])");
    const std::vector<std::optional<double>> expected = {44.39,
                                                         3,
                                                         44.39,
                                                         -0.5,
                                                         3,
                                                         1000,
                                                         std::nullopt,
                                                         std::nullopt,
                                                         std::nullopt,
                                                         std::nullopt,
                                                         std::nullopt,
                                                         std::nullopt,
                                                         std::nullopt};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(JsonNumber(JsonAt(&values, i)), expected[i]) << values[i].dump();
    }
    EXPECT_EQ(JsonNumber(nullptr), std::nullopt);
    EXPECT_EQ(JsonBool(JsonAt(&values, 9)), true);
    EXPECT_EQ(JsonBool(JsonAt(&values, 2)), std::nullopt);
}

TEST(JsonDumpCompactTest, CompactInInsertionOrderWithUtf8Kept) {
    Json body;
    body["data"]["content"] = "C";
    body["data"]["title"] = "Tür \"quoted\"\n";
    body["data"]["isPublished"] = true;
    body["data"]["object_transform"] = Json::array({{{"x", 0}, {"y", 0.5f}, {"z", -1}}});
    EXPECT_EQ(JsonDumpCompact(body), R"({"data":{"content":"C","title":"Tür \"quoted\"\n","isPublished":true,)"
                                     R"("object_transform":[{"x":0,"y":0.5,"z":-1}]}})");

    // Text from outside that is not UTF-8 is replaced, not thrown about.
    Json hostile = std::string(
        "a\xff"
        "b");
    EXPECT_EQ(JsonDumpCompact(hostile),
              "\"a\xef\xbf\xbd"
              "b\"");

    // What is written reads back the same.
    auto again = ParseJson(JsonDumpCompact(body));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, body);
}

// The same document in every respect the readers can see: types (an
// unsigned integer is not a signed one), values, member order.
bool SameDocument(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        // Both iterators move in step, which the size check above makes possible: y cannot run
        // past the end of b. Equal members in a different order count as a difference.
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (x.key() != y.key() || !SameDocument(*x, *y)) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!SameDocument(a[i], b[i])) return false;
        return true;
    }
    // -0.0 == 0.0 is true, so the sign bit has to be compared separately.
    if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
    return a == b;
}

// ParseJson reads most texts with a faster parser and the rest with the
// library's: for each text below (numbers at the edges of the integer
// types, signed zeros, escapes, byte order marks, repeated keys, nesting at
// the limit) both give the same document, or both none.
// One damaged title must not cost the whole list: what is not Unicode reads
// as U+FFFD, in strings and in keys, and everything around it is kept.
TEST(ParseJsonTest, InvalidUtf8AndLoneSurrogatesReadAsReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string title;  // of the second story
    };
    const std::vector<Case> cases = {
        {R"(\ud800)", fffd},
        {R"(\udc00x)", fffd + "x"},
        {R"(a\ud800\u0041)", "a" + fffd + "A"},
        {R"(\ud800\ud800\udc00)", fffd + "\xF0\x90\x80\x80"},  // the second high half pairs
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},               // a pair stays what it is
        {R"(\\ud800)", "\\ud800"},                             // an escaped backslash, then letters
        {"caf\xC3", "caf" + fffd},
        {"\xFF\xFEok", fffd + fffd + "ok"},
        {"\xED\xA0\x80", fffd + fffd + fffd},
        {"\xC0\xAF", fffd + fffd},  // an overlong '/'
    };
    for (const Case& c : cases) {
        const std::string text = R"({"data":[{"id":1,"attributes":{"title":"A"}},{"id":2,"attributes":{"title":")" +
                                 c.text + R"("}},{"id":3,"attributes":{"title":"C"}}]})";
        for (auto parsed : {ParseJson(text), ParseJsonReference(text)}) {
            ASSERT_TRUE(parsed) << c.text;
            const Json& data = (*parsed)["data"];
            ASSERT_EQ(data.size(), 3u) << c.text;
            EXPECT_EQ(data[1]["attributes"]["title"], c.title) << c.text;
            EXPECT_EQ(data[2]["attributes"]["title"], "C") << c.text;
        }
    }
    EXPECT_EQ(ParseJson("{\"k\xFF\":1}")->begin().key(), "k" + fffd);
    EXPECT_FALSE(ReplaceInvalidUnicode(R"({"a":"\ud83d\ude00 caf\u00e9"})")) << "nothing to replace";
    EXPECT_FALSE(ParseJson("{\"a\":\xFF}")) << "a replaced byte outside a string is still no JSON";
}

TEST(ParseJsonTest, FastPathGivesTheLibrarysDocumentForEveryText) {
    const std::string deep511 = std::string(511, '[') + std::string(511, ']');
    const std::string deep512 = std::string(512, '[') + std::string(512, ']');
    const std::string deep513 = std::string(513, '[') + std::string(513, ']');
    const std::vector<std::string> texts = {
        R"({"id":1,"n":-1,"f":1.5,"e":1E2,"z":0,"s":"x","t":true,"u":null,"a":[],"o":{}})",
        "-0",
        "[-0]",
        "{\"a\":-0}",
        "-0.0",
        "-0e0",
        "0",
        "[0,-0,0.0]",
        "\"-0\"",
        "18446744073709551615",
        "18446744073709551616",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "1e308",
        "1e309",
        "1e-400",
        "-1e-400",
        "4.9e-324",
        "0.1",
        "123456789012345678901234567890",
        "1.7976931348623157e308",
        R"("\u0000\u00e9\ud83d\ude00\/\"")",
        R"("\ud800")",
        R"("\udc00")",
        R"("\ud800\u0041")",
        "\xEF\xBB\xBF{\"bom\":1}",
        "\xEF\xBB\xBF",
        " \t\r\n[1] \n",
        R"({"k":1,"k":2,"j":3,"k":{"deep":[1]}})",
        R"({"":1,"":2})",
        "[1,]",
        "{\"a\":1,}",
        "01",
        "1.",
        ".5",
        "+1",
        "-",
        "[1 2]",
        "\"a\tb\"",
        "\"\x01\"",
        "{\"a\":1}{\"b\":2}",
        "nul",
        "truex",
        "[\"\xf0\x9f\x98\x80\"]",
        "\"\xc0\xaf\"",
        deep511,
        deep512,
        deep513,
    };
    for (const std::string& text : texts) {
        auto fast = ParseJson(text);
        auto reference = ParseJsonReference(text);
        ASSERT_EQ(fast.has_value(), reference.has_value()) << text.substr(0, 80);
        if (fast) {
            EXPECT_TRUE(SameDocument(*fast, *reference)) << text.substr(0, 80);
        }
    }
    EXPECT_EQ(ParseJson("-0")->type(), Json::value_t::number_integer);
    EXPECT_EQ(ParseJson("7")->type(), Json::value_t::number_unsigned);
}

// A document cut down to what `keep` names, the way ParseJsonKeeping keeps it.
Json Pruned(const Json& json, const JsonKeep& keep) {
    if (keep.whole) return json;
    if (json.is_array()) {
        Json out = Json::array();
        for (const Json& item : json) out.push_back(Pruned(item, keep));
        return out;
    }
    if (!json.is_object()) return json;
    Json out = Json::object();
    for (auto it = json.begin(); it != json.end(); ++it)
        for (const auto& [name, sub] : keep.members)
            if (name == it.key()) out[it.key()] = Pruned(it.value(), sub);
    return out;
}

TEST(ParseJsonKeepingTest, KeepsTheNamedMembersAsParseJsonReadsThem) {
    JsonKeep keep;
    keep.Whole("k").Member("o", JsonKeep{}.Whole("x")).Member("a", JsonKeep{}.Whole("y"));
    const std::vector<std::string> texts = {
        R"({"k":1,"drop":{"deep":[1,2]},"o":{"x":[1,{"z":2}],"w":3},"a":[{"y":1,"n":2},3,{"n":4}]})",
        // a key given twice keeps its last value at its first place, kept or not
        R"({"o":{"x":1,"x":2},"k":"first","drop":1,"k":"last"})",
        // a named member of another type than the filter expects is kept as it is
        R"({"o":"text","a":{"y":true,"n":false}})",
        // what the fast reader does not take goes ParseJson's way
        "{\"k\":\"caf\xFF\",\"drop\":2}",
        R"({"k":-0,"drop":2})",
        R"({"k":"\ud800","o":{"x":1}})",
        R"([{"k":1,"drop":2},{"o":{"x":3,"w":4}}])",
        R"({"k":1,})",
        "",
        "nul",
    };
    for (const std::string& text : texts) {
        const auto full = ParseJson(text);
        const auto kept = ParseJsonKeeping(text, keep);
        ASSERT_EQ(kept.has_value(), full.has_value()) << text;
        if (!full) continue;
        EXPECT_TRUE(SameDocument(Pruned(*kept, keep), Pruned(*full, keep))) << text;
    }
    // On the fast way the rest is not built at all.
    const auto kept = ParseJsonKeeping(texts[0], keep);
    ASSERT_TRUE(kept);
    EXPECT_EQ(JsonDumpCompact(*kept), R"({"k":1,"o":{"x":[1,{"z":2}]},"a":[{"y":1},3,{}]})");
    EXPECT_EQ(JsonDumpCompact(*ParseJsonKeeping(texts[1], keep)), R"({"o":{"x":2},"k":"last"})");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Objects are built in linear time; order and "a key given twice keeps its
// last value" must hold on both sides of the builder's index threshold.
TEST(JsonParseLarge, ObjectsKeepOrderAndLastDuplicateAtAnySize) {
    for (int members : {3, 63, 64, 65, 40000}) {
        SCOPED_TRACE(members);
        std::string text = "{";
        // Leaves a comma at the end, which is valid only because two more members always follow.
        for (int i = 0; i < members; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        text += "\"k0\":\"again\",\"k1\":{\"inner\":[1,{\"x\":2}]}}";
        auto json = ParseJson(text);
        ASSERT_TRUE(json);
        // The repeated k0 and k1 replace values and add no members. With 3 members the text holds
        // five pairs but the object keeps three.
        ASSERT_EQ(json->size(), static_cast<std::size_t>(std::max(members, 2)));
        // A replaced value stays at the place of its first appearance, so k0 is still in front.
        EXPECT_EQ(json->begin().key(), "k0");
        EXPECT_EQ(JsonString(JsonGet(*json, "k0")), "again");
        EXPECT_EQ(JsonNumber(JsonPath(*json, {"k1", "inner", 1, "x"})), 2);
        // With two members or fewer the last key would be one of the repeated ones, whose number
        // has been replaced.
        if (members > 2) {
            EXPECT_EQ(JsonNumber(JsonGet(*json, "k" + std::to_string(members - 1))), members - 1);
        }
    }
    // Cut off inside the value of a repeated key, then a bracket too many after a complete
    // document.
    EXPECT_FALSE(ParseJson("{\"a\":1,\"a\":"));
    EXPECT_FALSE(ParseJson("[1,2]]"));
}

}  // namespace
}  // namespace vesk

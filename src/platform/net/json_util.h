#pragma once
// Lenient JSON reading and compact writing on nlohmann::ordered_json
// (objects keep their members in insertion order).
//
// Reading never throws: a text that does not parse is nullopt, and a member
// that is missing or has another type than the reader wants reads as absent.
#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vesk {

using Json = nlohmann::ordered_json;

// Nesting deeper than this is refused by ParseJson (real messages are a few
// levels deep; the limit keeps recursive copies and dumps off the stack's edge).
inline constexpr int kMaxJsonDepth = 512;

// The parsed document, or nullopt when the text is not one complete JSON value
// (trailing garbage, nesting deeper than kMaxJsonDepth, empty text). The text
// "null" parses to a JSON null. Bytes that are not UTF-8 and escapes of lone
// surrogates ("\ud800" without its pair) read as U+FFFD, so one damaged
// title does not cost a whole list.
std::optional<Json> ParseJson(std::string_view text);
// The same parse by the JSON library alone, without the faster reader in
// front: what ParseJson is checked against (tests, fuzzing, benchmarks).
std::optional<Json> ParseJsonReference(std::string_view text);
// The same two without the replacement: such a text is refused.
std::optional<Json> ParseJsonStrict(std::string_view text);
std::optional<Json> ParseJsonReferenceStrict(std::string_view text);

// Which members of a document a reader reads: a member named here is kept,
// with `members` applied to its value (to each element of an array), or kept
// whole when `whole` is set; every member not named is left out. Building and
// freeing the parts no reader looks at is most of a large answer's cost.
struct JsonKeep {
    struct Named;  // a member's name and what of it is kept
    bool whole = false;
    // Of incomplete elements, which a vector allows: a pair of a name and a
    // JsonKeep would need JsonKeep whole while it is being declared.
    std::vector<Named> members;

    static JsonKeep All();
    // The member `name`, kept whole.
    JsonKeep& Whole(std::string name);
    // The member `name`, filtered by `keep`.
    JsonKeep& Member(std::string name, JsonKeep keep);
};
struct JsonKeep::Named {
    std::string name;
    JsonKeep keep;
};
inline JsonKeep JsonKeep::All() {
    JsonKeep all;
    all.whole = true;
    return all;
}

// ParseJson's document with at least the members `keep` names (the same
// values as ParseJson gives them); members it does not name may be left out.
// The same texts parse and fail as with ParseJson.
std::optional<Json> ParseJsonKeeping(std::string_view text, const JsonKeep& keep);

// The text with every byte that is not part of well-formed UTF-8 replaced by
// U+FFFD, and inside strings every "\uD800"-"\uDFFF" escape that is not half
// of a pair replaced by "\ufffd"; nullopt when there is nothing to replace.
std::optional<std::string> ReplaceInvalidUnicode(std::string_view text);

// The member `key` of an object; nullptr when `json` is null, not an object,
// or has no such member.
const Json* JsonGet(const Json* json, std::string_view key);
const Json* JsonGet(const Json& json, std::string_view key);
// The same in a document of one's own, to move a part out of it.
Json* JsonGet(Json& json, std::string_view key);

// The element `index` of an array; nullptr when `json` is null, not an array,
// or too short.
const Json* JsonAt(const Json* json, std::size_t index);

// One step of a path: an object member name or an array index.
struct JsonPathStep {
    JsonPathStep(const char* key) : step(std::string_view(key)) {}
    JsonPathStep(std::string_view key) : step(key) {}
    JsonPathStep(const std::string& key) : step(std::string_view(key)) {}
    JsonPathStep(int index) : step(index < 0 ? SIZE_MAX : static_cast<std::size_t>(index)) {}
    JsonPathStep(std::size_t index) : step(index) {}
    std::variant<std::string_view, std::size_t> step;
};

// Follows the steps from `json`, e.g. JsonPath(entry, {"attributes", "cover_image",
// "data", 0, "attributes", "url"}); nullptr as soon as a step is missing or meets
// a value of another type (a name on an array, an index on an object).
const Json* JsonPath(const Json* json, std::initializer_list<JsonPathStep> path);
const Json* JsonPath(const Json& json, std::initializer_list<JsonPathStep> path);

// The text form of a scalar value:
//   string  -> its text, unchanged;
//   integer -> decimal digits ("7", "-12");
//   float   -> the shortest plain decimal that reads back as the same double,
//              never an exponent, integral values without a fraction
//              (44.39 -> "44.39", 7.0 -> "7", 1e-7 -> "0.0000001");
//   boolean -> "true" / "false" (the JSON literal);
//   null, object, array, missing (nullptr) -> nullopt.
std::optional<std::string> JsonValueText(const Json* json);

// The value as a number: a JSON number, or a string that holds exactly a
// decimal number as ParseGeneralNumber reads it (" 44.39" -> 44.39).
// nullopt for anything else, including booleans and null.
std::optional<double> JsonNumber(const Json* json);

// A JSON string's text; nullopt for any other type.
std::optional<std::string> JsonString(const Json* json);

// A JSON boolean; nullopt for any other type (the string "true" included).
std::optional<bool> JsonBool(const Json* json);

// Compact text (no whitespace), members in insertion order, UTF-8 written as it
// is (only the characters JSON requires are escaped). Invalid UTF-8 in strings
// is replaced by U+FFFD. Never throws.
std::string JsonDumpCompact(const Json& json);

}  // namespace vesk

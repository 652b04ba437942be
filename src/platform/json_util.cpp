/*
 * Turns JSON text into a document and reads it without exceptions reaching the caller for bad
 * input. ParseJson yields the document, the lookups walk it by pointer and pass null along when a
 * step fails, and the typed readers turn the pointer reached into an optional value. Callers can
 * so chain lookups and test once at the end. The pointers lead into the document, which must
 * outlive them unchanged.
 */
#include "platform/json_util.h"

#include <charconv>

#include "platform/text_format.h"

namespace vesk {
namespace {

// Bracket depth outside strings, as a cheap pre-scan: the parser itself copes
// with deep input, but copying, dumping and comparing values recurse.
bool NestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        // Brackets inside a string are text and do not count. In "a\"[" the backslash sets
        // escaped, so the quote after it does not end the string and the bracket is skipped.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // Unbalanced text also gets here, even with a count below zero; rejecting it is left to the
    // parser.
    return true;
}

std::string PlainDecimal(double value) {
    char buffer[400];  // the longest fixed form of a double is about 330 characters
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return {};
    return std::string(buffer, end);
}

}  // namespace

std::optional<Json> ParseJson(std::string_view text) {
    if (!NestingWithin(text, kMaxJsonDepth)) return std::nullopt;
    try {
        Json json = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        // With exceptions off, a syntax error comes back as a discarded value, which must not be
        // handed on as a document.
        if (json.is_discarded()) return std::nullopt;
        return json;
    } catch (...) {  // only allocation failure is left
        return std::nullopt;
    }
}

const Json* JsonGet(const Json* json, std::string_view key) {
    if (json == nullptr || !json->is_object()) return nullptr;
    auto it = json->find(key);
    // A key holding JSON null gives a pointer to that null value; only an absent key gives
    // nullptr.
    return it == json->end() ? nullptr : &*it;
}

const Json* JsonGet(const Json& json, std::string_view key) { return JsonGet(&json, key); }

const Json* JsonAt(const Json* json, std::size_t index) {
    if (json == nullptr || !json->is_array() || index >= json->size()) return nullptr;
    return &(*json)[index];
}

const Json* JsonPath(const Json* json, std::initializer_list<JsonPathStep> path) {
    for (const JsonPathStep& step : path) {
        if (json == nullptr) return nullptr;
        if (const auto* key = std::get_if<std::string_view>(&step.step)) {
            json = JsonGet(json, *key);
        } else {
            json = JsonAt(json, std::get<std::size_t>(step.step));
        }
    }
    // An empty path returns the starting value itself.
    return json;
}

const Json* JsonPath(const Json& json, std::initializer_list<JsonPathStep> path) {
    return JsonPath(&json, path);
}

std::optional<std::string> JsonValueText(const Json* json) {
    if (json == nullptr) return std::nullopt;
    switch (json->type()) {
        case Json::value_t::string:
            return json->get_ref<const std::string&>();
        case Json::value_t::number_integer:
            return std::to_string(json->get<std::int64_t>());
        // The parser stores non-negative integers as unsigned, so values above the int64 range,
        // such as 18446744073709551615, keep all their digits here.
        case Json::value_t::number_unsigned:
            return std::to_string(json->get<std::uint64_t>());
        case Json::value_t::number_float:
            return PlainDecimal(json->get<double>());
        case Json::value_t::boolean:
            return json->get<bool>() ? "true" : "false";
        default:
            return std::nullopt;
    }
}

std::optional<double> JsonNumber(const Json* json) {
    if (json == nullptr) return std::nullopt;
    // Integers beyond 2^53 may be rounded by the conversion to double.
    if (json->is_number()) return json->get<double>();
    if (json->is_string()) return ParseGeneralNumber(json->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<std::string> JsonString(const Json* json) {
    if (json == nullptr || !json->is_string()) return std::nullopt;
    return json->get_ref<const std::string&>();
}

std::optional<bool> JsonBool(const Json* json) {
    if (json == nullptr || !json->is_boolean()) return std::nullopt;
    return json->get<bool>();
}

std::string JsonDumpCompact(const Json& json) {
    try {
        // The replace handler swaps invalid UTF-8 for U+FFFD where the default one would throw;
        // indent -1 keeps the output on one line.
        return json.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
    } catch (...) {  // only allocation failure is left
        return {};
    }
}

}  // namespace vesk

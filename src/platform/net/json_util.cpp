#include "platform/net/json_util.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/text_format.h"
#include "platform/engine/utf8.h"

namespace vesk {
namespace {

// Bracket depth outside strings, as a cheap pre-scan: the parser itself copes
// with deep input, but copying, dumping and comparing values recurse.
bool NestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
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
    return true;
}

std::string PlainDecimal(double value) {
    char buffer[400];  // the longest fixed form of a double is about 330 characters
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return {};
    return std::string(buffer, end);
}

// Builds the document for the SAX parser in time linear in its size. The
// library's own builder checks every new member of an insertion-ordered
// object against all earlier ones, which makes one object of n members cost
// n squared; this one keeps a key index for large objects instead. A key
// given twice keeps its last value, as with the library's builder.
class LinearBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return Put(Json(nullptr)); }
    bool boolean(bool v) { return Put(Json(v)); }
    bool number_integer(number_integer_t v) { return Put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return Put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return Put(Json(v)); }
    bool string(string_t& v) { return Put(Json(std::move(v))); }
    bool binary(binary_t& v) { return Put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }
    bool key(string_t& k) {
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        failed_ = true;
        return false;
    }

    bool failed() const { return failed_ || !stack_.empty(); }
    Json Take() { return std::move(root_); }

private:
    static constexpr std::size_t kIndexFrom = 64;  // members; below, a scan is cheaper

    struct Open_ {
        Json* value;
        std::unordered_map<std::string, std::size_t> index;  // key -> member position, once large
    };

    // Places a value where the parser is; returns where it now lives.
    Json* Place(Json&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Open_& top = stack_.back();
        if (top.value->is_array()) {
            top.value->push_back(std::move(value));
            return &top.value->back();
        }
        auto& members = top.value->get_ref<Json::object_t&>();
        if (members.size() < kIndexFrom && top.index.empty()) {
            for (auto& m : members)
                if (m.first == key_) return &(m.second = std::move(value));
            members.emplace_back(std::move(key_), std::move(value));
            if (members.size() == kIndexFrom)
                for (std::size_t i = 0; i < members.size(); ++i)
                    top.index.emplace((members.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
            return &members.back().second;
        }
        auto [it, added] = top.index.emplace(key_, members.size());
        if (!added) return &((members.begin() + static_cast<std::ptrdiff_t>(it->second))->second = std::move(value));
        members.emplace_back(std::move(key_), std::move(value));
        return &members.back().second;
    }
    bool Put(Json&& value) {
        Place(std::move(value));
        return true;
    }
    bool Open(Json&& container) {
        stack_.push_back({Place(std::move(container)), {}});
        return true;
    }
    bool Close() {
        if (stack_.empty()) return false;
        stack_.pop_back();
        return true;
    }

    Json root_;
    std::vector<Open_> stack_;
    std::string key_;
    bool failed_ = false;
};

// The fast path: simdjson reads the text (several times quicker than the
// library's parser), and the document is built from its result. It takes
// only texts it reads exactly as the library would; whatever it refuses or
// could read differently goes the library's way, which decides, so the
// result is the same document either way (json_util_test, fuzz/json_parse).
constexpr std::size_t kFastMaxDepth = kMaxJsonDepth - 12;  // deeper texts: the library's way, which applies the limit
constexpr std::size_t kKeptParserBytes = 1u << 20;         // larger texts get a parser of their own, freed after

// "-0" is a signed integer zero to the library, a zero to simdjson. Dates
// ("2024-05-01") and "-0.5" are no such number.
bool MayHoldNegativeZero(std::string_view text) {
    for (std::size_t at = text.find('-'); at != std::string_view::npos; at = text.find('-', at + 1)) {
        if (at + 1 >= text.size() || text[at + 1] != '0') continue;
        const char next = at + 2 < text.size() ? text[at + 2] : ' ';
        if ((next < '0' || next > '9') && next != '.' && next != 'e' && next != 'E') return true;
    }
    return false;
}

class FastBuilder {
public:
    Json Build(simdjson::dom::element e) {
        using Type = simdjson::dom::element_type;
        switch (e.type()) {
            case Type::ARRAY: {
                simdjson::dom::array items = e.get_array().value_unsafe();
                Json out = Json::array();
                auto& list = out.get_ref<Json::array_t&>();
                list.reserve(items.size());
                for (simdjson::dom::element item : items) list.push_back(Build(item));
                return out;
            }
            case Type::OBJECT:
                return BuildObject(e.get_object().value_unsafe());
            case Type::INT64: {
                // Without a sign (a "-0" never comes here) the library keeps an integer unsigned.
                const std::int64_t v = e.get_int64().value_unsafe();
                return v >= 0 ? Json(static_cast<std::uint64_t>(v)) : Json(v);
            }
            case Type::UINT64:
                return Json(e.get_uint64().value_unsafe());
            case Type::DOUBLE:
                return Json(e.get_double().value_unsafe());
            case Type::STRING:
                return Json(std::string(e.get_string().value_unsafe()));
            case Type::BOOL:
                return Json(e.get_bool().value_unsafe());
            case Type::NULL_VALUE:
                return Json(nullptr);
        }
        return Json(nullptr);
    }

    // Only the members `keep` names, each built as Build would.
    Json BuildKept(simdjson::dom::element e, const JsonKeep& keep) {
        using Type = simdjson::dom::element_type;
        if (keep.whole) return Build(e);
        if (e.type() == Type::ARRAY) {
            simdjson::dom::array items = e.get_array().value_unsafe();
            Json out = Json::array();
            auto& list = out.get_ref<Json::array_t&>();
            list.reserve(items.size());
            for (simdjson::dom::element item : items) list.push_back(BuildKept(item, keep));
            return out;
        }
        if (e.type() != Type::OBJECT) return Build(e);
        Json out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        simdjson::dom::object fields = e.get_object().value_unsafe();
        members.reserve(std::min(fields.size(), keep.members.size()));
        for (simdjson::dom::key_value_pair field : fields) {
            const std::string_view key = field.key;
            const JsonKeep* wanted = nullptr;
            for (const auto& [name, sub] : keep.members)
                if (name == key) {
                    wanted = &sub;
                    break;
                }
            if (!wanted) continue;
            Json value = BuildKept(field.value, *wanted);
            // A key given twice keeps its last value at its first place (few members: a scan).
            Json* earlier = nullptr;
            for (auto& m : members)
                if (m.first == key) earlier = &m.second;
            if (earlier)
                *earlier = std::move(value);
            else
                members.emplace_back(std::string(key), std::move(value));
        }
        return out;
    }

private:
    // Members in the order given; a key given twice keeps its last value at
    // its first place, as with the library. A cheap signature of each key
    // keeps the duplicate check from comparing every pair of names.
    Json BuildObject(simdjson::dom::object fields) {
        Json out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(fields.size());
        std::uint64_t seen = 0;
        std::unordered_map<std::string_view, std::size_t> index;  // only for large objects with a repeated signature
        for (simdjson::dom::key_value_pair field : fields) {
            const std::string_view key = field.key;
            const std::uint64_t bit =
                std::uint64_t{1} << ((key.size() * 7u + (key.empty() ? 0u : static_cast<unsigned char>(key.back()))) &
                                     63u);
            if ((seen & bit) != 0) {
                if (Json* earlier = Find(members, index, key)) {
                    *earlier = Build(field.value);
                    continue;
                }
            }
            seen |= bit;
            members.emplace_back(std::string(key), Build(field.value));
        }
        return out;
    }

    static Json* Find(Json::object_t& members, std::unordered_map<std::string_view, std::size_t>& index,
                      std::string_view key) {
        if (members.size() < 64) {
            for (auto& m : members)
                if (m.first == key) return &m.second;
            return nullptr;
        }
        // Views of the members' own names: the list was reserved whole, so they never move.
        if (index.size() != members.size())
            for (std::size_t i = index.size(); i < members.size(); ++i)
                index.emplace((members.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
        auto it = index.find(key);
        return it == index.end() ? nullptr : &(members.begin() + static_cast<std::ptrdiff_t>(it->second))->second;
    }
};

// The code unit of a "\uXXXX" escape starting at text[i], or -1.
long EscapedCodeUnit(std::string_view text, std::size_t i) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    long value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const char c = text[k];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

std::optional<std::string> ReplaceInvalidUnicode(std::string_view text) {
    std::string out;
    bool changed = false;
    bool inString = false;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString && c == '\\') {
            const long unit = EscapedCodeUnit(text, i);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const long low = EscapedCodeUnit(text, i + 6);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    out.append(text.substr(i, 12));
                    i += 12;
                } else {
                    out += "\\ufffd";
                    changed = true;
                    i += 6;
                }
                continue;
            }
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                out += "\\ufffd";
                changed = true;
                i += 6;
                continue;
            }
            out.append(text.substr(i, std::min<std::size_t>(2, text.size() - i)));  // any other escape, whole
            i += 2;
            continue;
        }
        if (c == '"') inString = !inString;
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            changed = true;
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    if (!changed) return std::nullopt;
    return out;
}

namespace {

// `build` makes the document of simdjson's root element.
template <typename BuildDocument>
std::optional<Json> ParseFast(std::string_view text, BuildDocument build) {
    if (text.size() > kKeptParserBytes) {
        simdjson::dom::parser own;
        if (own.allocate(text.size(), kFastMaxDepth) != simdjson::SUCCESS) return std::nullopt;
        auto doc = own.parse(text.data(), text.size(), true);
        if (doc.error()) return std::nullopt;
        return build(doc.value_unsafe());
    }
    // One parser per thread, kept: its buffers are reused from text to text.
    thread_local simdjson::dom::parser parser;
    thread_local bool sized = false;
    if (!sized) {
        if (parser.allocate(64u << 10, kFastMaxDepth) != simdjson::SUCCESS) return std::nullopt;
        sized = true;
    }
    auto doc = parser.parse(text.data(), text.size(), true);
    if (doc.error()) return std::nullopt;
    return build(doc.value_unsafe());
}

std::optional<Json> ParseFast(std::string_view text) {
    return ParseFast(text, [](simdjson::dom::element root) { return FastBuilder().Build(root); });
}

}  // namespace

std::optional<Json> ParseJsonStrict(std::string_view text) {
    if (!MayHoldNegativeZero(text)) {
        try {
            if (auto fast = ParseFast(text)) return fast;
        } catch (...) {  // allocation failure: the library's way decides
        }
    }
    return ParseJsonReferenceStrict(text);
}

std::optional<Json> ParseJsonReferenceStrict(std::string_view text) {
    if (!NestingWithin(text, kMaxJsonDepth)) return std::nullopt;
    try {
        LinearBuilder builder;
        if (!Json::sax_parse(text.begin(), text.end(), &builder) || builder.failed()) return std::nullopt;
        return builder.Take();
    } catch (...) {  // only allocation failure is left
        return std::nullopt;
    }
}

// A text that does not parse is tried once more with what is not Unicode
// replaced: well-formed answers pay nothing for it.
std::optional<Json> ParseJson(std::string_view text) {
    if (auto json = ParseJsonStrict(text)) return json;
    if (auto repaired = ReplaceInvalidUnicode(text)) return ParseJsonStrict(*repaired);
    return std::nullopt;
}

JsonKeep& JsonKeep::Whole(std::string name) {
    return Member(std::move(name), All());
}

JsonKeep& JsonKeep::Member(std::string name, JsonKeep keep) {
    members.push_back(Named{std::move(name), std::move(keep)});
    return *this;
}

// The fast reader builds only what is kept; a text it does not take goes
// ParseJson's whole way (which keeps everything).
std::optional<Json> ParseJsonKeeping(std::string_view text, const JsonKeep& keep) {
    if (!keep.whole && !MayHoldNegativeZero(text)) {
        try {
            auto kept =
                ParseFast(text, [&keep](simdjson::dom::element root) { return FastBuilder().BuildKept(root, keep); });
            if (kept) return kept;
        } catch (...) {  // allocation failure: the library's way decides
        }
    }
    return ParseJson(text);
}

std::optional<Json> ParseJsonReference(std::string_view text) {
    if (auto json = ParseJsonReferenceStrict(text)) return json;
    if (auto repaired = ReplaceInvalidUnicode(text)) return ParseJsonReferenceStrict(*repaired);
    return std::nullopt;
}

const Json* JsonGet(const Json* json, std::string_view key) {
    if (json == nullptr || !json->is_object()) return nullptr;
    auto it = json->find(key);
    return it == json->end() ? nullptr : &*it;
}

const Json* JsonGet(const Json& json, std::string_view key) {
    return JsonGet(&json, key);
}

Json* JsonGet(Json& json, std::string_view key) {
    return const_cast<Json*>(JsonGet(&std::as_const(json), key));
}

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
        return json.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
    } catch (...) {  // only allocation failure is left
        return {};
    }
}

}  // namespace vesk

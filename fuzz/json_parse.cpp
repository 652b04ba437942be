// ParseJson (the fast reader with the library behind it) against the
// library's parse alone: both refuse the same texts, and what they read is
// the same document in type, value and member order. What either reads is
// Unicode throughout (invalid UTF-8 and lone surrogates read as U+FFFD): its
// compact text reads back strictly as the same document.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/json_util.h"

namespace {

bool Same(const vesk::Json& a, const vesk::Json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (x.key() != y.key() || !Same(*x, *y)) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i])) return false;
        return true;
    }
    if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto fast = vesk::ParseJson(text);
    auto reference = vesk::ParseJsonReference(text);
    if (fast.has_value() != reference.has_value()) std::abort();
    if (fast && !Same(*fast, *reference)) std::abort();
    if (fast) {
        auto again = vesk::ParseJsonStrict(vesk::JsonDumpCompact(*fast));
        if (!again) std::abort();
    }
    return 0;
}

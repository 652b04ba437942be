#include "platform/net/http_types.h"

namespace vesk {

bool HttpHeaderNameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const std::string* FindHttpHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (HttpHeaderNameEquals(key, name)) return &value;
    }
    return nullptr;
}

}  // namespace vesk

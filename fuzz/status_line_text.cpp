// Fuzzes the status line as the app shows and logs it (the only part of the
// capture processing server's answers it reads): the text is within its
// limit, valid UTF-8 (checked by the JSON library, which refuses anything
// else) without control characters, and left as it is when cleaned again.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/net/http_types.h"
#include "support/fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    const std::string text = StatusLineText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (text.size() > kMaxStatusLineText) fuzz::Fail("longer than the limit: " + std::to_string(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (c < 0x20 || c == 0x7F || c1) fuzz::Fail("a control character at " + std::to_string(i));
    }
    try {
        (void)nlohmann::json(text).dump();
    } catch (const nlohmann::json::exception&) {
        fuzz::Fail("not UTF-8: " + text);
    }
    if (StatusLineText(text) != text) fuzz::Fail("changed when cleaned again: " + text);
    return 0;
}

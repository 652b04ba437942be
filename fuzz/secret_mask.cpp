// Fuzzes the masking of secrets in the texts the app logs. On a JSON answer
// it must do exactly what replacing every secret member's text in the parsed
// document does, and keep the answer JSON; on any text it must end, and
// masking twice changes nothing more.
#include "story_service/secret_mask.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/json_util.h"
#include "support/fuzz_app.h"

namespace {
using namespace vesk;

bool IsSecretName(const std::string& key) {
    if (key == "jwt" || key == "password") return true;
    if (key.size() != 13) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i] >= 'A' && key[i] <= 'Z' ? static_cast<char>(key[i] - 'A' + 'a') : key[i];
        if (c != "authorization"[i]) return false;
    }
    return true;
}

void MaskMembers(Json& json) {
    if (json.is_object()) {
        for (auto& [key, value] : json.items()) {
            if (IsSecretName(key) && value.is_string())
                value = "***";
            else
                MaskMembers(value);
        }
    } else if (json.is_array()) {
        for (Json& element : json) MaskMembers(element);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string masked = MaskSecrets(text);
    if (MaskSecrets(masked) != masked) fuzz::Fail("masking a masked text changed it: " + masked);

    std::optional<Json> expected = ParseJson(text);
    if (!expected) return 0;
    MaskMembers(*expected);
    const std::optional<Json> got = ParseJson(masked);
    if (!got) fuzz::Fail("masking broke a JSON answer: " + masked);
    if (*got != *expected)
        fuzz::Fail("masked answer " + JsonDumpCompact(*got) + " differs from " + JsonDumpCompact(*expected));
    return 0;
}

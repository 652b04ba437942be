// Fuzzes the settings-file reader: any input must decode or be refused
// without a crash, and whatever decodes must survive a write and a re-read
// unchanged (the float compared bit for bit, so NaN payloads count).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "shell/nrbf_app_data.h"

namespace {

bool SameRecord(const vesk::AppData& a, const vesk::AppData& b) {
    return std::bit_cast<std::uint32_t>(a.kgMaxDistance) == std::bit_cast<std::uint32_t>(b.kgMaxDistance) &&
           a.serverIp == b.serverIp && a.showAck == b.showAck;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = vesk::DecodeAppData(std::span(data, size));
    if (!decoded) return 0;
    auto encoded = vesk::EncodeAppData(*decoded);
    auto again = vesk::DecodeAppData(encoded);
    if (!again || !SameRecord(*decoded, *again)) {
        std::fprintf(stderr, "settings record changed on a write and re-read\n");
        std::abort();
    }
    // What the app writes is canonical: writing it again gives the same bytes.
    if (vesk::EncodeAppData(*again) != encoded) {
        std::fprintf(stderr, "settings encoding is not stable\n");
        std::abort();
    }
    return 0;
}

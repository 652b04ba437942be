#include "capture/position_json.h"

#include <charconv>
#include <cmath>

namespace vesk {

Result<std::string> PositionJson(const Vec3& position) {
    std::string out = "{";
    const char* names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const float v = position[i];
        if (!std::isfinite(v)) return Fail("the camera position is not a finite number");
        char digits[32];
        // The shortest text that reads back as the same float ("1.5", "-2",
        // "1e-07"): every form to_chars writes is a valid JSON number.
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
        if (ec != std::errc()) return Fail("the camera position could not be written");
        if (i > 0) out += ',';
        out += '"';
        out += names[i];
        out += "\":";
        out.append(digits, end);
    }
    out += '}';
    return out;
}

}  // namespace vesk

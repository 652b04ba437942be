#pragma once
// A camera position as the processing server reads it: {"x":…,"y":…,"z":…}
// in this order, each the shortest decimal that reads back as the same
// 32-bit value.
#include <optional>
#include <string>

#include "platform/engine/math.h"

namespace vesk {

// Nothing for a coordinate that JSON cannot write (infinite or not a number).
std::optional<std::string> PositionJson(const Vec3& position);

}  // namespace vesk

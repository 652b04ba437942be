#pragma once
// A camera position as the processing server reads it: {"x":…,"y":…,"z":…}
// in this order, each the shortest decimal that reads back as the same
// 32-bit value.
#include <string>

#include "platform/engine/math.h"
#include "platform/engine/result.h"

namespace vesk {

// Fails for a coordinate that JSON cannot write (infinite or not a number).
Result<std::string> PositionJson(const Vec3& position);

}  // namespace vesk

#pragma once
// One story as the story server lists it: the record every scene, the node
// table and the neighbour array work from. Read from a server answer by
// story_reader.h only; plain data with no behaviour.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/engine/image.h"
#include "platform/engine/math.h"

namespace vesk {

struct Story {
    // At most this many pictures and videos of a story are read.
    static constexpr std::size_t kMediaSlots = 9;
    // Slot k holds the server-relative path of the k-th medium, as the server
    // gives it (also ""); a slot without a medium or path stays empty.
    using MediaSlots = std::array<std::optional<std::string>, kMediaSlots>;

    std::optional<std::string> Id;      // "id", its text form (a number as digits)
    std::string Title;                  // "" when missing or not a scalar
    std::string Content;                // as stored: may hold HTML markup
    std::optional<std::string> Author;  // the user name of the story's user
    // Only a flag whose text is "false" in any letter case (the JSON literal
    // or a string) hides a story; missing, null or anything else lists it.
    bool Published = true;

    // The place as delivered, in its text form (numbers or texts).
    std::optional<std::string> LatitudeText;
    std::optional<std::string> LongitudeText;
    std::optional<std::string> AltitudeText;
    // The same in degrees; 0 when missing or not a number.
    float Latitude = 0;
    float Longitude = 0;

    std::optional<std::string> AnchorId;  // the cloud anchor; "0" when none was set
    // The story's 3D object relative to its anchor (the first element of the
    // object transform); a coordinate that is not a finite number reads as 0.
    std::optional<Vec3> Transform;

    MediaSlots Pictures{};  // the cover picture first
    MediaSlots Videos{};
    std::string ImageURL;      // the cover picture's path ("" without one)
    std::string ThumbnailURL;  // the cover's small version's path ("" without one)

    std::optional<std::string> Link;  // the external web link
    std::optional<std::string> Tag;   // the category relating stories

    // Never set by the reader: a marker picture of the story's own (the map
    // uses its usual marker when null).
    TexturePtr markerPicture;
};

}  // namespace vesk

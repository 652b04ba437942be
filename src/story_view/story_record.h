#pragma once
// The story record of the map and immersive scenes, read from a story-list
// answer of the story server.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/image.h"
#include "platform/engine/log.h"
#include "platform/net/json_util.h"

namespace vesk {

struct Story {
    std::string Title;         // "attributes", "title"
    std::string Content;       // "attributes", "content", as stored
    std::string ThumbnailURL;  // server-relative path of the cover's thumbnail
    std::string ImageURL;      // server-relative path of the cover picture
    float Latitude = 0;        // degrees; missing or not a number: 0
    float Longitude = 0;
    TexturePtr markerPicture;  // a marker of its own; the map's story marker when null
    Json jsonNode;             // the story item, for the detail panel's media lists
};

// The published stories of a story-list answer, in answer order: every
// element of "data" whose "attributes", "isPublished" is not false. At most
// `maxStories` elements are read (the server was asked for no more).
// nullopt when the text holds no "data" array. A longer list is told to `log`.
std::optional<std::vector<Story>> ReadStoryList(std::string_view json, std::size_t maxStories, Log& log);

}  // namespace vesk

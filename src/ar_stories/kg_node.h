#pragma once
// One story of an AR scene as a knowledge-graph node: its cloud-anchor
// identifier and offset, its text and media slots, and its related stories
// (the node's neighbours). A plain record, created empty and filled field by
// field; the node table holds shared references, so a node picked in the
// node list outlives a table that a later answer replaces.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component_ref.h"
#include "platform/engine/math.h"

namespace vesk {

class ARCloudAnchor;

struct KGNode {
    static constexpr int kMediaSlots = 9;

    bool kGType = false;  // place hotspot instead of story hotspot
    bool isResolved = false;
    bool isInResolvingProcess = false;
    ComponentRef<ARCloudAnchor> cloudAnchor;
    std::string anchor_id;
    std::string label;  // story title
    std::string wid;    // story id
    std::string anchor_lat;
    std::string anchor_lon;
    std::string anchor_alt;
    std::string anchor_version = "0";
    Vec3 offset{0};  // hotspot relative to the cloud anchor, metres
    std::int32_t neighbour_count = 0;
    std::vector<std::string> neighbour_label;
    std::vector<std::string> neighbour_wid;
    std::vector<std::string> relation_type;
    std::string description;
    std::array<std::optional<std::string>, kMediaSlots> image_urls{};  // server-relative paths
    std::array<std::optional<std::string>, kMediaSlots> video_urls{};  // full URLs
    std::optional<std::string> external_url;
    std::vector<std::string> neighbour_description;
    std::vector<std::optional<std::vector<std::string>>> neighbours_images_url;
    std::vector<std::optional<std::vector<std::string>>> neighbours_videos_url;
    std::vector<std::optional<std::string>> neighbours_link;  // each related story's external link

    // Whether the neighbour arrays exist (a related-stories answer arrived).
    bool neighboursReceived = false;
};

}  // namespace vesk

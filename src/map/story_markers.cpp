/*
 * Sizes, groups and draws the round markers that stand for stories. A caller groups its positions
 * first, then makes one marker for a group and passes the group's member count on for the badge.
 * Nothing is kept between calls, and the panels and labels are created under the object passed in.
 */
#include "map/story_markers.h"

#include <algorithm>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "ui_kit/ui_factory.h"

namespace vesk {

float PhoneDpToCanvasUnits(const RectTransform& rect, Vec2 screenSize, float dp) {
    const float scale = rect.scaleFactor();  // screen pixels per canvas unit
    // Without a usable scale or screen width the result would be infinite or zero, so `dp` comes
    // back unchanged.
    if (scale <= 0 || screenSize.x <= 0) return dp;
    const float pixelsPerDp = screenSize.x / kPhoneWidthDp;
    // On a screen 822 pixels wide with scale 2, 48 dp are 96 pixels and so 48 canvas units.
    return dp * pixelsPerDp / scale;
}

std::vector<MarkerGroup> GroupMarkers(const std::vector<Vec2>& positions, float distance) {
    std::vector<MarkerGroup> groups;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // The first group in range wins, not the nearest. With distance 10, places at x = 0, 8 and
        // 16 give two groups: 8 joins 0, but 16 is measured from 0 and starts its own.
        auto near = std::find_if(groups.begin(), groups.end(), [&](const MarkerGroup& g) {
            return glm::length(g.position - positions[i]) < distance;
        });
        if (near == groups.end())
            groups.push_back({positions[i], {i}});
        else
            near->members.push_back(i);
    }
    return groups;
}

void AddMarkerCount(Scene& scene, SceneObject& marker, float markerSize, std::size_t count) {
    if (count < 2) return;
    // A marker of size 100 gets a badge 55 across, moved 38 right and up, so it juts out past the
    // marker's edge.
    const float badge = markerSize * 0.55f;
    UIImage& disc = ui::CreatePanel(scene, marker, "StoryClusterCount", Vec4(1),
                                    {markerSize * 0.38f, markerSize * 0.38f}, {badge, badge});
    disc.cornerRadius = badge / 2;
    disc.raycastTarget = false;
    Text& number = ui::CreateLabel(scene, disc.gameObject(), "StoryClusterCountText", std::to_string(count), {0, 0},
                                   {badge, badge}, badge * 0.62f, TextAlignment::Center, ui::colors::kBackground);
    number.bold = true;
}

UIImage& CreateRoundMarker(Scene& scene, SceneObject& parent, const std::string& name, Vec2 position, float size,
                           Vec4 fill) {
    UIImage& ring = ui::CreatePanel(scene, parent, name, ui::colors::kBackground, position, {size, size});
    ring.cornerRadius = size / 2;
    ring.raycastTarget = false;
    const float inner = size * 0.74f;
    UIImage& dot = ui::CreatePanel(scene, ring.gameObject(), name + "Fill", fill, {0, 0}, {inner, inner});
    dot.cornerRadius = inner / 2;
    dot.raycastTarget = false;
    return ring;
}

}  // namespace vesk

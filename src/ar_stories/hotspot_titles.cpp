/*
 * Keeps one title card on the canvas for each hotspot that has a titled story. Every LateUpdate
 * walks the tagged hotspots, builds a card the first time a name turns up, then moves or hides it,
 * and at the end destroys the cards whose hotspot did not turn up in that pass. labels_ carries
 * the cards from frame to frame by hotspot name, so the names have to differ for each hotspot to
 * get its own card.
 */
#include "ar_stories/hotspot_titles.h"

#include <algorithm>
#include <set>

#include "ar_stories/kg_scene_controller.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
using namespace ui;

namespace {
constexpr Vec2 kCardSize{460, 64};
constexpr float kFontSize = 32;
constexpr float kMaxWidth = 760;
constexpr Vec2 kPadding{24, 8};
}  // namespace

void HotspotTitles::LateUpdate() {
    if (!controller || !canvas) return;
    Camera* camera = Camera::main(scene());
    auto* canvasRect = canvas->GetComponent<RectTransform>();
    const float scale = canvasRect ? canvasRect->scaleFactor() : 1.0f;
    std::set<std::string> seen;
    for (SceneObject* hotspot : scene().FindGameObjectsWithTag("hotspot")) {
        const std::string& name = hotspot->name();
        const KGNode* node = controller->NodeAt(KGSceneController::NodeIndexOfHotspot(name));
        // A hotspot skipped here stays out of `seen`, so a card it had before goes in the sweep
        // below.
        if (!node || node->label.empty()) continue;
        seen.insert(name);
        SceneObjectRef& ref = labels_[name];
        if (!ref) {
            UIImage& card = CreatePanel(scene(), *canvas, "HotspotTitle_" + name, colors::kScrim, {0, 0}, kCardSize);
            card.cornerRadius = kCardSize.y / 2;
            card.raycastTarget = false;
            Text& text =
                CreateLabel(scene(), card.gameObject(), "HotspotTitleText", node->label, {0, 0}, kCardSize, kFontSize);
            text.richText = false;  // a title, never markup
            // The card fits its title: one line while it fits, wrapped under a
            // width cap for a long one.
            text.wrap = false;
            // Measured with wrapping off, so this is the width of the whole title on one line: 300
            // gives a card of 348, while 900 is capped at 760 and leaves 712 for the text.
            const float width = std::min(text.preferredWidth() + kPadding.x * 2, kMaxWidth);
            text.wrap = true;
            auto* cardRect = card.gameObject().GetComponent<RectTransform>();
            auto* textRect = text.gameObject().GetComponent<RectTransform>();
            cardRect->sizeDelta.x = width;
            textRect->sizeDelta.x = width - kPadding.x * 2;
            // Needs the text's width set and wrapping on first, since both decide the number of
            // lines. A text 40 high keeps the card at 64; one 120 high makes it 136.
            const float height = std::max(kCardSize.y, text.preferredHeight() + kPadding.y * 2);
            cardRect->sizeDelta.y = height;
            textRect->sizeDelta.y = height - kPadding.y * 2;
            card.cornerRadius = std::min(height, kCardSize.y) / 2;
            ref = &card.gameObject();
        }
        SceneObject* card = ref.get();
        if (!card) continue;
        // Without a main camera the depth is -1, which hides the card like one behind the camera.
        const Vec3 at = camera ? camera->WorldToScreenPoint(hotspot->position() + Vec3(0, kLift, 0)) : Vec3(0, 0, -1);
        const bool inFront = at.z > 0 && hotspot->activeInHierarchy();
        if (card->activeSelf() != inFront) card->SetActive(inFront);
        if (!inFront) continue;
        // The screen point is in pixels and the card's position in canvas units: x = 540 at a
        // scale of 1.5 becomes 360.
        Pin(*card, {0, 0}, {0.5f, 0}, {at.x / scale, at.y / scale});
    }
    for (auto it = labels_.begin(); it != labels_.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        if (SceneObject* card = it->second.get()) scene().Destroy(*card);
        it = labels_.erase(it);
    }
}

}  // namespace vesk

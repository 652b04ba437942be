/*
 * Clears a picture element, then either hands it to the story client, which fills it later, or
 * collapses its height at once.
 */
#include "story_view/server_picture.h"

#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "story_service/strapi_api.h"

namespace vesk {

void ShowServerPicture(StrapiAPI* api, UIImage* element, const std::optional<std::string>& path) {
    if (!element) return;
    // Cleared first, so that an earlier picture does not stay visible during the download.
    element->sprite = nullptr;
    if (api && path && !path->empty()) {
        api->DownloadImage(*path, element, true);
        return;
    }
    if (RectTransform* rect = element->rectTransform()) rect->SetSizeWithCurrentAnchors(1, 0);
}

}  // namespace vesk

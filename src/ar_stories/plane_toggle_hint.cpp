/*
 * Hides both hint objects in each late update while an assigned toggle is inactive in the
 * hierarchy.
 */
#include "ar_stories/plane_toggle_hint.h"

#include "platform/engine/scene_object.h"

namespace vesk {

void PlaneToggleHint::LateUpdate() {
    if (!planeToggle || planeToggle->activeInHierarchy()) return;
    for (SceneObject* hint : {plusIcon, plusIconText})
        if (hint && hint->activeSelf()) hint->SetActive(false);
}

}  // namespace vesk

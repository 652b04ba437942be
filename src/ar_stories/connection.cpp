/*
 * Looks up the scene's controller once at start and turns each tap into a call on it with the
 * icon's two ids.
 */
#include "ar_stories/connection.h"

#include "ar_stories/kg_scene_controller.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

namespace vesk {

void Connection::Start() {
    if (SceneObject* o = scene().Find("OutdoorController")) {
        cont = o;
        outdoor = o->GetComponent<KGSceneController>();
        inOrOut = false;
    } else if (SceneObject* i = scene().Find("IndoorController")) {
        cont = i;
        indoor = i->GetComponent<KGSceneController>();
    }
}

void Connection::OnTap() {
    // Without an outdoor controller inOrOut stays true, so the indoor pointer is used.
    KGSceneController* c = inOrOut ? indoor : outdoor;
    if (c) c->ClickConnections(HotspotID, ConnectionID);
}

}  // namespace vesk
